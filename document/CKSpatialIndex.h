// Where the objects of a net lie: an R-tree over each object's bounds with extras (everything it
// paints), with each object's place in the drawing order, so that hit tests, band selection and
// painting look only at the objects near a point or an area instead of walking the whole list.
//
// The index is lazy. The document tells it which objects entered or left the net and which may
// have changed (MarkDirty), or may keep changing until further notice (Watch: the objects of an
// open edit, which a gesture reshapes at every step); the bounds are read again only when a
// query comes. A changed object's bounds take along those of the objects that include it: a
// label's owner, an arc's two ends. Drawing-order places are renumbered from the list, once,
// after anything but an append changed the order.
#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CKDrawObject;

class CKSpatialIndex {
public:
    using ObjectList = std::vector<CKDrawObject*>;

    CKSpatialIndex();
    ~CKSpatialIndex();
    CKSpatialIndex(const CKSpatialIndex&) = delete;
    CKSpatialIndex& operator=(const CKSpatialIndex&) = delete;

    void Clear();
    // The object entered the net; atEnd when it went on top of the drawing order.
    void Insert(CKDrawObject* object, bool atEnd);
    void Remove(CKDrawObject* object);
    // The object's bounds may have changed, and with it those of its labels and attached arcs.
    void MarkDirty(CKDrawObject* object);
    // The object may change at any time until EndWatch: its bounds are read before every query.
    void Watch(CKDrawObject* object);
    void EndWatch();
    // The drawing order changed other than by appending.
    void OrderChanged() { m_orderStale = true; }

    // Brings the index up to date with the objects and their drawing order (the document's list,
    // which must hold the same objects as the index; a list that differs is indexed anew).
    void Refresh(const std::list<CKDrawObject*>& order);

    // After a Refresh: the objects whose bounds with extras meet the closed rectangle from
    // (left, top) to (right, bottom), in drawing order (bottom-most first).
    ObjectList Query(double left, double top, double right, double bottom) const;
    // After a Refresh: the objects that may accept a hit test at the point, in drawing order.
    ObjectList HitCandidates(Point point) const;
    // After a Refresh: how long the arcs drawn inside the rectangle can be at most, in sheet units:
    // the sum over the arcs whose bounds meet it of the diagonal of the part of their bounds
    // inside it. It reads no object, so that a view can weigh how crowded its window is before
    // painting any of it.
    double ArcLengthWithin(double left, double top, double right, double bottom) const;
    // Whether the rectangle holds the bounds of every object (a query would answer everything).
    bool Covers(double left, double top, double right, double bottom) const;
    // The bounds stored for an object; false when it is not indexed.
    bool StoredBounds(CKDrawObject* object, Rect& out) const;
    size_t Size() const { return m_slotOf.size(); }

private:
    struct Tree;
    // Closed rectangle.
    struct Box {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Box&) const = default;
    };
    // One indexed object: its bounds with extras, the area outside which a hit test cannot
    // accept a point, and its place in the drawing order. Two trees hold slot numbers, one under
    // the bounds and one under the hit areas, so that a query reaches the order without touching
    // the object or looking it up by pointer.
    struct Slot {
        CKDrawObject* object = nullptr;
        Box bounds;
        Box hitArea;
        uint64_t order = 0;
        bool inTree = false;
        bool arc = false;
    };

    void Rebuild(const std::list<CKDrawObject*>& order);
    // Reads the object's bounds anew; true when they differ from those stored.
    bool Update(Slot& slot, uint32_t number);
    void Renumber(const std::list<CKDrawObject*>& order);
    void TakeFromTree(const Slot& slot, uint32_t number);
    // The slots' objects in drawing order.
    ObjectList Ordered(std::vector<uint32_t>& numbers) const;

    std::unique_ptr<Tree> m_tree;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_freeSlots;
    std::unordered_map<CKDrawObject*, uint32_t> m_slotOf;
    std::unordered_set<CKDrawObject*> m_dirty;
    std::unordered_set<CKDrawObject*> m_watched;
    uint64_t m_nextOrder = 0;
    bool m_orderStale = false;
    // So much changed (a net loading) that the next Refresh indexes the list anew: until then
    // nothing is kept up to date entry by entry.
    bool m_rebuildDue = false;
};
