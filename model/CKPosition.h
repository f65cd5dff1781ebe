// A place of the net (called a position throughout the program): a circle holding tokens.
#pragma once

#include "model/CKNetMember.h"
#include "platform/RelaxedAtomic.h"

class CKPosition : public CKNetMember {
    TL_DECLARE_CLASS(CKPosition)
public:
    CKPosition() = default;
    ~CKPosition() override = default;

    void Draw(QPainter& g, const DrawResources& res) override;
    void DrawSelection(QPainter& g, const SelectionStyle& style) override;
    bool GetProperties(PropertyList& values) override;
    bool SetProperties(const PropertyList& values) override;
    const Rect& GetBounds(Rect& out, bool withExtras) override;
    bool HitTest(Point point) override;
    bool IntersectsRect(const RECT& rect) override;
    bool Reset() override;
    void Serialize(CArchive& ar) override;

    bool GetLabelText(QString& text, int index) override;
    void UpdateLabelPositions() override;
    void GetBorderPoint(Point from, Point& out) override;

    // The square around the circle.
    Rect GetBox() const;

    // The least capacity a place can have: a place that can never hold a token is no place.
    static constexpr int MinCapacity = 1;

    // Changed by the simulation's worker while the interface thread paints.
    RelaxedAtomic<int> m_tokens = 0;
    int m_capacity = 1;
    int m_initialTokens = 0;
    RelaxedAtomic<int> m_counter = 0;

private:
    void DrawTokens(QPainter& g, const DrawResources& res, const Rect& box) const;
    void SerializeLegacy(CArchive& ar);
};
