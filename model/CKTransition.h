// A transition of the net: a horizontal bar that fires, immediately or after a timed delay.
#pragma once

#include "model/CKNetMember.h"
#include "platform/RelaxedAtomic.h"

class CKTransition : public CKNetMember {
    TL_DECLARE_CLASS(CKTransition)
public:
    CKTransition() = default;
    ~CKTransition() override = default;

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

    // The bar: as wide as the size and a third of it high.
    Rect GetBox() const;

    int m_timingKind = 0; // 0 immediate, 1 delay, 2 exponential, 3 equal distribution
    // The fields below marked atomic are changed by the simulation's worker while painting reads.
    RelaxedAtomic<int> m_remaining = 0;
    int m_firstParam = 0;
    int m_secondParam = 0;
    RelaxedAtomic<int> m_counter = 0;
    RelaxedAtomic<bool> m_enabled = false;
    RelaxedAtomic<bool> m_timerRunning = false;

private:
    void DrawTimerIcon(QPainter& g, const DrawResources& res, const Rect& box) const;
    void SerializeLegacy(CArchive& ar);
};
