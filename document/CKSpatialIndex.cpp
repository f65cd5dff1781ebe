#include "document/CKSpatialIndex.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKLabel.h"
#include "model/CKLabelMember.h"
#include "model/CKNetMember.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BoxPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Value = std::pair<Box, CKDrawObject*>;

// Closed bounds whatever the sign of the width and height (a line may have neither).
void ReadBounds(CKDrawObject* object, double& left, double& top, double& right, double& bottom)
{
    Rect bounds;
    object->GetBounds(bounds, true);
    const double x2 = double(bounds.x) + bounds.width;
    const double y2 = double(bounds.y) + bounds.height;
    left = std::min<double>(bounds.x, x2);
    right = std::max<double>(bounds.x, x2);
    top = std::min<double>(bounds.y, y2);
    bottom = std::max<double>(bounds.y, y2);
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
    bgi::rtree<Value, bgi::rstar<16>> rtree;
};

CKSpatialIndex::CKSpatialIndex() : m_tree(std::make_unique<Tree>()) {}

CKSpatialIndex::~CKSpatialIndex() = default;

void CKSpatialIndex::Clear()
{
    m_tree->rtree.clear();
    m_entries.clear();
    m_dirty.clear();
    m_watched.clear();
    m_nextOrder = 0;
    m_orderStale = false;
}

void CKSpatialIndex::Insert(CKDrawObject* object, bool atEnd)
{
    Entry& entry = m_entries[object];
    entry.order = m_nextOrder++;
    if (!atEnd)
        m_orderStale = true;
    // An arc that arrives changes the bounds of the members it is attached to.
    MarkDirty(object);
}

void CKSpatialIndex::Remove(CKDrawObject* object)
{
    const auto it = m_entries.find(object);
    if (it == m_entries.end())
        return;
    if (it->second.inTree) {
        const Entry& e = it->second;
        m_tree->rtree.remove(Value(Box(BoxPoint(e.left, e.top), BoxPoint(e.right, e.bottom)), object));
    }
    m_entries.erase(it);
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
    if (object)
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

bool CKSpatialIndex::Update(CKDrawObject* object, Entry& entry)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    ReadBounds(object, left, top, right, bottom);
    if (entry.inTree && left == entry.left && top == entry.top && right == entry.right && bottom == entry.bottom)
        return false;
    if (entry.inTree)
        m_tree->rtree.remove(Value(Box(BoxPoint(entry.left, entry.top), BoxPoint(entry.right, entry.bottom)), object));
    entry.left = left;
    entry.top = top;
    entry.right = right;
    entry.bottom = bottom;
    entry.inTree = true;
    m_tree->rtree.insert(Value(Box(BoxPoint(left, top), BoxPoint(right, bottom)), object));
    return true;
}

void CKSpatialIndex::Refresh(const std::list<CKDrawObject*>& order)
{
    if (order.size() != m_entries.size()) {
        // The list was changed behind the index's back: index it whole.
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
        const auto it = m_entries.find(object);
        if (it == m_entries.end() || !Update(object, it->second))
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
    m_entries.clear();
    m_dirty.clear();
    m_entries.reserve(order.size());
    std::vector<Value> values;
    values.reserve(order.size());
    m_nextOrder = 0;
    for (CKDrawObject* object : order) {
        Entry& entry = m_entries[object];
        entry.order = m_nextOrder++;
        ReadBounds(object, entry.left, entry.top, entry.right, entry.bottom);
        entry.inTree = true;
        values.emplace_back(Box(BoxPoint(entry.left, entry.top), BoxPoint(entry.right, entry.bottom)), object);
    }
    std::erase_if(m_watched, [this](CKDrawObject* object) { return !m_entries.count(object); });
    // Packing the whole set at once gives a better tree than inserting one by one.
    m_tree->rtree = decltype(m_tree->rtree)(values.begin(), values.end());
    m_orderStale = false;
}

void CKSpatialIndex::Renumber(const std::list<CKDrawObject*>& order)
{
    m_nextOrder = 0;
    for (CKDrawObject* object : order)
        if (const auto it = m_entries.find(object); it != m_entries.end())
            it->second.order = m_nextOrder++;
    m_orderStale = false;
}

CKSpatialIndex::ObjectList CKSpatialIndex::Query(double left, double top, double right, double bottom) const
{
    std::vector<Value> values;
    m_tree->rtree.query(bgi::intersects(Box(BoxPoint(left, top), BoxPoint(right, bottom))), std::back_inserter(values));
    std::vector<std::pair<uint64_t, CKDrawObject*>> found;
    found.reserve(values.size());
    for (const Value& value : values)
        found.emplace_back(m_entries.at(value.second).order, value.second);
    std::sort(found.begin(), found.end());
    ObjectList objects;
    objects.reserve(found.size());
    for (const auto& item : found)
        objects.push_back(item.second);
    return objects;
}

bool CKSpatialIndex::Covers(double left, double top, double right, double bottom) const
{
    if (m_tree->rtree.empty())
        return true;
    const Box all = m_tree->rtree.bounds();
    return left <= all.min_corner().get<0>() && top <= all.min_corner().get<1>() &&
           right >= all.max_corner().get<0>() && bottom >= all.max_corner().get<1>();
}

bool CKSpatialIndex::StoredBounds(CKDrawObject* object, Rect& out) const
{
    const auto it = m_entries.find(object);
    if (it == m_entries.end() || !it->second.inTree)
        return false;
    const Entry& e = it->second;
    out = Rect(int(e.left), int(e.top), int(e.right - e.left), int(e.bottom - e.top));
    return true;
}
