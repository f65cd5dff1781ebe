// The pens, brushes, fonts and icons shared by every object during one paint. The view builds
// one record at the start of a paint (label measuring builds one too) and drops it at the end.
#pragma once

#include "platform/Geometry.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTextOption>

#include <cstdint>
#include <vector>

class QPainter;

// How the last point of a stroked line ends. Qt pens have no custom caps, so the arrow and the
// circle are drawn as small paths at the end point, scaled by the pen width.
enum class LineCap { Flat, Arrow, Circle };

struct CapPen {
    QPen pen;
    LineCap endCap = LineCap::Flat;
};

struct DrawResources {
    DrawResources();

    QFont regularFont;             // "Arial" 8 pt regular, generic sans-serif when missing
    QFont boldFont;                // "Arial" 8 pt bold
    QBrush blackBrush;             // solid 0xFF000000
    QTextOption centredFormat;     // centred both ways
    CapPen arrowPen;               // 0xFFA9A9A9, width 2, arrow end cap
    CapPen plainPen;               // 0xFFA9A9A9, width 2
    CapPen dashedArrowPen;         // dash style 1, arrow end cap
    CapPen dashedPen;              // dash style 1
    CapPen circlePen;              // circle end cap
    QBrush tokenBrush;             // solid 0xFFA9A9A9
    QImage unconnectedIcon;        // 16 x 16 grey cog with a red cross
    QImage timerIcon;              // 16 x 16 clock face
    bool simulation = false;       // the document's simulation mode, set by the view
};

// Strokes the polyline through the points with the pen and draws its end cap at the last point.
// The cap points away from the last point that differs from the end; a line whose points all
// coincide has no direction and gets no cap.
void DrawCappedPolyline(QPainter& g, const CapPen& pen, const std::vector<Point>& points);

// Whether some part of the segment from a to b lies inside the closed rectangle; CutSegment also
// moves a and b to the ends of that part.
bool SegmentMeets(QPointF a, QPointF b, const QRectF& rect);
bool CutSegment(QPointF& a, QPointF& b, const QRectF& rect);

// The outline of an end cap in sheet units, for a line arriving at `end` from `from` and drawn
// with the given pen width; empty for flat caps or when the two points coincide.
QPainterPath EndCapPath(LineCap cap, QPointF from, QPointF end, qreal penWidth);

// Pen of the given ARGB colour, width and dash style (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot; other values solid), with flat caps and the world as unit.
QPen MakePen(uint32_t argb, float width, int dashStyle = 0);

// Brush of a fill style code: hatches 0..52 (foreground = back colour, background = fill
// colour), gradients 200..205 over the rectangle, solid fill colour otherwise. Style -2 means
// "do not fill" and gives no brush. A gradient over an empty rectangle gives no brush either, so
// the fill does nothing.
QBrush CreateFillBrush(uint32_t fillColor, uint32_t backColor, const Rect& rect, int fillStyle);

// Hatch tiles are device pixels: they keep their fine grain at every zoom and line up across
// neighbouring shapes. For a texture brush this undoes the painter's transform; any other brush
// is returned unchanged.
QBrush DeviceAlignedBrush(QBrush brush, const QPainter& g);

// ARGB (alpha in the top byte) to QColor.
QColor ArgbColor(uint32_t argb);
