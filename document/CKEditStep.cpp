#include "document/CKEditStep.h"

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"

#include <algorithm>
#include <utility>

CKEditStep::CKEditStep(CTessellorDoc* document, const QString& name)
    : QUndoCommand(name), m_document(document), m_settingsBefore(ReadSettings())
{
}

CKEditStep::~CKEditStep()
{
    if (!m_recording)
        FreeUnreachable();
}

void CKEditStep::FreeUnreachable()
{
    // A done step is the only way back for what it took out; an undone one for what it put in.
    // Later steps never hold such objects: they were recorded on the net without them.
    for (const OrderChange& change : m_orderChanges) {
        const std::vector<int64_t>& side = m_done ? change.after : change.before;
        for (size_t i = 0; i < change.objects.size(); ++i)
            if (side[i] < 0)
                m_document->FreeRemoved(change.objects[i]);
    }
}

// ---- recording ---------------------------------------------------------------------------------

void CKEditStep::Touch(CKDrawObject* object)
{
    if (!m_recording || !object || m_entryOf.count(object))
        return;
    m_entryOf.emplace(object, m_entries.size());
    m_entries.push_back({object, CKObjectState::Capture(object), std::nullopt});
    // Until the edit closes the object may change at any step of the gesture.
    m_document->m_spatialIndex.Watch(object);
    if (CKLabelMember* member = object->GetLabelMember())
        for (CKLabel* label : member->m_labels)
            Touch(label);
    if (auto* netMember = dynamic_cast<CKNetMember*>(object)) {
        for (CKConnector* arc : netMember->m_inputArcs)
            Touch(arc);
        for (CKConnector* arc : netMember->m_outputArcs)
            Touch(arc);
    }
}

void CKEditStep::CloseReorder()
{
    if (m_orderChanges.empty() || !m_orderChanges.back().afterPending)
        return;
    OrderChange& change = m_orderChanges.back();
    change.after = m_document->IndicesOf(change.objects);
    change.afterPending = false;
}

void CKEditStep::NoteAdded(const DrawObjectList& objects, int64_t firstIndex)
{
    CloseReorder();
    OrderChange change;
    change.objects = objects;
    change.before.assign(objects.size(), -1);
    change.after.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        change.after.push_back(firstIndex + int64_t(i));
    m_orderChanges.push_back(std::move(change));
}

void CKEditStep::NoteRemoved(const DrawObjectList& objects, const std::vector<int64_t>& indices)
{
    CloseReorder();
    for (CKDrawObject* object : objects)
        Touch(object);
    OrderChange change;
    change.objects = objects;
    change.before = indices;
    change.after.assign(objects.size(), -1);
    m_orderChanges.push_back(std::move(change));
}

void CKEditStep::NoteReorder(const DrawObjectList& objects, const std::vector<int64_t>& indices)
{
    CloseReorder();
    OrderChange change;
    change.objects = objects;
    change.before = indices;
    change.afterPending = true;
    m_orderChanges.push_back(std::move(change));
}

bool CKEditStep::Finish()
{
    CloseReorder();
    m_recording = false;
    // Objects that entered the net have no state before; their state after is needed to link
    // them again on redo.
    for (const OrderChange& change : m_orderChanges)
        for (size_t i = 0; i < change.objects.size(); ++i)
            if (change.before[i] < 0 && !m_entryOf.count(change.objects[i])) {
                m_entryOf.emplace(change.objects[i], m_entries.size());
                m_entries.push_back({change.objects[i], std::nullopt, std::nullopt});
            }
    for (Entry& entry : m_entries)
        entry.after = CKObjectState::Capture(entry.object);
    // Objects whose state did not change are not kept (the order changes keep their own lists).
    std::erase_if(m_entries, [](const Entry& entry) { return entry.before && *entry.before == *entry.after; });
    m_entries.shrink_to_fit();
    m_entryOf = {};
    // An order change that moved nothing is no change.
    std::erase_if(m_orderChanges, [](const OrderChange& change) { return change.before == change.after; });
    m_settingsAfter = ReadSettings();
    return !m_entries.empty() || !m_orderChanges.empty() || !(m_settingsBefore == m_settingsAfter);
}

bool CKEditStep::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const CKEditStep*>(other);
    if (!next || next->m_mergeId != m_mergeId || !m_entries.empty() || !m_orderChanges.empty()
        || !next->m_entries.empty() || !next->m_orderChanges.empty())
        return false;
    m_settingsAfter = next->m_settingsAfter;
    // Back where it started: the step goes from the history.
    setObsolete(m_settingsBefore == m_settingsAfter);
    return true;
}

qsizetype CKEditStep::MemoryUse() const
{
    qsizetype bytes = qsizetype(sizeof(*this));
    for (const Entry& entry : m_entries)
        bytes += qsizetype(sizeof(Entry)) + (entry.before ? entry.before->MemoryUse() : 0)
                 + (entry.after ? entry.after->MemoryUse() : 0);
    for (const OrderChange& change : m_orderChanges)
        bytes += qsizetype(change.objects.size() * (sizeof(CKDrawObject*) + 2 * sizeof(int64_t)));
    return bytes;
}

// ---- undo and redo -----------------------------------------------------------------------------

void CKEditStep::undo()
{
    Apply(false);
}

void CKEditStep::redo()
{
    // Pushing a recorded step runs redo once; its changes are already made.
    if (std::exchange(m_firstRedo, false))
        return;
    Apply(true);
}

void CKEditStep::Apply(bool forward)
{
    m_document->HistoryChanging();
    if (forward) {
        for (const OrderChange& change : m_orderChanges)
            ApplyOrder(change, true);
    } else {
        for (auto it = m_orderChanges.rbegin(); it != m_orderChanges.rend(); ++it)
            ApplyOrder(*it, false);
    }
    for (const Entry& entry : m_entries) {
        const std::optional<CKObjectState>& target = forward ? entry.after : entry.before;
        const std::optional<CKObjectState>& other = forward ? entry.before : entry.after;
        if (target) {
            // Before and after: an arc's ends on both sides of the change see their bounds change.
            m_document->m_spatialIndex.MarkDirty(entry.object);
            target->Apply(entry.object, other ? &*other : nullptr);
            m_document->m_spatialIndex.MarkDirty(entry.object);
        }
    }
    const Settings& target = forward ? m_settingsAfter : m_settingsBefore;
    const Settings& other = forward ? m_settingsBefore : m_settingsAfter;
    const bool sheet = target.document.sheetWidth != other.document.sheetWidth ||
                       target.document.sheetHeight != other.document.sheetHeight;
    const bool settings = !(target == other);
    WriteSettings(target, other);
    m_done = forward;
    m_document->HistoryChanged(sheet, settings);
}

void CKEditStep::ApplyOrder(const OrderChange& change, bool forward)
{
    const std::vector<int64_t>& from = forward ? change.before : change.after;
    const std::vector<int64_t>& to = forward ? change.after : change.before;
    DrawObjectList leaving;
    DrawObjectList moving;
    std::vector<std::pair<int64_t, CKDrawObject*>> arriving;
    for (size_t i = 0; i < change.objects.size(); ++i) {
        if (from[i] >= 0)
            (to[i] >= 0 ? moving : leaving).push_back(change.objects[i]);
        if (to[i] >= 0)
            arriving.emplace_back(to[i], change.objects[i]);
    }
    m_document->TakeOut(leaving, true);
    m_document->TakeOut(moving, false);
    std::sort(arriving.begin(), arriving.end());
    m_document->PutBack(arriving);
}

// ---- settings ----------------------------------------------------------------------------------

CKEditStep::Settings CKEditStep::ReadSettings() const
{
    const CTessellorDoc& doc = *m_document;
    return {doc.Settings(), doc.Simulation().Settings(), doc.PasteSource(), doc.PasteCount()};
}

void CKEditStep::WriteSettings(const Settings& target, const Settings& other)
{
    // Only what this step changed: a value changed outside the history (the speed while the
    // token game ran) stays as it is.
    CTessellorDoc& doc = *m_document;
    CKDocumentSettings document = doc.Settings();
    CopyChangedFields(document, target.document, other.document);
    doc.SetSettings(document);
    CKSimulationSettings simulation = doc.Simulation().Settings();
    CopyChangedFields(simulation, target.simulation, other.simulation);
    doc.Simulation().SetSettings(simulation);
    doc.SetPasteCascade(target.pasteSource != other.pasteSource ? target.pasteSource : doc.PasteSource(),
                        target.pasteCount != other.pasteCount ? target.pasteCount : doc.PasteCount());
}
