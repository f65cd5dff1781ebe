// A text box: a CKRect that also draws a text inside its rectangle with its own font, style,
// size, colour and alignment. In auto-size mode the box takes the measured size of its text and
// has no handles, so it can be moved but not resized.
#pragma once

#include "model/CKRect.h"

#include <QFont>
#include <QString>

class CKText : public CKRect {
    TL_DECLARE_CLASS(CKText)
public:
    enum FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    enum Alignment { Near = 0, Centre = 1, Far = 2 };

    // Object built for loading: empty strings, empty rectangle, all colours opaque black.
    CKText();
    // Object built by the Text tool: "Text" in 11 pt Arial, centred, no fill, no outline, measured.
    explicit CKText(Point pressPoint);

    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    void SetPlacement(const Rect& rect) override;
    void SetDefaultGeometry() override;
    void MoveHandle(Point point, int handle) override;
    bool HitTest(Point point) override;
    bool GetHandleRect(Rect& out, int handle) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;
    void Serialize(CArchive& ar) override;

    // Sizes the box to its text, keeping its position, the same way in every program that can
    // measure text; one that cannot (no GUI application) leaves the size alone.
    void Measure();
    // The font of the text; a family that is not installed falls back to a sans-serif one.
    QFont CreateFont() const;
    // Qt alignment flags of m_hAlign and m_vAlign.
    Qt::Alignment TextAlignment() const;

    QString m_fontName;
    int m_fontStyle = 0;
    float m_fontSize = 11.0f;
    int m_hAlign = Centre;
    int m_vAlign = Centre;
    QString m_text;
    uint32_t m_textColor = 0xFF000000u;
    bool m_autoSize = true;

private:
    bool GetProperty(CKPropertyValue& value) const;
    bool SetProperty(const CKPropertyValue& value);
    void SetStyleBit(int bit, bool on);
    void SerializeLegacy(CArchive& ar);
};
