// One step of a document's undo history: everything one gesture or command changed.
//
// The document records a step while an edit is open: the state of each object before it is first
// touched, the objects added, taken out or moved in the drawing order (with their places), and
// the document's settings and counters. Closing the edit takes the states after the change and
// drops what did not change. The step holds only what changed, never a copy of the document.
//
// The step owns nothing while its objects are in the document. Objects it took out of the net
// stay with the document (among its removed objects) so that undoing can put them back; when a
// step goes for good (the history is trimmed, a new edit cuts off what was undone, or the history
// is cleared), the objects it alone could bring back are freed.
#pragma once

#include "document/CKDocumentSettings.h"
#include "document/CKObjectState.h"
#include "simulation/CKSimulationSettings.h"

#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class CKDrawObject;
class CTessellorDoc;

using DrawObjectList = std::vector<CKDrawObject*>;

class CKEditStep : public QUndoCommand {
public:
    // The document's own values that steps restore: its settings with the counters that give
    // identifiers and default names, the simulation's run settings, and the cascade of repeated
    // pastes.
    struct Settings {
        CKDocumentSettings document;
        CKSimulationSettings simulation;
        QUuid pasteSource;
        int pasteCount = 0;
        bool operator==(const Settings&) const = default;
    };

    CKEditStep(CTessellorDoc* document, const QString& name);
    ~CKEditStep() override;

    // Recording, while the edit is open.
    // Keeps the object's state before the change, with the objects that change along with it
    // (its labels, and for a place or transition its arcs with their labels).
    void Touch(CKDrawObject* object);
    // The objects were appended to the drawing order at firstIndex and on.
    void NoteAdded(const DrawObjectList& objects, int64_t firstIndex);
    // The objects (at these places of the drawing order) are about to be taken out.
    void NoteRemoved(const DrawObjectList& objects, const std::vector<int64_t>& indices);
    // The objects (at these places) are about to move within the drawing order.
    void NoteReorder(const DrawObjectList& objects, const std::vector<int64_t>& indices);
    // Takes the states after the change; false when the edit changed nothing.
    bool Finish();

    void undo() override;
    void redo() override;
    // A step that only changed a setting may take the next change of the same setting into it
    // (the speed slider sends a value at every move of one drag); -1 for steps that never merge.
    void SetMergeId(int id) { m_mergeId = id; }
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override;

    // Bytes held for object states (for tests of the history's memory).
    qsizetype MemoryUse() const;

private:
    // Objects that entered, left or moved within the drawing order in one operation; -1 for "not
    // in the net" on that side.
    struct OrderChange {
        DrawObjectList objects;
        std::vector<int64_t> before;
        std::vector<int64_t> after;
        bool afterPending = false;
    };
    struct Entry {
        CKDrawObject* object = nullptr;
        std::optional<CKObjectState> before;
        std::optional<CKObjectState> after;
    };

    void CloseReorder();
    void Apply(bool forward);
    void ApplyOrder(const OrderChange& change, bool forward);
    Settings ReadSettings() const;
    void WriteSettings(const Settings& target, const Settings& other);
    // Frees the objects this step took out of the net when it is done, or put in when undone.
    void FreeUnreachable();

    CTessellorDoc* m_document;
    std::vector<Entry> m_entries;
    std::unordered_map<CKDrawObject*, size_t> m_entryOf; // only while recording
    std::vector<OrderChange> m_orderChanges;
    Settings m_settingsBefore;
    Settings m_settingsAfter;
    bool m_recording = true;
    bool m_done = true;
    bool m_firstRedo = true;
    int m_mergeId = -1;
};
