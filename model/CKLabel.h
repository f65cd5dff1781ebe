// A text shown beside a place, transition or arc: its name (index 0) or one property (index 1).
// The label lies in the document's list like any other object and can be moved on its own, but
// asks its owner for the text each time it paints or measures.
#pragma once

#include "model/CKDrawObject.h"

class CKLabelMember;

class CKLabel : public CKDrawObject {
    TL_DECLARE_CLASS(CKLabel)
public:
    CKLabel();
    CKLabel(CKLabelMember* owner, int index, bool shown);
    ~CKLabel() override = default;

    // Attaches the label to a member (filling the member's slot of the label's index), or, with
    // null, detaches it from its current owner while keeping the owner's identifier.
    void SetOwner(CKLabelMember* member);
    // Measures the owner's text at the sheet's resolution; 0 x 0 without text, or in a program
    // that cannot measure text (no GUI application).
    void UpdateSize();

    void SetID(int id) override;
    int GetID() const override;
    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    const Rect& GetBounds(Rect& out, bool withExtras) override;
    void SetPlacement(const Rect& rect) override;
    bool HitTest(Point point) override;
    bool IntersectsRect(const RECT& rect) override;
    void GetTransformPoints(PointList& out) override;
    void SetTransformPoints(const PointList& points, const QTransform& matrix) override;
    void Serialize(CArchive& ar) override;

    // The owner identifier of a label without owner; objects of a net are numbered from 1.
    static constexpr int NoOwnerId = 0;

    int m_id = 0;
    bool m_visible = true;
    Rect m_rect{0, 0, 10, 10};
    CKLabelMember* m_owner = nullptr;
    int m_index = 0;
    int m_ownerId = NoOwnerId;

private:
    void SerializeLegacy(CArchive& ar);
};
