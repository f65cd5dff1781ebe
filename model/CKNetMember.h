// Common part of places and transitions: identifier, centre, size, name, the two labels and the
// arcs attached to the member. Arcs keep the two arc lists in step with their own ends.
#pragma once

#include "model/CKDrawObject.h"
#include "model/CKLabelMember.h"

#include <QString>

#include <vector>

class CKConnector;

class CKNetMember : public CKDrawObject, public CKLabelMember {
    TL_DECLARE_CLASS(CKNetMember)
public:
    CKNetMember();
    ~CKNetMember() override = default;

    // Sets the identifier and hands it on to the attached arcs' ends and to the labels.
    void SetID(int id) override;
    int GetID() const override;
    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    CKLabelMember* GetLabelMember() override;
    const Rect& GetBounds(Rect& out, bool withExtras) override;
    void SetPlacement(const Rect& rect) override;
    void GetTransformPoints(PointList& out) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;
    void Serialize(CArchive& ar) override;

    bool GetLabelText(QString& text, int index) override;
    void UpdateLabelPositions() override;

    // An inner area of the member; places and transitions have none, and nothing asks for it.
    virtual Rect GetInnerRect();
    // The point of the outline in the direction of `from`; the centre for a bare member.
    virtual void GetBorderPoint(Point from, Point& out);

    // Re-routes both ends of every attached arc of two or more points.
    void UpdateConnectors();
    // Detaches every attached arc, keeping in it the identifier of this member.
    void DetachConnectors();
    // Union of the extended bounds of all attached arcs (inputs first); empty without arcs.
    Rect& GetConnectorsBounds(Rect& out);

    int m_id = 0;
    std::vector<CKConnector*> m_inputArcs;
    std::vector<CKConnector*> m_outputArcs;
    Point m_center;
    int m_size = 25;
    QString m_name;

protected:
    // The member's box grown by 5 on each side, with its arcs and labels.
    Rect ExtendedBounds(const Rect& box);
    // Places both labels at the positions shared by places and transitions.
    void PlaceLabels();
    void SerializeMemberPart(CArchive& ar);
    // Truncates toward zero, saturating at the int range (0 for NaN).
    static int TruncateToInt(float value);
    // Centre of the corners (a, b) and (c, d) stored by the first file version.
    static Point LegacyCenter(int a, int b, int c, int d);
};
