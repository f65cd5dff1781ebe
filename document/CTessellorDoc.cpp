#include "document/CTessellorDoc.h"

#include "document/CKConversionPrompt.h"
#include "document/CKEditStep.h"
#include "model/CKRibbonValues.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "model/ModelClasses.h"
#include "platform/CArchive.h"
#include "simulation/CKOutputTab.h"

#include <QStringDecoder>
#include <QUndoStack>

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_map>

namespace {

// Stands where an old file has its object count, so the first number read tells the two formats
// apart.
constexpr uint32_t kFormatMarker = 0xFFFFFFFFu;
// A stored 1000005 gives a place counter of 5.
constexpr int kLegacyPlaceCounterBias = 1000000;

// A Windows COLORREF 0x00BBGGRR as an opaque ARGB value.
uint32_t LegacyColor(uint32_t colorref)
{
    // Swaps the red and blue bytes, leaves green where it is and sets alpha to 255: 0x00112233
    // becomes 0xFF332211.
    return 0xFF000000u | ((colorref & 0xFFu) << 16) | (colorref & 0xFF00u) | ((colorref >> 16) & 0xFFu);
}

// The next number of a default name. A counter read from a damaged file may already stand at the
// end of the int range; it then stays there instead of overflowing.
int NextNumber(int& counter)
{
    // The counter holds the last number given out, so a counter of 4 yields 5 and is left at 5. At
    // the limit the same number comes back on each call.
    if (counter < std::numeric_limits<int>::max())
        ++counter;
    return counter;
}

// The nearest multiple of g; a remainder of at least g / 2 goes away from zero.
int SnapCoordinate(int v, int g)
{
    // Worked out in 64 bits, because rounding a coordinate near the end of the int range can step
    // past it; ClampToInt brings the result back. g must be above 0, which SnapToGrid checks. With
    // g = 10, 14 has the remainder 4 and goes to 10, while 15 has 5 and goes to 20.
    const int64_t value = v;
    const int64_t r = value % g;
    const int64_t h = g / 2;
    if (value > 0)
        return ClampToInt(r < h ? value - r : value - r + g);
    // The remainder takes the sign of the dividend, so r is zero or negative here and a is its
    // size. With g = 10, -14 gives a = 4 and goes to -10; -15 gives a = 5 and goes to -20.
    const int64_t a = -r;
    return ClampToInt(a < h ? value + a : value + a - g);
}

// The message that refuses a file of another kind given as a net file; empty for anything else.
// PNML and other XML files start (after a byte order mark and white space) with a declaration, a
// comment or their root element. No net file can start so: in either layout its first record
// would then be a reference to an object before any object was read.
QString ForeignFileMessage(const QByteArray& bytes)
{
    constexpr qsizetype kLookAhead = 4096;
    const QByteArray head = bytes.left(kLookAhead);
    QString text;
    if (head.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE).decode(head.mid(2));
    else if (head.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringConverter::Utf16BE).decode(head.mid(2));
    else
        text = QString::fromLatin1(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
    const QStringView start = QStringView(text).trimmed();
    if (!start.startsWith(u"<?xml") && !start.startsWith(u"<pnml") && !start.startsWith(u"<!--"))
        return {};
    if (text.contains(QLatin1String("<pnml")))
        return QStringLiteral("this is a PNML file: import it first");
    return QStringLiteral("this is an XML file, not a net file");
}

[[noreturn]] void RefuseFile(CArchiveException::Cause cause, const QString& message)
{
    throw CArchiveException(cause, message.toStdString());
}

// How a place is named in a message: by its name, or by its place in the list without one.
QString PlaceInMessage(const CKPosition& place, int objectNumber)
{
    if (place.m_name.isEmpty())
        return QStringLiteral("unnamed place (object %1)").arg(objectNumber);
    return QStringLiteral("place \"%1\"").arg(place.m_name);
}

// The history length for new documents; set from the settings at start-up.
std::atomic<int> s_historyLimit{CTessellorDoc::HistoryLimitDefault};

} // namespace

const QString CTessellorDoc::ConversionMessage =
    QStringLiteral("Old \"Tessellor1\" Document version will be converted by saving\r\n(no backward compatibility!)");

CTessellorDoc::CTessellorDoc() : m_simulation(this), m_undoStack(std::make_unique<QUndoStack>())
{
    // Until it is first cleared (new, open) a document has no sheet and an opaque black paper.
    m_settings.sheetWidth = 0;
    m_settings.sheetHeight = 0;
    m_settings.paperColor = 0xFF000000u;
    RegisterModelClasses();
    m_undoStack->setUndoLimit(DefaultHistoryLimit());
    // The modified mark follows the history: undoing back to the saved state is unmodified again.
    QObject::connect(m_undoStack.get(), &QUndoStack::cleanChanged, m_undoStack.get(), [this](bool clean) {
        // Calls the base class directly: the document's own SetModifiedFlag would take this for a
        // change outside the history, or mark the stack clean once more. After a change that no
        // step holds, undoing back to the clean state leaves the document modified.
        CDocument::SetModifiedFlag(!clean || m_changedOutsideHistory);
    });
    // The index moves on push, undo and redo, so these count as changes; SetModifiedFlag counts
    // those made outside the history.
    QObject::connect(m_undoStack.get(), &QUndoStack::indexChanged, m_undoStack.get(), [this] { ++m_changeCount; });
}

CTessellorDoc::~CTessellorDoc()
{
    // The worker reads the objects, so it ends before they go.
    if (m_simulation.IsRunning())
        m_simulation.Stop();
    // The steps go first: they may free removed objects, and must not report back while the
    // document is going away.
    m_openEdit.reset();
    m_undoStack->disconnect();
    m_undoStack.reset();
    ClearObjects();
}

// ---------------------------------------------------------------------------------------------
// Object store

void CTessellorDoc::Append(CKDrawObject* object)
{
    // A std::list iterator stays valid while other nodes come, go or are spliced, so it can be
    // kept in the map and later removal needs no search. The object must not be in the list yet: a
    // second node would take over its map entry and leave the first one unreachable through the
    // map.
    m_objectPositions[object] = m_objects.insert(m_objects.end(), object);
    m_spatialIndex.Insert(object, true);
    // A gesture goes on shaping what it created (an arc follows the pointer).
    if (m_openEdit)
        m_spatialIndex.Watch(object);
}

std::list<CKDrawObject*>::iterator CTessellorDoc::PositionOf(CKDrawObject* object)
{
    const auto it = m_objectPositions.find(object);
    return it == m_objectPositions.end() ? m_objects.end() : it->second;
}

// Puts the objects on top of the drawing order in the order given and takes ownership of them.
// Each gets a fresh id, even one that had an id before, unlike PutBack, which leaves ids alone.
void CTessellorDoc::AddObjects(const DrawObjectList& objects, CView* sender)
{
    if (objects.empty())
        return;
    for (CKDrawObject* object : objects) {
        // An object taken back into the net is no longer a removed one (it must have one owner).
        if (const auto removed = m_removedObjects.find(object); removed != m_removedObjects.end()) {
            // Ownership is let go before the entry is erased; erasing it first would delete the
            // object about to be appended.
            removed->second.release();
            m_removedObjects.erase(removed);
        }
        object->SetID(++m_settings.nextId);
        Append(object);
    }
    // The objects are already at the end of the list, so the difference is the index of the first
    // of them: adding 3 to 10 objects gives 13 - 3 = 10.
    if (m_openEdit)
        m_openEdit->NoteAdded(objects, int64_t(m_objects.size() - objects.size()));
    SetModifiedFlag(true);
    UpdateAllViews(sender, HintRedrawAll);
}

void CTessellorDoc::DeleteObjects(const DrawObjectList& objects)
{
    if (objects.empty())
        return;
    // Recorded before the list changes, since IndicesOf answers -1 for an object that has left it.
    if (m_openEdit)
        m_openEdit->NoteRemoved(objects, IndicesOf(objects));
    Rect area;
    for (CKDrawObject* object : objects) {
        Rect bounds;
        // The area to repaint is gathered before Detach, while an arc still has the ends its
        // bounds depend on.
        area = area.Union(object->GetBounds(bounds, true));
        // Marked before Detach cuts the links between the object and the arcs whose bounds it
        // affects.
        m_spatialIndex.MarkDirty(object);
        Detach(object);
        if (const auto it = m_objectPositions.find(object); it != m_objectPositions.end()) {
            m_objects.erase(it->second);
            m_objectPositions.erase(it);
            m_spatialIndex.Remove(object);
        }
        // The object is kept, not deleted, because an undo may put it back. The check must come
        // before emplace, which may build the unique_ptr even when the key exists; throwing that
        // one away would delete the object.
        if (!m_removedObjects.count(object))
            m_removedObjects.emplace(object, std::unique_ptr<CKDrawObject>(object));
    }
    SetModifiedFlag(true);
    CKUpdateObject update(area);
    UpdateAllViews(nullptr, HintRedrawObject, &update);
}

// Cuts the arc links of an object that leaves the net, from whichever side it stands on: a net
// member lets go of its connectors, an arc of both its ends. Nothing is cut between a label and
// its owner here.
void CTessellorDoc::Detach(CKDrawObject* object)
{
    if (object->IsKindOf(RUNTIME_CLASS(CKNetMember))) {
        static_cast<CKNetMember*>(object)->DetachConnectors();
    } else if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
        auto* arc = static_cast<CKConnector*>(object);
        arc->SetTarget(nullptr, false);
        arc->SetSource(nullptr, false);
    }
}

void CTessellorDoc::CollectWithLabels(DrawObjectList& objects)
{
    // Labels are dropped first and then gathered from their owners, so none is listed twice when
    // it was selected together with its owner. A label whose owner is not in the list falls away.
    std::erase_if(objects, [](CKDrawObject* object) { return object->IsKindOf(RUNTIME_CLASS(CKLabel)); });
    // The count is fixed before the loop because labels are appended to the same vector. Access
    // goes by index since push_back may move the elements.
    const size_t owners = objects.size();
    for (size_t i = 0; i < owners; ++i) {
        if (CKLabelMember* member = objects[i]->GetLabelMember()) {
            for (CKLabel* label : member->m_labels)
                if (label)
                    objects.push_back(label);
        }
    }
}

void CTessellorDoc::RenameNetObjects(const DrawObjectList& objects)
{
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKPosition)))
            static_cast<CKPosition*>(object)->m_name = NewPlaceName();
        else if (object->IsKindOf(RUNTIME_CLASS(CKTransition)))
            static_cast<CKTransition*>(object)->m_name = NewTransitionName();
        else if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
            static_cast<CKConnector*>(object)->m_name = NewArcName();
    }
}

QString CTessellorDoc::NewPlaceName()
{
    return QStringLiteral("P%1").arg(NextNumber(m_settings.placeCounter));
}

QString CTessellorDoc::NewTransitionName()
{
    return QStringLiteral("T%1").arg(NextNumber(m_settings.transitionCounter));
}

QString CTessellorDoc::NewArcName()
{
    return QStringLiteral("A%1").arg(NextNumber(m_settings.arcCounter));
}

void CTessellorDoc::RelinkObjects(const DrawObjectList& objects, bool oldFormat)
{
    std::unordered_map<int, CKNetMember*> members;
    std::unordered_map<int, CKLabelMember*> labelMembers;
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
            members[object->GetID()] = static_cast<CKNetMember*>(object);
        if (CKLabelMember* member = object->GetLabelMember())
            labelMembers[object->GetID()] = member;
    }

    if (oldFormat) {
        for (CKDrawObject* object : objects)
            if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
                static_cast<CKConnector*>(object)->m_name = NewArcName();
        for (const auto& [id, name] : m_oldNames)
            if (const auto it = members.find(id); it != members.end())
                it->second->m_name = name;
        m_oldNames.clear();
    }

    DrawObjectList newLabels;
    for (CKDrawObject* object : objects) {
        if (object->IsKindOf(RUNTIME_CLASS(CKLabel))) {
            auto* label = static_cast<CKLabel*>(object);
            if (const auto it = labelMembers.find(label->m_ownerId); it != labelMembers.end()) {
                label->SetOwner(it->second);
                // Files written by a program that could not measure text hold empty label
                // sizes, which no click can hit; such a label is measured now.
                if (label->m_rect.width <= 0 || label->m_rect.height <= 0)
                    label->UpdateSize();
            } else {
                label->m_ownerId = CKLabel::NoOwnerId;
            }
        } else if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
            auto* arc = static_cast<CKConnector*>(object);
            // An end whose member is not in the list stays loose and forgets the identifier (as
            // an ownerless label does), so that no object numbered later is taken for its member.
            if (const auto it = members.find(arc->m_targetId); it != members.end())
                arc->SetTarget(it->second, false);
            else
                arc->m_targetId = CKConnector::LooseEndId;
            if (const auto it = members.find(arc->m_sourceId); it != members.end())
                arc->SetSource(it->second, false);
            else
                arc->m_sourceId = CKConnector::LooseEndId;
            if (oldFormat) {
                // Old files have no weight labels; every arc gets a hidden one.
                newLabels.push_back(new CKLabel(arc, 1, false));
                arc->UpdateLabelPositions();
            }
        }
    }
    AddObjects(newLabels);
}

CKNetMember* CTessellorDoc::NetMemberAt(Point point)
{
    // The cast is sound because the filter lets only net members through; when nothing is hit,
    // null passes through it unchanged.
    return static_cast<CKNetMember*>(
        ObjectAt(point, [](CKDrawObject* object) { return object->IsKindOf(RUNTIME_CLASS(CKNetMember)); }));
}

CKDrawObject* CTessellorDoc::ObjectAt(Point point, const std::function<bool(CKDrawObject*)>& accept)
{
    // The index only narrows the search and HitTest decides. The candidates come bottom-most
    // first, so walking them backwards finds the topmost object that accepts the point. An empty
    // accept function lets every object through.
    const DrawObjectList near = SpatialIndex().HitCandidates(point);
    for (auto it = near.rbegin(); it != near.rend(); ++it)
        if ((!accept || accept(*it)) && (*it)->HitTest(point))
            return *it;
    return nullptr;
}

DrawObjectList CTessellorDoc::ObjectsMeeting(double left, double top, double right, double bottom)
{
    const CKSpatialIndex& index = SpatialIndex();
    // The list already is in drawing order, so copying it gives the same answer as a query without
    // searching the tree.
    if (index.Covers(left, top, right, bottom))
        return DrawObjectList(m_objects.begin(), m_objects.end());
    return index.Query(left, top, right, bottom);
}

bool CTessellorDoc::CoversAllObjects(double left, double top, double right, double bottom)
{
    return SpatialIndex().Covers(left, top, right, bottom);
}

void CTessellorDoc::NoteChanged(const DrawObjectList& objects)
{
    for (CKDrawObject* object : objects)
        m_spatialIndex.MarkDirty(object);
}

// The way to the index for queries: it is refreshed first, so changes marked since the last query
// are taken in. The returned reference is up to date only until the next change to the net.
const CKSpatialIndex& CTessellorDoc::SpatialIndex()
{
    m_spatialIndex.Refresh(m_objects);
    return m_spatialIndex;
}

bool CTessellorDoc::CanConnect(CKConnector* arc, CKNetMember* member, int handle)
{
    return CKConnector::CanConnect(arc, member, handle);
}

// Deletes the objects in the list directly and the removed ones through their unique_ptrs, so an
// object must never be in both, or it would be deleted twice. The undo steps must be gone by now,
// as they may still free removed objects.
void CTessellorDoc::ClearObjects()
{
    for (CKDrawObject* object : m_objects)
        delete object;
    m_objects.clear();
    m_objectPositions.clear();
    m_removedObjects.clear();
    m_spatialIndex.Clear();
}

// Gives ids from 1 upwards in drawing order and leaves nextId at the last one: three objects get
// 1, 2 and 3, and the next one added gets 4. This replaces the nextId read from the file.
void CTessellorDoc::Renumber()
{
    // The position map is already complete: every loaded or added object went through Append.
    m_settings.nextId = 0;
    for (CKDrawObject* object : m_objects)
        object->SetID(++m_settings.nextId);
}

// ---------------------------------------------------------------------------------------------
// Undo history

void CTessellorDoc::SetDefaultHistoryLimit(int steps)
{
    // At least 1, because QUndoStack takes a limit of 0 to mean no limit. A document that is
    // already open picks up the new limit at its next ResetHistory.
    s_historyLimit = std::max(1, steps);
}

int CTessellorDoc::DefaultHistoryLimit()
{
    return s_historyLimit;
}

// Edits nest. The outermost call makes the step and sets its name and owner; inner calls only
// deepen it and add their objects. Two calls bring the depth to 2, so the first EndEdit leaves the
// step open and the second closes it. While history is applied EndEdit does nothing either, so
// pairs stay balanced.
void CTessellorDoc::BeginEdit(const QString& name, const DrawObjectList& objects, const void* owner)
{
    // What views do while a step is undone or redone (a text editor closing) is no step.
    if (m_applyingHistory)
        return;
    if (!m_openEdit) {
        m_openEdit = std::make_unique<CKEditStep>(this, name);
        m_editDepth = 0;
        m_editOwner = owner;
    }
    ++m_editDepth;
    TouchObjects(objects);
}

void CTessellorDoc::TouchObjects(const DrawObjectList& objects)
{
    if (!m_openEdit)
        return;
    for (CKDrawObject* object : objects)
        m_openEdit->Touch(object);
}

// Call this before moving anything, since the step records the places the objects have now. The
// index renumbers only at the next query, so marking it early is enough as long as no query comes
// between this call and the move.
void CTessellorDoc::NoteReorder(const DrawObjectList& objects)
{
    if (m_openEdit)
        m_openEdit->NoteReorder(objects, IndicesOf(objects));
    m_spatialIndex.OrderChanged();
}

void CTessellorDoc::Reorder(const DrawObjectList& objects, Order order)
{
    NoteReorder(objects);
    // Splicing moves list nodes without invalidating iterators, so the map from object to list
    // position stays valid throughout.
    Rect moved;
    auto moveOne = [&](CKDrawObject* object) {
        // An object that is not in the net has no list node to move and is skipped.
        if (!Contains(object))
            return;
        auto it = PositionOf(object);
        switch (order) {
        case Order::ToFront:
            m_objects.splice(m_objects.end(), m_objects, it);
            break;
        case Order::Forward:
            // Splicing puts the node before the given position, so going one up means going before
            // the one after the neighbour: in a b c, b goes before the end and gives a c b. The
            // topmost object stays put.
            if (auto next = std::next(it); next != m_objects.end())
                m_objects.splice(std::next(next), m_objects, it);
            break;
        case Order::Backward:
            if (it != m_objects.begin())
                m_objects.splice(std::prev(it), m_objects, it);
            break;
        case Order::ToBack:
            m_objects.splice(m_objects.begin(), m_objects, it);
            break;
        }
        Rect bounds;
        moved = moved.Union(object->GetBounds(bounds, true));
    };
    // Objects going up move in list order, objects going down in reverse, so that the
    // selection keeps its own order.
    if (order == Order::ToFront || order == Order::Forward) {
        for (CKDrawObject* object : objects)
            moveOne(object);
    } else {
        // Sending c and d of a b c d to the back moves d first, giving d a b c, then c, giving c d
        // a b.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            moveOne(*it);
    }
    SetModifiedFlag(true);
    CKUpdateObject update(moved);
    UpdateAllViews(nullptr, HintRedrawObject, &update);
}

void CTessellorDoc::SetEditName(const QString& name)
{
    if (m_openEdit)
        m_openEdit->setText(name);
}

bool CTessellorDoc::EndEdit()
{
    // The depth is counted down only when a step is open and no history is being applied, as the
    // conditions are tested from left to right. False means that no step was pushed, either
    // because an outer edit is still open or because the step had nothing to keep.
    if (m_applyingHistory || !m_openEdit || --m_editDepth > 0)
        return false;
    // Taken out of the member before it is finished and pushed, so that the document no longer
    // counts as being edited while the stack sends its signals.
    std::unique_ptr<CKEditStep> step = std::move(m_openEdit);
    m_editDepth = 0;
    m_editOwner = nullptr;
    m_spatialIndex.EndWatch();
    if (!step->Finish())
        return false;
    // The stack runs redo on push, which the step skips: its changes are made already.
    m_undoStack->push(step.release());
    return true;
}

void CTessellorDoc::CloseEditsOf(const void* owner)
{
    if (m_openEdit && owner && m_editOwner == owner) {
        // However deeply the owner's edits are nested, a depth of 1 makes the next EndEdit the
        // last one. This lets an owner that goes away leave no step open; a null owner matches
        // nothing.
        m_editDepth = 1;
        EndEdit();
    }
}

bool CTessellorDoc::CanUndo() const
{
    // The simulation's worker reads the objects while it runs, so history must not change them
    // then. An open edit has to be closed first.
    return !m_simulation.IsRunning() && !m_openEdit && m_undoStack->canUndo();
}

bool CTessellorDoc::CanRedo() const
{
    return !m_simulation.IsRunning() && !m_openEdit && m_undoStack->canRedo();
}

bool CTessellorDoc::Undo()
{
    if (!CanUndo())
        return false;
    // The views finish what they have in hand first: a text typed in place becomes a step of
    // its own (and is the one undone), a preview puts its saved values back.
    UpdateAllViews(nullptr, HintHistoryChanging);
    // Asked again, because what the views did in answer to the hint may have changed the history
    // or opened an edit.
    if (!CanUndo())
        return false;
    // Tells HistoryChanging that the views have heard the hint already, so it is not sent twice.
    m_historyAnnounced = true;
    m_undoStack->undo();
    m_historyAnnounced = false;
    return true;
}

bool CTessellorDoc::Redo()
{
    if (!CanRedo())
        return false;
    UpdateAllViews(nullptr, HintHistoryChanging);
    // A text committed just now cut off what could be redone.
    if (!CanRedo())
        return false;
    m_historyAnnounced = true;
    m_undoStack->redo();
    m_historyAnnounced = false;
    return true;
}

QString CTessellorDoc::UndoText() const
{
    const QString step = m_undoStack->canUndo() ? m_undoStack->undoText() : QString();
    // A step named Speed reads as "Undo Speed"; with no step, or one without a name, it is plain
    // "Undo".
    return step.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo %1").arg(step);
}

QString CTessellorDoc::RedoText() const
{
    const QString step = m_undoStack->canRedo() ? m_undoStack->redoText() : QString();
    return step.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo %1").arg(step);
}

void CTessellorDoc::ResetHistory()
{
    // An open edit is dropped without being pushed, so whatever it changed stays and can no longer
    // be undone.
    m_openEdit.reset();
    m_spatialIndex.EndWatch();
    m_editDepth = 0;
    m_editOwner = nullptr;
    m_undoStack->clear();
    // The limit can be changed only on an empty history.
    m_undoStack->setUndoLimit(DefaultHistoryLimit());
}

// Gives the place of each object in the drawing order, in the order of the argument, and -1 for
// one that is not in the net. For the list a b c d, asking for c, x, a gives 2, -1, 0. An object
// asked for twice gets its index only at its first place.
std::vector<int64_t> CTessellorDoc::IndicesOf(const DrawObjectList& objects) const
{
    std::vector<int64_t> indices(objects.size(), -1);
    std::unordered_map<const CKDrawObject*, size_t> slots;
    slots.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        if (Contains(objects[i]))
            slots.emplace(objects[i], i);
    if (slots.empty())
        return indices;
    int64_t index = 0;
    size_t found = 0;
    // One walk serves all objects, instead of one per object, and it stops as soon as the last of
    // them is found.
    for (auto it = m_objects.begin(); it != m_objects.end() && found < slots.size(); ++it, ++index) {
        if (const auto slot = slots.find(*it); slot != slots.end()) {
            indices[slot->second] = index;
            ++found;
        }
    }
    return indices;
}

// Takes objects out without recording a step, setting the modified mark or telling the views,
// unlike DeleteObjects. With detach false the arc links stay and the document does not keep the
// object in m_removedObjects, so the caller must see to its ownership. Objects not in the net are
// passed over.
void CTessellorDoc::TakeOut(const DrawObjectList& objects, bool detach)
{
    for (CKDrawObject* object : objects) {
        const auto it = m_objectPositions.find(object);
        if (it == m_objectPositions.end())
            continue;
        m_spatialIndex.MarkDirty(object);
        if (detach)
            Detach(object);
        m_objects.erase(it->second);
        m_objectPositions.erase(it);
        m_spatialIndex.Remove(object);
        if (detach && !m_removedObjects.count(object))
            m_removedObjects.emplace(object, std::unique_ptr<CKDrawObject>(object));
    }
}

// The places must come in ascending order, as the walk never goes back. Putting b at 1 and d at 3
// into a c e steps to c and inserts b, then steps on to e and inserts d, giving a b c d e. A place
// past the end puts the object last. Ids are kept, and cut arc links are not restored here.
void CTessellorDoc::PutBack(const std::vector<std::pair<int64_t, CKDrawObject*>>& placesAscending)
{
    // One walk along the drawing order: each object goes in where, with the ones before it in
    // place, it has its recorded index.
    auto it = m_objects.begin();
    int64_t index = 0;
    for (const auto& [place, object] : placesAscending) {
        if (Contains(object))
            continue;
        while (index < place && it != m_objects.end()) {
            ++it;
            ++index;
        }
        m_objectPositions[object] = m_objects.insert(it, object);
        // Only an insertion at the very end counts as an append; elsewhere the objects above it
        // move up one place.
        m_spatialIndex.Insert(object, it == m_objects.end());
        // The iterator still points at the object after the new one, whose index has just grown by
        // one.
        ++index;
        if (const auto removed = m_removedObjects.find(object); removed != m_removedObjects.end()) {
            (void)removed->second.release();
            m_removedObjects.erase(removed);
        }
    }
}

void CTessellorDoc::FreeRemoved(CKDrawObject* object)
{
    // Erasing the entry deletes the object. One that is back in the net belongs to the list and is
    // left alone.
    if (!Contains(object))
        m_removedObjects.erase(object);
}

void CTessellorDoc::HistoryChanging()
{
    // A step undone through the stack itself (not through Undo) tells the views here; nothing
    // they do meanwhile may open a step of its own.
    m_applyingHistory = true;
    if (!m_historyAnnounced)
        UpdateAllViews(nullptr, HintHistoryChanging);
}

// Ends what HistoryChanging began, and the two must come as a pair: until the flag falls,
// BeginEdit and EndEdit do nothing. It falls only after the views have had their hints, so that
// what they do in answer makes no step.
void CTessellorDoc::HistoryChanged(bool sheetChanged, bool settingsChanged)
{
    if (settingsChanged)
        PushSettings();
    if (sheetChanged)
        UpdateAllViews(nullptr, HintSheetSize);
    UpdateAllViews(nullptr, HintHistoryChanged);
    m_applyingHistory = false;
}

// ---------------------------------------------------------------------------------------------
// Listeners and host

void CTessellorDoc::AddEditorListener(CKEditorEvent* listener)
{
    // A null listener is ignored, and one already registered is not added again, so a single
    // removal is enough.
    if (listener && std::find(m_editorEvents.begin(), m_editorEvents.end(), listener) == m_editorEvents.end())
        m_editorEvents.push_back(listener);
}

void CTessellorDoc::RemoveEditorListener(CKEditorEvent* listener)
{
    std::erase(m_editorEvents, listener);
}

void CTessellorDoc::UpdateViews(int hint, CObject* object)
{
    UpdateAllViews(nullptr, hint, object);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void CTessellorDoc::DeleteContents()
{
    if (m_simulation.IsRunning())
        m_simulation.Stop();
    // The views hear of it while the old objects still exist. The history goes next, since its
    // steps may free removed objects, and the objects themselves come last.
    UpdateAllViews(nullptr, HintContentsReplaced);
    ResetHistory();
    ClearObjects();
    m_settings = CKDocumentSettings();
    PushSettings();
    UpdateAllViews(nullptr, HintRedrawAll);
}

bool CTessellorDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CTessellorDoc::OnSaveDocument(const QString& path)
{
    // Storing writes the current format only, so a document loaded from an old file is converted
    // by its first save. Without a prompt to ask, the save goes ahead.
    if (m_oldFormat) {
        CKConversionPrompt* prompt = CKConversionPrompt::Instance();
        if (prompt && !prompt->ConfirmConversion(ConversionMessage)) {
            SetLastError(QStringLiteral("saving cancelled"));
            return false;
        }
    }
    if (!CDocument::OnSaveDocument(path))
        return false;
    // Cleared only after a successful save, so that a failed attempt asks again next time.
    m_oldFormat = false;
    return true;
}

void CTessellorDoc::SetModifiedFlag(bool modified)
{
    if (!modified) {
        // Cleared before setClean, whose signal reads it: still set, it would turn the modified
        // mark back on. The base class is called as well, because a stack that is already clean
        // sends no signal.
        m_changedOutsideHistory = false;
        m_undoStack->setClean();
        CDocument::SetModifiedFlag(false);
        return;
    }
    // Within an edit the step decides: an edit that changed nothing leaves the mark alone.
    if (m_openEdit)
        return;
    // No step holds this change, so undoing cannot take it back; the mark stays on until the next
    // call with false.
    m_changedOutsideHistory = true;
    ++m_changeCount;
    CDocument::SetModifiedFlag(true);
}

void CTessellorDoc::SetTitle(const QString& title)
{
    CDocument::SetTitle(title);
    if (m_outputTab)
        m_outputTab->SetLabel(title);
}

// ---------------------------------------------------------------------------------------------
// File format

void CTessellorDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreDocument(ar);
        return;
    }
    LoadDocument(ar);
    const DrawObjectList loaded(m_objects.begin(), m_objects.end());
    RelinkObjects(loaded, m_oldFormat);
    // After relinking, which gives the first version's places their names.
    if (const QString error = PlaceCountError(loaded); !error.isEmpty())
        RefuseFile(CArchiveException::Generic, error);
    Renumber();
    PushSettings();
}

QString CTessellorDoc::PlaceCountError(const DrawObjectList& objects)
{
    // The window never sets fewer than 0 tokens or a capacity below the least; a net holding
    // them was damaged or made by hand, and the token game and the analysis would count with
    // them.
    int objectNumber = 0;
    for (const CKDrawObject* object : objects) {
        ++objectNumber;
        const auto* place = dynamic_cast<const CKPosition*>(object);
        if (!place)
            continue;
        QString problem;
        if (int(place->m_tokens) < 0)
            problem = QStringLiteral("has %1 tokens, the least allowed is 0").arg(int(place->m_tokens));
        else if (place->m_initialTokens < 0)
            problem = QStringLiteral("has %1 initial tokens, the least allowed is 0").arg(place->m_initialTokens);
        else if (place->m_capacity < CKPosition::MinCapacity)
            problem = QStringLiteral("has capacity %1, the least allowed is %2")
                          .arg(place->m_capacity)
                          .arg(CKPosition::MinCapacity);
        if (!problem.isEmpty())
            return PlaceInMessage(*place, objectNumber) + QLatin1Char(' ') + problem;
    }
    return {};
}

void CTessellorDoc::StoreDocument(CArchive& ar)
{
    // LoadDocument reads the same parts in the same order: marker, version, object count, objects,
    // simulation, settings. A change on one side needs the same change on the other.
    ar.WriteCount(kFormatMarker);
    ar.WriteCount(FileVersion);
    ar.WriteCount(static_cast<uint32_t>(m_objects.size()));
    for (const CKDrawObject* object : m_objects)
        ar.WriteObject(object);
    m_simulation.Serialize(ar);
    StoreSettings(ar);
}

void CTessellorDoc::LoadDocument(CArchive& ar)
{
    if (const QString foreign = ForeignFileMessage(ar.Data()); !foreign.isEmpty())
        RefuseFile(CArchiveException::BadClass, foreign);
    ar.m_oldNames = &m_oldNames;
    const uint32_t first = ar.ReadCount();
    if (first == kFormatMarker) {
        m_oldFormat = false;
        // Loading another version's file as far as it can be read would lose the rest at the
        // next save.
        if (const uint32_t version = ar.ReadCount(); version != uint32_t(FileVersion))
            RefuseFile(CArchiveException::BadSchema,
                       version > uint32_t(FileVersion)
                           ? QStringLiteral("%1 (file version %2)").arg(QLatin1String(CArchive::NewerVersionText)).arg(version)
                           : QStringLiteral("unknown file version %1").arg(version));
        ReadObjectList(ar, ar.ReadCount());
        m_simulation.Serialize(ar);
        LoadSettings(ar);
    } else {
        m_oldFormat = true;
        ReadObjectList(ar, first);
        ReadLegacyTrailer(ar);
    }
    ar.m_oldNames = nullptr;
}

void CTessellorDoc::ReadObjectList(CArchive& ar, uint32_t count)
{
    // Every record takes at least its 2-byte class tag.
    ar.CheckCount(count, 2);
    // Reserved only after the count has been checked, so that a damaged one cannot ask for a huge
    // table.
    m_objectPositions.reserve(m_objectPositions.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(CKDrawObject));
        // The list owns each object once; a null record or a second reference to an object
        // already in it can only come from a damaged file.
        if (!object)
            throw CArchiveException(CArchiveException::BadIndex, "null object in the object list");
        auto* drawObject = static_cast<CKDrawObject*>(object);
        if (Contains(drawObject))
            throw CArchiveException(CArchiveException::BadIndex, "object stored twice in the object list");
        Append(drawObject);
    }
}

void CTessellorDoc::StoreSettings(CArchive& ar)
{
    const CKDocumentSettings& s = m_settings;
    // LoadSettings reads these fields in exactly this order and width. Files of another version
    // are not read, so a changed layout needs a new FileVersion.
    ar << int32_t(s.sheetWidth) << int32_t(s.sheetHeight) << int32_t(s.nextId) << int32_t(s.gridSpacing)
       << s.showGrid << s.alignToGrid << s.showLabels << s.paperColor << int32_t(s.placeCounter)
       << int32_t(s.transitionCounter) << int32_t(s.arcCounter);
}

void CTessellorDoc::LoadSettings(CArchive& ar)
{
    CKDocumentSettings& s = m_settings;
    int32_t width, height, nextId, spacing, places, transitions, arcs;
    ar >> width >> height >> nextId >> spacing >> s.showGrid >> s.alignToGrid >> s.showLabels >> s.paperColor >>
        places >> transitions >> arcs;
    s.sheetWidth = width;
    s.sheetHeight = height;
    s.nextId = nextId;
    s.gridSpacing = spacing;
    s.placeCounter = places;
    s.transitionCounter = transitions;
    s.arcCounter = arcs;
}

void CTessellorDoc::ReadLegacyTrailer(CArchive& ar)
{
    // The trailer is a fixed block of 20 numbers and 10 bytes, 90 bytes in all. It is read whole,
    // though only some entries are used. The next id is not taken from it, as Renumber sets that
    // afterwards.
    int32_t v[20];
    for (int32_t& value : v)
        ar >> value;
    uint8_t b[10];
    for (uint8_t& value : b)
        ar >> value;
    CKDocumentSettings& s = m_settings;
    s.sheetWidth = v[0];
    s.sheetHeight = v[1];
    // Stored with a bias of 1000000; the subtraction wraps rather than overflow on damage.
    s.placeCounter = int32_t(uint32_t(v[3]) - uint32_t(kLegacyPlaceCounterBias));
    s.transitionCounter = v[4];
    s.gridSpacing = v[5];
    m_simulation.SetPeriod(v[9]);
    m_simulation.SetTime(v[10]);
    m_simulation.SetSampleTime(v[11]);
    s.paperColor = LegacyColor(uint32_t(v[12]));
    s.showLabels = b[0] != 0;
    s.showGrid = b[1] != 0;
    s.alignToGrid = b[3] != 0;
}

// ---------------------------------------------------------------------------------------------
// Settings and commands

void CTessellorDoc::SnapToGrid(Point& point) const
{
    // A spacing of 0 or less only comes from a damaged file; points then stay where they are.
    const int spacing = m_settings.gridSpacing;
    if (!m_settings.alignToGrid || spacing <= 0)
        return;
    // With a spacing of 10 the point (14, -15) goes to (10, -20).
    point = Point(SnapCoordinate(point.x(), spacing), SnapCoordinate(point.y(), spacing));
}

void CTessellorDoc::PushSettings()
{
    // Without a ribbon there is nothing to show the values, and the settings themselves are not
    // touched here.
    CKRibbonValues* ribbon = CKRibbonValues::Instance();
    if (!ribbon)
        return;
    PropertyList values;
    m_simulation.AppendProperties(values);
    const auto addInt = [&values](int id, int value) {
        CKPropertyValue v(id);
        v.SetIntUnchecked(value);
        values.push_back(v);
    };
    addInt(ID_GRID_SPACING, m_settings.gridSpacing);
    addInt(ID_SHEET_WIDTH, m_settings.sheetWidth);
    addInt(ID_SHEET_HEIGHT, m_settings.sheetHeight);
    CKPropertyValue paper(ID_PAPER_COLOR);
    paper.SetColor(m_settings.paperColor);
    values.push_back(paper);
    addInt(ID_SIM_SPEED, m_simulation.Period());
    ribbon->SetRibbonValues(values);
}

// Serves the grid spacing and both sheet sizes through a pointer to the field. With bounds of 5
// and 50, a given 80 is stored and shown as 50. A value of type None leaves the setting as it is.
// The value is passed as a copy so that the clamped number can be written into it and sent back to
// the ribbon.
void CTessellorDoc::SetBoundedSetting(CKPropertyValue value, int CKDocumentSettings::*field, int lower, int upper,
                                     int hint)
{
    if (value.m_type == CKPropertyValue::None)
        return;
    const int result = std::clamp(value.AsInt(), lower, upper);
    value.SetInt(result);
    m_settings.*field = result;
    // Show the clamped value, so the edit never keeps a number that was not taken.
    if (CKRibbonValues* ribbon = CKRibbonValues::Instance())
        ribbon->SetRibbonValues({value});
    UpdateAllViews(nullptr, hint);
}

namespace {

// The name of the step a setting command makes; empty for commands that are no setting.
QString SettingStepName(int id)
{
    // An id that is missing here still takes effect through OnCommand, but gets no step of its
    // own.
    switch (id) {
    case CTessellorDoc::ID_VIEW_GRID: return QStringLiteral("Show Grid");
    case CTessellorDoc::ID_ALIGN_GRID: return QStringLiteral("Align to Grid");
    case CTessellorDoc::ID_GRID_SPACING: return QStringLiteral("Grid Spacing");
    case CTessellorDoc::ID_SHEET_HEIGHT: return QStringLiteral("Sheet Height");
    case CTessellorDoc::ID_SHEET_WIDTH: return QStringLiteral("Sheet Width");
    case CTessellorDoc::ID_PAPER_COLOR: return QStringLiteral("Paper Color");
    case CTessellorDoc::ID_VIEW_LABELS: return QStringLiteral("Show Labels");
    case CTessellorDoc::ID_SIM_SPEED: return QStringLiteral("Speed");
    case CTessellorDoc::ID_SIM_STEPLIMIT: return QStringLiteral("Step Limit");
    case CTessellorDoc::ID_SIM_TIMELIMIT: return QStringLiteral("Time Limit");
    default: return {};
    }
}

} // namespace

bool CTessellorDoc::OnCommand(int id, const CKPropertyValue& value)
{
    // A setting changed while editing is possible is a step; while the token game runs the
    // history is left alone.
    if (const QString name = SettingStepName(id); !name.isEmpty() && !m_simulation.IsRunning() && !m_openEdit)
        return SettingCommand(id, name, value);
    // A setting gets here on the second pass, from within SettingCommand, or directly while the
    // simulation runs or another edit is open. In the direct case no step is made for it alone.
    switch (id) {
    case ID_EDIT_UNDO:
        Undo();
        return true;
    case ID_EDIT_REDO:
        Redo();
        return true;
    case ID_VIEW_GRID:
        m_settings.showGrid = !m_settings.showGrid;
        UpdateAllViews(nullptr, HintRedrawAll);
        return true;
    case ID_ALIGN_GRID:
        m_settings.alignToGrid = !m_settings.alignToGrid;
        return true;
    case ID_GRID_SPACING:
        SetBoundedSetting(value, &CKDocumentSettings::gridSpacing, CKDocumentSettings::MinGridSpacing,
                          CKDocumentSettings::MaxGridSpacing, HintRedrawAll);
        return true;
    case ID_SHEET_HEIGHT:
        SetBoundedSetting(value, &CKDocumentSettings::sheetHeight, CKDocumentSettings::MinSheetSize,
                          CKDocumentSettings::MaxSheetSize, HintSheetSize);
        return true;
    case ID_SHEET_WIDTH:
        SetBoundedSetting(value, &CKDocumentSettings::sheetWidth, CKDocumentSettings::MinSheetSize,
                          CKDocumentSettings::MaxSheetSize, HintSheetSize);
        return true;
    case ID_PAPER_COLOR:
        // A value of another type changes nothing, yet the command counts as handled.
        if (value.m_type == CKPropertyValue::Color) {
            m_settings.paperColor = value.m_color;
            UpdateAllViews(nullptr, HintRedrawAll);
        }
        return true;
    case ID_VIEW_LABELS:
        m_settings.showLabels = !m_settings.showLabels;
        UpdateAllViews(nullptr, HintRedrawAll);
        return true;
    case ID_SIM_SPEED:
        if (value.m_type != CKPropertyValue::None)
            m_simulation.SetPeriod(value.AsInt());
        return true;
    default:
        // The remaining simulation commands go on to the simulation; false tells the caller that
        // the id is not handled here.
        if (id >= ID_SIM_FIRST && id <= ID_SIM_LAST)
            return m_simulation.OnCommand(id, value);
        return false;
    }
}

bool CTessellorDoc::SettingCommand(int id, const QString& name, const CKPropertyValue& value)
{
    BeginEdit(name);
    m_openEdit->setText(name);
    // Only speed steps get a merge id here. QUndoStack offers a pushed step to the one before it
    // for merging when both have the same id.
    if (id == ID_SIM_SPEED)
        m_openEdit->SetMergeId(id);
    // Enters OnCommand a second time; the edit opened above keeps it from coming back here, so the
    // switch carries the command out.
    const bool handled = OnCommand(id, value);
    EndEdit();
    return handled;
}

CommandState CTessellorDoc::GetCommandState(int id) const
{
    CommandState state;
    switch (id) {
    case ID_EDIT_UNDO:
        state.enabled = CanUndo();
        break;
    case ID_EDIT_REDO:
        state.enabled = CanRedo();
        break;
    case ID_VIEW_GRID:
        state.checked = m_settings.showGrid;
        break;
    case ID_ALIGN_GRID:
        state.checked = m_settings.alignToGrid;
        break;
    case ID_VIEW_LABELS:
        state.checked = m_settings.showLabels;
        break;
    default:
        // Simulation commands report their own state; other ids not listed here get the default
        // one.
        if (id >= ID_SIM_FIRST && id <= ID_SIM_LAST)
            return m_simulation.GetCommandState(id);
        break;
    }
    return state;
}
