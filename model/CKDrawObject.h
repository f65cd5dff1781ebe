// The interface of everything that lies on a net sheet: places, transitions, arcs, labels and
// the plain drawing shapes. The document keeps these in one list in drawing order; views paint
// them, tools hit-test, select, move and change them, the file format stores them and the
// simulation changes the net members among them.
//
// The operations below keep the order of the original interface; each default does nothing or
// answers "no", and the concrete classes override what applies to them.
#pragma once

#include "model/CKPropertyValue.h"
#include "platform/CObject.h"
#include "platform/Geometry.h"

#include <QTransform>
#include <Qt>

#include <atomic>
#include <optional>
#include <vector>

class QPainter;
struct DrawResources;
struct SelectionStyle;
class CKLabelMember;

using PointList = std::vector<Point>;
using CursorShape = std::optional<Qt::CursorShape>;

class CKDrawObject : public CObject {
    TL_DECLARE_CLASS(CKDrawObject)
public:
    ~CKDrawObject() override = default;

    virtual void SetID(int id);
    virtual int GetID() const;

    virtual void Draw(QPainter& g, const DrawResources& res);
    virtual void DrawSelection(QPainter& g, const SelectionStyle& style);

    // Fill the entries of the list whose identifiers this object knows; true when any applied.
    virtual bool GetProperties(PropertyList& values);
    // Apply the entries whose identifiers this object knows; true when any applied.
    virtual bool SetProperties(const PropertyList& values);

    virtual CKLabelMember* GetLabelMember();

    // Writes the bounding rectangle into out and returns it. With extras the rectangle covers
    // everything the object paints (selection handles, labels, attached arcs).
    virtual const Rect& GetBounds(Rect& out, bool withExtras) = 0;
    virtual void SetPlacement(const Rect& rect) = 0;
    virtual void SetDefaultGeometry();
    virtual void MoveHandle(Point point, int handle);

    virtual bool HitTest(Point point);
    virtual bool IntersectsRect(const RECT& rect);
    // The lowest-numbered handle whose square contains the point, 0 when none does.
    virtual int HitTestHandle(Point point);
    virtual CursorShape GetHandleCursor(Point point);
    virtual bool GetHandleRect(Rect& out, int handle);

    virtual void GetTransformPoints(PointList& out);
    virtual void SetTransformPoints(const PointList& points, const QTransform& matrix);

    virtual bool InsertPoint(int& handle, Point point);
    virtual bool RemovePoint(int handle);

    // Puts a net member back to its state before simulation; true for net members.
    virtual bool Reset();

    // Changed mark: set by the simulation's worker when the display changed, cleared by the
    // redraw notification on the interface thread, hence atomic.
    bool IsChanged() const { return m_changed.load(std::memory_order_acquire); }
    void SetChanged(bool changed) { m_changed.store(changed, std::memory_order_release); }

protected:
    CKDrawObject() = default;

private:
    std::atomic<bool> m_changed{false};
};

// Hint object of UpdateAllViews with hint 2: redraw the given area.
class CKUpdateObject : public CObject {
    TL_DECLARE_CLASS(CKUpdateObject)
public:
    explicit CKUpdateObject(const Rect& rect) : m_rect(rect) {}
    Rect m_rect;
};
