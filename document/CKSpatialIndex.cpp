#include "document/CKSpatialIndex.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKLabel.h"
#include "model/CKLabelMember.h"
#include "model/CKNetMember.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BoxPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TreeBox = bg::model::box<BoxPoint>;
using Value = std::pair<TreeBox, uint32_t>;

// A point within this distance of an object's bounds may still hit it (a press stands for a
// pixel, and the hit areas of strokes are a few units wide).
constexpr double HitSlack = 4;
// How far the hit area of an arc reaches past its bounds at a sharp bend: the mitre of its
// 4-unit hit stroke grows up to 10 stroke widths from the vertex.
constexpr double BendReach = 40;

// Closed bounds whatever the sign of the width and height (a line may have neither).
template <typename Box> Box ReadBounds(CKDrawObject* object, bool withExtras)
{
    Rect bounds;
    object->GetBounds(bounds, withExtras);
    const double x2 = double(bounds.x) + bounds.width;
    const double y2 = double(bounds.y) + bounds.height;
    return {std::min<double>(bounds.x, x2), std::min<double>(bounds.y, y2), std::max<double>(bounds.x, x2),
            std::max<double>(bounds.y, y2)};
}

template <typename Box> Box Grown(const Box& box, double by)
{
    return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

// Where a hit test of the object can accept a point. Places, transitions and labels accept
// points in their own bounds; an arc near its line, and at a sharp bend out to its mitre; other
// shapes within their bounds with extras, which hold their pen.
template <typename Box> Box HitArea(CKDrawObject* object, const Box& bounds)
{
    if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
        const bool bends = static_cast<CKConnector*>(object)->m_points.size() > 2;
        return Grown(ReadBounds<Box>(object, false), HitSlack + (bends ? BendReach : 0));
    }
    if (object->IsKindOf(RUNTIME_CLASS(CKLabel)) || object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
        return Grown(ReadBounds<Box>(object, false), HitSlack);
    return Grown(bounds, HitSlack);
}

template <typename Box> TreeBox ToTree(const Box& box)
{
    return TreeBox(BoxPoint(box.left, box.top), BoxPoint(box.right, box.bottom));
}

// The object with what moves along with it (its labels, and for a place or transition its arcs
// with their labels) and, for an arc, the ends whose bounds include it.
template <typename Add>
void WithDependents(CKDrawObject* object, const Add& add)
{
    const auto addLabels = [&add](CKDrawObject* owner) {
        if (CKLabelMember* member = owner->GetLabelMember())
            for (CKLabel* label : member->m_labels)
                if (label)
                    add(label);
    };
    add(object);
    addLabels(object);
    if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
        auto* arc = static_cast<CKConnector*>(object);
        for (CKNetMember* end : {arc->m_source, arc->m_target})
            if (end)
                add(end);
    } else if (object->IsKindOf(RUNTIME_CLASS(CKNetMember))) {
        auto* member = static_cast<CKNetMember*>(object);
        for (const auto* arcs : {&member->m_inputArcs, &member->m_outputArcs})
            for (CKConnector* arc : *arcs) {
                add(arc);
                addLabels(arc);
            }
    }
}

} // namespace

struct CKSpatialIndex::Tree {
    using RTree = bgi::rtree<Value, bgi::rstar<16>>;
    RTree rtree; // under the bounds with extras
    RTree hits;  // under the hit areas
};

CKSpatialIndex::CKSpatialIndex() : m_tree(std::make_unique<Tree>()) {}

CKSpatialIndex::~CKSpatialIndex() = default;

void CKSpatialIndex::Clear()
{
    m_tree->rtree.clear();
    m_tree->hits.clear();
    m_slots.clear();
    m_freeSlots.clear();
    m_slotOf.clear();
    m_dirty.clear();
    m_watched.clear();
    m_nextOrder = 0;
    m_orderStale = false;
    m_rebuildDue = false;
}

void CKSpatialIndex::Insert(CKDrawObject* object, bool atEnd)
{
    if (m_rebuildDue)
        return;
    // Past a quarter of the net waiting to be read, reading everything at once is cheaper.
    if (m_dirty.size() > m_slotOf.size() / 4 + 1024) {
        m_rebuildDue = true;
        m_dirty.clear();
        return;
    }
    auto [it, added] = m_slotOf.try_emplace(object, 0);
    if (added) {
        if (m_freeSlots.empty()) {
            it->second = uint32_t(m_slots.size());
            m_slots.emplace_back();
        } else {
            it->second = m_freeSlots.back();
            m_freeSlots.pop_back();
        }
    }
    Slot& slot = m_slots[it->second];
    if (slot.inTree)
        TakeFromTree(slot, it->second);
    slot = Slot();
    slot.object = object;
    slot.order = m_nextOrder++;
    if (!atEnd)
        m_orderStale = true;
    // An arc that arrives changes the bounds of the members it is attached to.
    MarkDirty(object);
}

void CKSpatialIndex::TakeFromTree(const Slot& slot, uint32_t number)
{
    m_tree->rtree.remove(Value(ToTree(slot.bounds), number));
    m_tree->hits.remove(Value(ToTree(slot.hitArea), number));
}

void CKSpatialIndex::Remove(CKDrawObject* object)
{
    m_watched.erase(object);
    if (m_rebuildDue)
        return;
    const auto it = m_slotOf.find(object);
    if (it == m_slotOf.end())
        return;
    Slot& slot = m_slots[it->second];
    if (slot.inTree)
        TakeFromTree(slot, it->second);
    slot = Slot();
    m_freeSlots.push_back(it->second);
    m_slotOf.erase(it);
    m_dirty.erase(object);
    m_watched.erase(object);
    // Whatever included the object's bounds shrinks: its owner, or the ends of an arc.
    if (object->IsKindOf(RUNTIME_CLASS(CKLabel))) {
        if (auto* owner = dynamic_cast<CKDrawObject*>(static_cast<CKLabel*>(object)->m_owner))
            m_dirty.insert(owner);
    } else if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
        auto* arc = static_cast<CKConnector*>(object);
        for (CKNetMember* end : {arc->m_source, arc->m_target})
            if (end)
                m_dirty.insert(end);
    }
}

void CKSpatialIndex::MarkDirty(CKDrawObject* object)
{
    if (object && !m_rebuildDue)
        WithDependents(object, [this](CKDrawObject* o) { m_dirty.insert(o); });
}

void CKSpatialIndex::Watch(CKDrawObject* object)
{
    if (object)
        WithDependents(object, [this](CKDrawObject* o) { m_watched.insert(o); });
}

void CKSpatialIndex::EndWatch()
{
    // One last look at what the edit left.
    m_dirty.insert(m_watched.begin(), m_watched.end());
    m_watched.clear();
}

bool CKSpatialIndex::Update(Slot& slot, uint32_t number)
{
    const Box bounds = ReadBounds<Box>(slot.object, true);
    const Box hitArea = HitArea(slot.object, bounds);
    if (slot.inTree && bounds == slot.bounds && hitArea == slot.hitArea)
        return false;
    if (slot.inTree)
        TakeFromTree(slot, number);
    slot.bounds = bounds;
    slot.hitArea = hitArea;
    slot.inTree = true;
    slot.arc = slot.object->IsKindOf(RUNTIME_CLASS(CKConnector));
    m_tree->rtree.insert(Value(ToTree(bounds), number));
    m_tree->hits.insert(Value(ToTree(hitArea), number));
    return true;
}

void CKSpatialIndex::Refresh(const std::list<CKDrawObject*>& order)
{
    if (m_rebuildDue || order.size() != m_slotOf.size()) {
        // The list was changed behind the index's back: index it whole.
        Rebuild(order);
        return;
    }
    // Many objects to read again (a net just loaded or pasted): packing the tree anew is
    // quicker than updating it entry by entry.
    if (m_dirty.size() + m_watched.size() > m_slotOf.size() / 4 + 64) {
        Rebuild(order);
        return;
    }
    if (m_orderStale)
        Renumber(order);
    if (m_dirty.empty() && m_watched.empty())
        return;
    std::vector<CKDrawObject*> pending(m_dirty.begin(), m_dirty.end());
    pending.insert(pending.end(), m_watched.begin(), m_watched.end());
    m_dirty.clear();
    std::unordered_set<CKDrawObject*> done;
    while (!pending.empty()) {
        CKDrawObject* object = pending.back();
        pending.pop_back();
        if (!done.insert(object).second)
            continue;
        const auto it = m_slotOf.find(object);
        if (it == m_slotOf.end() || !Update(m_slots[it->second], it->second))
            continue;
        // The bounds with extras of an owner include its labels, those of a member its arcs.
        if (object->IsKindOf(RUNTIME_CLASS(CKLabel))) {
            if (auto* owner = dynamic_cast<CKDrawObject*>(static_cast<CKLabel*>(object)->m_owner))
                pending.push_back(owner);
        } else if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
            auto* arc = static_cast<CKConnector*>(object);
            for (CKNetMember* end : {arc->m_source, arc->m_target})
                if (end)
                    pending.push_back(end);
        }
    }
}

void CKSpatialIndex::Rebuild(const std::list<CKDrawObject*>& order)
{
    m_slots.clear();
    m_freeSlots.clear();
    m_slotOf.clear();
    m_dirty.clear();
    m_slots.reserve(order.size());
    m_slotOf.reserve(order.size());
    std::vector<Value> values;
    std::vector<Value> hitValues;
    values.reserve(order.size());
    hitValues.reserve(order.size());
    m_nextOrder = 0;
    for (CKDrawObject* object : order) {
        const auto number = uint32_t(m_slots.size());
        if (!m_slotOf.try_emplace(object, number).second)
            continue; // listed twice: indexed once
        Slot& slot = m_slots.emplace_back();
        slot.object = object;
        slot.order = m_nextOrder++;
        slot.bounds = ReadBounds<Box>(object, true);
        slot.hitArea = HitArea(object, slot.bounds);
        slot.inTree = true;
        slot.arc = object->IsKindOf(RUNTIME_CLASS(CKConnector));
        values.emplace_back(ToTree(slot.bounds), number);
        hitValues.emplace_back(ToTree(slot.hitArea), number);
    }
    std::erase_if(m_watched, [this](CKDrawObject* object) { return !m_slotOf.count(object); });
    // Packing the whole set at once gives a better tree than inserting one by one.
    m_tree->rtree = Tree::RTree(values.begin(), values.end());
    m_tree->hits = Tree::RTree(hitValues.begin(), hitValues.end());
    m_orderStale = false;
    m_rebuildDue = false;
}

void CKSpatialIndex::Renumber(const std::list<CKDrawObject*>& order)
{
    m_nextOrder = 0;
    for (CKDrawObject* object : order)
        if (const auto it = m_slotOf.find(object); it != m_slotOf.end())
            m_slots[it->second].order = m_nextOrder++;
    m_orderStale = false;
}

CKSpatialIndex::ObjectList CKSpatialIndex::Ordered(std::vector<uint32_t>& numbers) const
{
    // Sorted by a copy of each order beside its object: a window of a dense net meets tens of
    // thousands of objects, and comparing through the slots would miss the cache at every step.
    std::vector<std::pair<uint64_t, CKDrawObject*>> ordered;
    ordered.reserve(numbers.size());
    for (uint32_t number : numbers)
        ordered.emplace_back(m_slots[number].order, m_slots[number].object);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ObjectList objects;
    objects.reserve(ordered.size());
    for (const auto& entry : ordered)
        objects.push_back(entry.second);
    return objects;
}

CKSpatialIndex::ObjectList CKSpatialIndex::Query(double left, double top, double right, double bottom) const
{
    std::vector<uint32_t> numbers;
    m_tree->rtree.query(bgi::intersects(TreeBox(BoxPoint(left, top), BoxPoint(right, bottom))),
                        boost::make_function_output_iterator([&](const Value& value) { numbers.push_back(value.second); }));
    return Ordered(numbers);
}

CKSpatialIndex::ObjectList CKSpatialIndex::HitCandidates(Point point) const
{
    std::vector<uint32_t> numbers;
    const double x = point.x(), y = point.y();
    m_tree->hits.query(bgi::intersects(BoxPoint(x, y)),
                       boost::make_function_output_iterator([&](const Value& value) { numbers.push_back(value.second); }));
    return Ordered(numbers);
}

double CKSpatialIndex::ArcLengthWithin(double left, double top, double right, double bottom) const
{
    double length = 0;
    const auto add = [&](const Value& value) {
        const Slot& slot = m_slots[value.second];
        if (!slot.arc)
            return;
        const double width = std::min(right, slot.bounds.right) - std::max(left, slot.bounds.left);
        const double height = std::min(bottom, slot.bounds.bottom) - std::max(top, slot.bounds.top);
        length += std::hypot(std::max(width, 0.0), std::max(height, 0.0));
    };
    m_tree->rtree.query(bgi::intersects(TreeBox(BoxPoint(left, top), BoxPoint(right, bottom))),
                        boost::make_function_output_iterator(add));
    return length;
}

bool CKSpatialIndex::Covers(double left, double top, double right, double bottom) const
{
    if (m_tree->rtree.empty())
        return true;
    const TreeBox all = m_tree->rtree.bounds();
    return left <= all.min_corner().get<0>() && top <= all.min_corner().get<1>() &&
           right >= all.max_corner().get<0>() && bottom >= all.max_corner().get<1>();
}

bool CKSpatialIndex::StoredBounds(CKDrawObject* object, Rect& out) const
{
    const auto it = m_slotOf.find(object);
    if (it == m_slotOf.end() || !m_slots[it->second].inTree)
        return false;
    const Box& b = m_slots[it->second].bounds;
    out = Rect(int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top));
    return true;
}
