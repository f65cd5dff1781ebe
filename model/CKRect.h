// A bounded drawing shape: rectangle (0), rounded rectangle (1, drawn and hit like 0) or
// ellipse (2). Also the base of polygons, text boxes and groups.
#pragma once

#include "model/CKDrawObject.h"

#include <cstdint>

class QPainterPath;

class CKRect : public CKDrawObject {
    TL_DECLARE_CLASS(CKRect)
public:
    enum Shape { Rectangle = 0, RoundRectangle = 1, Ellipse = 2 };
    // The fill style codes the shapes themselves choose (the full table is CreateFillBrush's).
    enum FillStyleCode { NoFill = -2, SolidFill = -1, HorizontalGradient = 200 };
    // The range a line width set through the ribbon is held to.
    static constexpr float MinPenWidth = 1e-37f;
    static constexpr float MaxPenWidth = 1e37f;

    // Object built for loading: empty rectangle, all colours opaque black.
    CKRect();
    // Object built by a creation tool at the press point.
    CKRect(Point pressPoint, int shape);

    void SetID(int id) override;
    int GetID() const override;
    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    const Rect& GetBounds(Rect& out, bool withExtras) override;
    void SetPlacement(const Rect& rect) override;
    void SetDefaultGeometry() override;
    void MoveHandle(Point point, int handle) override;
    bool HitTest(Point point) override;
    bool IntersectsRect(const RECT& rect) override;
    CursorShape GetHandleCursor(Point point) override;
    bool GetHandleRect(Rect& out, int handle) override;
    void GetTransformPoints(PointList& out) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;
    void Serialize(CArchive& ar) override;

    // Colours of the first program version's files are 0x00BBGGRR; ours are opaque ARGB.
    static uint32_t FromLegacyColor(uint32_t colorRef);
    // Legacy dash styles 1..4 are kept, any other value is solid (0).
    static int FromLegacyDashStyle(int dashStyle);

    int m_id = 0;
    bool m_noLine = false;
    Rect m_rect;
    float m_penWidth = 2.0f;
    int m_shape = Rectangle;
    int m_dashStyle = 0;
    int m_fillStyle = HorizontalGradient;
    uint32_t m_lineColor = 0xFF808080u;
    uint32_t m_fillColor = 0xFFD3D3D3u;
    uint32_t m_backColor = 0xFFA9A9A9u;

protected:
    // Margin of the extended bounds: the pen width truncated when 9 or more, else 8.
    int ExtraMargin() const;
    // The pen width truncated towards zero, kept within a range where sums with coordinates
    // cannot overflow (a file may hold any float, NaN included, which counts as 0).
    int TruncatedPenWidth() const;
    // The 45 bytes shared by every shape derived from this one.
    void SerializeCurrent(CArchive& ar);

private:
    // The rectangle, or for kind 2 the ellipse inscribed in it; kind 1 is drawn as a rectangle.
    QPainterPath ShapePath() const;
    void SerializeLegacy(CArchive& ar);
};
