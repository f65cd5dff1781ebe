// The selection of one net view and every gesture that works on it: click and rubber-band
// selection, moving one or several objects, dragging one handle (re-attaching arc ends), resizing
// a multi-selection by its frame, applying a property to the selection and deleting it.
//
// The document tells it through the editor-event interface when a simulation starts, so that
// editing ends with the selection cleared.
#pragma once

#include "model/CKPropertyValue.h"
#include "model/CKDrawObject.h"
#include "simulation/CKEditorEvent.h"
#include "view/CTracker.h"

#include <vector>

class CInplaceEdit;
class CKConnector;

using DrawObjectList = std::vector<CKDrawObject*>;

class CSelectTool : public CTracker, public CKEditorEvent {
public:
    explicit CSelectTool(CTessellorView* view);
    ~CSelectTool() override;

    // Adds this tool to the document's editor-event listeners; it leaves them when destroyed or
    // when registered with another document.
    void Register(CTessellorDoc* document);
    // Leaves the listeners of the registered document (for a document that goes away first).
    void Unregister();

    void SetInplaceEdit(CInplaceEdit* edit) { m_inplaceEdit = edit; }
    CInplaceEdit* GetInplaceEdit() const { return m_inplaceEdit; }

    // A left-button press at a point in client pixels.
    void OnLButtonDown(int keyFlags, QPoint clientPoint);
    void DrawFeedback(QPainter& g);

    void ClearSelection(bool redraw);
    bool Select(CKDrawObject* object);
    bool SelectList(const DrawObjectList& objects);
    bool ApplyProperty(const CKPropertyValue& value);
    void DeleteSelection();
    void SelectionChanged();
    void UpdatePositionFields();

    // Drops the selection and the band candidates without redrawing (the contents are replaced);
    // a gesture in progress is abandoned.
    void ForgetObjects();
    // Takes objects the document no longer holds out of the selection (another view deleted
    // them); a gesture in progress is abandoned. True when the selection changed.
    bool DropRemovedObjects();
    // Recomputes the multi-selection frame from the objects' bounds (their values changed) and
    // repaints the old and the new frame.
    void RecomputeFrame();

    // The top-most object a click at this logical point selects (labels only while shown), or null.
    CKDrawObject* ObjectAt(Point point) const;

    const DrawObjectList& GetSelection() const { return m_selection; }
    const DrawObjectList& GetCandidates() const { return m_candidates; }

    void AbandonGesture() override;
    void OnUpdate(QPainter* dc, int flags) override;
    void OnEditorEvent(int code) override;

private:
    void ChooseMode(Point point);
    // The name of the undo step of the gesture chosen.
    QString GestureName() const;
    int OnEndTrack(int result) override;
    // What a gesture leaves when it ends (or never started), then its step is closed.
    void FinishGesture(int result);
    void FinishMove();
    void FinishClickOrBand(int result);
    void ClickSelect(Point point);
    void BandSelect(const Rect& band);
    // The objects whose bounds with extras meet the area, in drawing order.
    DrawObjectList ObjectsNear(const RECT& area);
    bool IsSelectable(CKDrawObject* object) const;
    bool IsArcEndHandle(CKDrawObject* object, int handle) const;
    void DragArcEnd(CKConnector* arc);
    void UpdateBand();
    void UpdateFrame(int flags);
    void UpdateMoveOne(int flags);
    void UpdateHandle(int flags);
    Rect SelectionBounds(bool withExtras) const;
    Rect AffectedBounds() const;
    void InvalidateLogicalRect(const Rect& rect) const;
    void ClearPreview() const;
    // Shows an arc's weight label when the property just applied gave it a weight above 1.
    static void ShowWeightLabel(CKDrawObject* object, int propertyId);
    // Hides the ribbon's contextual categories and shows those the selected objects call for.
    void ShowContextCategories() const;
    // The frame from the selection's bounds, shown for two or more objects of some extent.
    void SetFrameFromSelection();

    // Every change of the selection goes through this class: a change while a gesture runs
    // abandons the gesture, which works on the selected objects.
    DrawObjectList m_selection;
    DrawObjectList m_candidates;
    std::vector<Rect> m_savedBounds;
    std::vector<PointList> m_savedPoints;
    CInplaceEdit* m_inplaceEdit = nullptr;
    CTessellorDoc* m_registeredDocument = nullptr;
    bool m_pointInserted = false;
    // The press point unsnapped, and the bounds the moved objects had at the press.
    Point m_pressPoint;
    Rect m_boundsAtPress;
};
