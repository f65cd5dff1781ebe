// Measuring the text of labels and text boxes on the sheet.
//
// Text is measured at the sheet's resolution, 96 dots per inch (one logical unit a pixel), on a
// device of its own rather than the screen, so that the window, the command-line tool and the
// tests give a net the same text sizes whatever screen there is or whether there is one. Fonts
// need a GUI application object; a program with only a core application measures nothing.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class CKTextMetrics {
public:
    // Whether text can be measured in this program.
    static bool Available();
    // The extent of the text laid out from the top left corner of a very large area with the
    // alignment and wrapping flags; empty when text cannot be measured.
    static QRectF BoundingRect(const QFont& font, const QString& text, int flags);
};
