// The pictures of the ribbon: the drawn pictures in the resources by name, and the pictures made
// in code from the program's own pens and brushes (line weights, line styles, fill styles, the
// colour bar under a colour button's picture). Every picture holds 1x and 2x pixmaps, so it stays
// crisp at 200 %.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace CKRibbonImages {

// The drawn picture ":/ribbon/NAME.svg".
QIcon Icon(const QString& name);

// The picture with a bar of the colour along its bottom; an invalid colour leaves an outline.
QIcon WithColorBar(const QIcon& base, const QColor& color);

constexpr int LineWeightCount = 7;
constexpr int LineStyleCount = 5;
constexpr int FillStyleCount = 61;
constexpr QSize LineWeightSize{96, 13};
constexpr QSize LineStyleSize{50, 13};
constexpr QSize FillStyleSize{40, 40};

// A line of weight index + 1 points, 96 x 13.
QIcon LineWeight(int index);
// A line in dash style index (solid, dash, dot, dash dot, dash dot dot), 50 x 13.
QIcon LineStyle(int index);
// A square filled in the fill style value (-2 none, -1 solid, 0..52 hatches, 200..205
// gradients), 40 x 40, in the gallery's demonstration colours.
QIcon FillStyle(int value);

} // namespace CKRibbonImages
