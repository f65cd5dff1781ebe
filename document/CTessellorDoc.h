// The document of one net: owns every drawable object in drawing order, gives objects their
// identifiers and net members their default names, keeps the lookup tables that make removal and
// re-linking cheap, holds the sheet and grid settings, the simulation engine and the editor-event
// listeners, and runs clearing, loading (with re-linking by identifier), saving (with the
// conversion question for old-format files) and titling. It also handles its own commands
// (grid, sheet, paper, labels, simulation speed) and routes the simulation commands.
#pragma once

#include "document/CKDocumentSettings.h"
#include "document/CKSpatialIndex.h"
#include "document/DocumentIds.h"
#include "model/CKPropertyValue.h"
#include "platform/CDocument.h"
#include "platform/CommandState.h"
#include "platform/Geometry.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationHost.h"
#include "simulation/SimulationIds.h"

#include <QString>
#include <QUuid>

class QUndoStack;

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CArchive;
class CKConnector;
class CKEditStep;
class CKDrawObject;
class CKEditorEvent;
class CKNetMember;
class CKOutputTab;
class CView;

using DrawObjectList = std::vector<CKDrawObject*>;

class CTessellorDoc : public CDocument, public CKSimulationHost {
public:
    // The update hints and the document's own commands, also reachable under the class's name.
    using enum UpdateHint;
    using enum DocumentCommandId;
    // The simulation's commands: the document handles ID_SIM_SPEED and routes
    // ID_SIM_FIRST..ID_SIM_LAST to the engine.
    using enum SimulationIds::Command;
    static constexpr int FileVersion = 2;
    // String IDS_CONVERSION_WARNING, asked before an old-format document is saved.
    static const QString ConversionMessage;

    CTessellorDoc();
    ~CTessellorDoc() override;

    // Object store.
    // Appends the objects (in order) on top of the drawing order with fresh identifiers.
    void AddObjects(const DrawObjectList& objects, CView* sender = nullptr);
    // Takes the objects out of the net, detaching arcs; they stay alive until clearing.
    void DeleteObjects(const DrawObjectList& objects);
    // Drops labels from the list, then appends the labels of every owner left in it.
    void CollectWithLabels(DrawObjectList& objects);
    // Gives places, transitions and arcs of the list fresh default names.
    void RenameNetObjects(const DrawObjectList& objects);
    // Restores arc ends and label owners from their stored identifiers; with oldFormat also the
    // legacy names, arc names and weight labels.
    void RelinkObjects(const DrawObjectList& objects, bool oldFormat);
    // Names the first place of the list, in order, whose tokens, initial tokens or capacity lie
    // below what the window lets anyone set (place "P3" has -5 tokens, the least allowed is 0);
    // empty when there is none. Loading and pasting refuse such objects.
    static QString PlaceCountError(const DrawObjectList& objects);
    // The top-most net member hit by the point, or null.
    CKNetMember* NetMemberAt(Point point);
    // The top-most object hit by the point (HitTest) that accept takes, or null.
    CKDrawObject* ObjectAt(Point point, const std::function<bool(CKDrawObject*)>& accept = {});
    // The objects whose bounds with extras meet the closed rectangle (the area of a band or of a
    // paint), in drawing order; every object when the rectangle holds them all.
    DrawObjectList ObjectsMeeting(double left, double top, double right, double bottom);
    // Whether the closed rectangle holds the bounds with extras of every object.
    bool CoversAllObjects(double left, double top, double right, double bottom);
    // The objects were changed outside the history (a preview): their bounds are read again.
    void NoteChanged(const DrawObjectList& objects);
    // The index behind the queries above, brought up to date.
    const CKSpatialIndex& SpatialIndex();
    // Whether the arc may attach the given end (handle) to the member.
    bool CanConnect(CKConnector* arc, CKNetMember* member, int handle);
    // Where the object lies in the drawing order; end() of m_objects when it is not in the net.
    std::list<CKDrawObject*>::iterator PositionOf(CKDrawObject* object);
    bool Contains(CKDrawObject* object) const { return m_objectPositions.count(object) != 0; }
    // Objects taken out of the net and kept alive until clearing (DeleteObjects, undone
    // additions), and the entries of the table from object to list position; both for checks
    // of the store's bookkeeping.
    bool IsRemoved(CKDrawObject* object) const { return m_removedObjects.count(object) != 0; }
    size_t RemovedCount() const { return m_removedObjects.size(); }
    size_t PositionCount() const { return m_objectPositions.size(); }

    // Undo history. Every change by the user is recorded between BeginEdit and EndEdit: the
    // document keeps the state of each object before it is first touched (TouchObjects, or
    // implicitly for objects deleted), the objects added and deleted, and its own settings and
    // counters. EndEdit pushes one step when anything changed. Edits nest: only the outermost
    // EndEdit closes the step. The owner names who opened it (a view), so that a view that goes
    // away in the middle of a gesture can close what it opened (CloseEditsOf).
    void BeginEdit(const QString& name, const DrawObjectList& objects = {}, const void* owner = nullptr);
    void TouchObjects(const DrawObjectList& objects);
    // The objects are about to move within the drawing order (arranging).
    void NoteReorder(const DrawObjectList& objects);
    // Moves the objects within the drawing order, recorded in the open edit, and redraws them.
    enum class Order { ToFront, Forward, Backward, ToBack };
    void Reorder(const DrawObjectList& objects, Order order);
    // Renames the open step (a gesture knows what it did only when it ends).
    void SetEditName(const QString& name);
    // True when a step was pushed.
    bool EndEdit();
    void CloseEditsOf(const void* owner);
    bool IsEditOpen() const { return m_openEdit != nullptr; }
    // Undo and redo the history; false when there is nothing to do, the token game is on or an
    // edit is open.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    QUndoStack* GetUndoStack() const { return m_undoStack.get(); }
    // The texts for the undo and redo buttons: "Undo Move", or plain "Undo" with nothing to undo.
    QString UndoText() const;
    QString RedoText() const;
    // The number of steps the history keeps; applies to documents created afterwards and to
    // this one's history when it is next cleared (loading, new).
    static void SetDefaultHistoryLimit(int steps);
    static int DefaultHistoryLimit();
    static constexpr int HistoryLimitDefault = 1000;
    // Grows with every step done, undone or redone and every change outside the history, so that
    // a copy taken at one count is known to be current while the count stays.
    uint64_t ChangeCount() const { return m_changeCount; }

    // Settings: the sheet, grid, labels and paper, and the counters that hand out identifiers
    // and default names. SetSettings takes them as they are: no redraw, no step of the history.
    const CKDocumentSettings& Settings() const { return m_settings; }
    void SetSettings(const CKDocumentSettings& settings) { m_settings = settings; }
    void SnapToGrid(Point& point) const;
    void PushSettings();
    // The next default names "P%d", "T%d" and "A%d"; each call uses up a number.
    QString NewPlaceName();
    QString NewTransitionName();
    QString NewArcName();
    // The cascade of repeated pastes: the clipboard content pasted last and how often.
    const QUuid& PasteSource() const { return m_pasteSource; }
    int PasteCount() const { return m_pasteCount; }
    void SetPasteCascade(const QUuid& source, int count)
    {
        m_pasteSource = source;
        m_pasteCount = count;
    }
    // Whether the document came from the old file format; saving asks before converting it.
    bool IsOldFormat() const { return m_oldFormat; }
    void SetOldFormat(bool oldFormat) { m_oldFormat = oldFormat; }
    // The names an old-format file gave its members, until RelinkObjects applies them.
    const std::unordered_map<int, QString>& OldNames() const { return m_oldNames; }

    // The token game of this net.
    CKSimulation& Simulation() { return m_simulation; }
    const CKSimulation& Simulation() const { return m_simulation; }

    // Commands by numeric id; false for ids the document does not handle. The setting commands
    // (grid spacing, sheet size, paper colour, speed, limits) take the value their control sent;
    // without one (type None) they change nothing.
    bool OnCommand(int id, const CKPropertyValue& value = CKPropertyValue());
    CommandState GetCommandState(int id) const;

    // Editor-event listeners (the select tools of the views).
    void AddEditorListener(CKEditorEvent* listener);
    void RemoveEditorListener(CKEditorEvent* listener);
    void SetOutputTab(CKOutputTab* tab) { m_outputTab = tab; }

    // The file the net was imported from (a PNML file), for telling where an unsaved net came
    // from; empty for a net that was opened or made here.
    const QString& ImportedFrom() const { return m_importedFrom; }
    void SetImportedFrom(const QString& path) { m_importedFrom = path; }

    // CKSimulationHost.
    const std::list<CKDrawObject*>& GetObjectList() const override { return m_objects; }
    const std::vector<CKEditorEvent*>& GetEditorListeners() const override { return m_editorEvents; }
    CKOutputTab* GetOutputTab() const override { return m_outputTab; }
    void UpdateViews(int hint, CObject* object) override;

    // Framework overrides.
    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnSaveDocument(const QString& path) override;
    void SetTitle(const QString& title) override;
    // False marks the history clean (saving, loading); true records a change made outside it.
    void SetModifiedFlag(bool modified = true) override;
    void Serialize(CArchive& ar) override;

private:
    friend class CKEditStep;

    CKDocumentSettings m_settings;
    bool m_oldFormat = false;
    std::unordered_map<CKDrawObject*, std::unique_ptr<CKDrawObject>> m_removedObjects;
    std::list<CKDrawObject*> m_objects; // owning; deleted by DeleteContents
    std::unordered_map<CKDrawObject*, std::list<CKDrawObject*>::iterator> m_objectPositions;
    QUuid m_pasteSource;
    int m_pasteCount = 0;
    std::unordered_map<int, QString> m_oldNames;
    CKSimulation m_simulation;
    std::vector<CKEditorEvent*> m_editorEvents;
    CKOutputTab* m_outputTab = nullptr;
    QString m_importedFrom;

    void Append(CKDrawObject* object);
    // Takes an object's arcs off it (a member) or its ends off their members (an arc), keeping the
    // identifiers.
    void Detach(CKDrawObject* object);
    // The history's own operations on the net, which keep identifiers and report nothing.
    std::vector<int64_t> IndicesOf(const DrawObjectList& objects) const;
    void TakeOut(const DrawObjectList& objects, bool detach);
    void PutBack(const std::vector<std::pair<int64_t, CKDrawObject*>>& placesAscending);
    void FreeRemoved(CKDrawObject* object);
    void HistoryChanging();
    void HistoryChanged(bool sheetChanged, bool settingsChanged);
    void ResetHistory();
    // Runs one of the document's own setting commands as a step of its own.
    bool SettingCommand(int id, const QString& name, const CKPropertyValue& value);
    void ClearObjects();
    void StoreDocument(CArchive& ar);
    void LoadDocument(CArchive& ar);
    void ReadObjectList(CArchive& ar, uint32_t count);
    void ReadLegacyTrailer(CArchive& ar);
    void StoreSettings(CArchive& ar);
    void LoadSettings(CArchive& ar);
    void Renumber();
    // Takes the value into the field, clamped, and shows the clamped value on the ribbon.
    void SetBoundedSetting(CKPropertyValue value, int CKDocumentSettings::*field, int lower, int upper, int hint);

    // Where the objects lie; told of every object that enters, leaves or changes.
    CKSpatialIndex m_spatialIndex;
    std::unique_ptr<QUndoStack> m_undoStack;
    std::unique_ptr<CKEditStep> m_openEdit;
    int m_editDepth = 0;
    const void* m_editOwner = nullptr;
    // A change made outside the history (loading conversions) keeps the document modified
    // whatever the history's clean state.
    bool m_changedOutsideHistory = false;
    uint64_t m_changeCount = 0;
    // Set while a step is undone or redone; announced when Undo or Redo told the views before.
    bool m_applyingHistory = false;
    bool m_historyAnnounced = false;
};
