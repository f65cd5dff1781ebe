// A shape made of vertices: an open polyline (Line tool) or a closed polygon (Polygon tool).
//
// It keeps the outline and fill attributes of CKRect and adds the vertex list and the closed flag;
// m_rect always holds the bounding box of the vertices. Vertices are dragged through the odd
// handles and inserted at the even (segment midpoint) handles; a closed polygon has one more
// midpoint handle on its closing segment.
#pragma once

#include "model/CKRect.h"

#include <QPainterPath>

class CKPoly : public CKRect {
    TL_DECLARE_CLASS(CKPoly)
public:
    // Object built for loading: no vertices, empty rectangle, all colours opaque black.
    CKPoly();
    // Object built by the Line (open) or Polygon (closed) tool: two vertices at the press point.
    CKPoly(Point pressPoint, bool closed);

    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    void SetPlacement(const Rect& rect) override;
    void SetDefaultGeometry() override;
    void MoveHandle(Point point, int handle) override;
    bool HitTest(Point point) override;
    bool IntersectsRect(const RECT& rect) override;
    CursorShape GetHandleCursor(Point point) override;
    bool GetHandleRect(Rect& out, int handle) override;
    void GetTransformPoints(PointList& out) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;
    bool InsertPoint(int& handle, Point point) override;
    bool RemovePoint(int handle) override;
    void Serialize(CArchive& ar) override;

    // m_rect := the bounding box of the vertices; nothing changes without vertices.
    void RecalcBounds();
    // 2n - 1 for an open polyline, 2n for a closed polygon (n vertices); below 1 means no handles.
    int HighestHandle() const;

    bool m_closed = false;
    std::vector<Point> m_points;

protected:
    // Only a closed polygon of three or more vertices has an inside to fill.
    bool HasArea() const { return m_closed && m_points.size() > 2; }
    QPainterPath OutlinePath() const;
    // The point of a handle, or false when the handle does not exist.
    bool HandlePoint(int handle, Point& out) const;

private:
    void SerializeLegacy(CArchive& ar);
    bool GetProperty(CKPropertyValue& value) const;
    bool SetProperty(const CKPropertyValue& value);
};
