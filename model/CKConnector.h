// An arc of the net: a polyline from a source member to a target member (a place to a
// transition or a transition to a place) with a weight and a kind (normal, inhibitor, test).
//
// The first vertex sits on the source's outline and the last on the target's; the vertices in
// between are free. Either end may be loose while the arc is being drawn or after its member was
// deleted; the arc then shows the unconnected icon. The arc keeps the members' input and output
// arc lists in step with its own ends, and carries the token that the simulation's animation
// moves along it.
#pragma once

#include "model/CKDrawObject.h"
#include "model/CKLabelMember.h"

#include <QString>

class CKNetMember;

class CKConnector : public CKDrawObject, public CKLabelMember {
    TL_DECLARE_CLASS(CKConnector)
public:
    enum Kind { Normal = 0, Inhibitor = 1, Test = 2 };

    // Object built for loading: no vertices until they are read.
    CKConnector();
    // Object built by the creation tool: two vertices at the press point.
    explicit CKConnector(Point pressPoint);
    ~CKConnector() override = default;

    // Construction and identity.
    void SetID(int id) override;
    int GetID() const override;
    CKLabelMember* GetLabelMember() override;

    // Painting.
    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    // The moving token: a dot of diameter 10 on the token position.
    void DrawToken(QPainter& g, const DrawResources& res) const;

    // Geometry and hit testing.
    const Rect& GetBounds(Rect& out, bool withExtras) override;
    void SetPlacement(const Rect& rect) override;
    void SetDefaultGeometry() override;
    bool HitTest(Point point) override;
    bool IntersectsRect(const RECT& rect) override;

    // Handles: odd handles are vertices, even ones segment midpoints, 0 drags vertex 1.
    void MoveHandle(Point point, int handle) override;
    CursorShape GetHandleCursor(Point point) override;
    bool GetHandleRect(Rect& out, int handle) override;
    bool InsertPoint(int& handle, Point point) override;
    bool RemovePoint(int handle) override;
    void GetTransformPoints(PointList& out) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;

    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    void Serialize(CArchive& ar) override;

    // Labels: slot 0 shows the name, slot 1 the weight; both sit at the last segment's middle.
    bool GetLabelText(QString& text, int index) override;
    void UpdateLabelPositions() override;

    // Attach an end to a member, or detach it with null. When detaching, forget = false keeps
    // the identifier of the member just left so that the link can be restored later.
    void SetSource(CKNetMember* member, bool forget);
    void SetTarget(CKNetMember* member, bool forget);
    // Puts the end vertices on the members' outlines and re-places the labels.
    void UpdateEnds();
    // Whether the vertex handle (1 the source end, 2n - 1 the target end) may be attached to the
    // member: arcs join a place and a transition, at most once per direction.
    static bool CanConnect(CKConnector* arc, CKNetMember* member, int handle);

    // Token animation, driven by the simulation on the interface thread.
    void StartTokenAnimation();
    // Moves the token on by one of `steps` equal parts of the arc's length.
    void AdvanceTokenAnimation(int steps);
    Point GetTokenPosition() const { return m_tokenPosition; }
    // The square of side 10 around the token, the area to redraw when it moves.
    Rect GetTokenRect() const;

    // The end identifier of an end without member. Objects of a net are numbered from 1, so it
    // names none of them.
    static constexpr int LooseEndId = 0;

    int m_id = 0;
    // Not stored in files, and not offered for editing: a default name "A%d" at creation.
    QString m_name;
    int m_kind = Normal;
    int m_sourceId = LooseEndId;
    int m_targetId = LooseEndId;
    int m_weight = 1;
    CKNetMember* m_source = nullptr;
    CKNetMember* m_target = nullptr;
    PointList m_points;

private:
    int VertexCount() const { return static_cast<int>(m_points.size()); }
    // Bounding box of the vertices; (0, 0, 0, 0) without vertices.
    Rect VertexBox() const;
    // Midpoint of the last segment (per axis min + (max - min) / 2).
    Point LastSegmentMiddle() const;
    double SegmentLength(int index) const;
    void SerializeLegacy(CArchive& ar);
    void SetEnd(CKNetMember*& end, int& endId, std::vector<CKConnector*> CKNetMember::*arcs,
                CKNetMember* member, bool forget);

    // Token animation state; not stored.
    int m_tokenSegment = 0;
    double m_tokenSegmentLength = 0.0;
    double m_tokenTravelled = 0.0;
    double m_tokenTotalLength = 0.0;
    Point m_tokenPosition;
};
