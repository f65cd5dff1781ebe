// The window in which one document's net is shown and edited.
//
// Paints the sheet, the grid, every drawable object and the editing feedback; routes mouse
// presses to the current editing tool; owns the tools and the in-place text editor; handles the
// editing commands by their numeric ids, each with its update rule; and prints. Several views
// may show one document, each with its own zoom, tool and selection.
#pragma once

#include "document/DocumentIds.h"
#include "model/CKPropertyValue.h"
#include "platform/CView.h"
#include "platform/CommandState.h"
#include "view/CZoomView.h"
#include "view/ViewIds.h"

#include <QCursor>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class CKArrangeTool;
class CKClipboardTool;
class CKSheetCache;
class CInplaceEdit;
class CNetObjectTool;
class CObject;
class CSelectTool;
class CShapeTool;
class CTracker;
class CKDrawObject;
class CKNetMember;
class CKTransition;
class QKeyEvent;
class QMouseEvent;
class CTessellorDoc;
class QAction;
class QMenu;
class QPainter;
class QPrinter;

class CTessellorView : public CZoomView, public CView {
    Q_OBJECT
public:
    // The command and property ids (view/ViewIds.h), reachable as CTessellorView::ID_...
    using enum ViewIds::Command;
    // Update hints of the document (DocumentIds.h), also reachable under the view's name.
    using enum UpdateHint;

    // Registers with the document; the view is removed from it again when destroyed.
    explicit CTessellorView(CTessellorDoc* document, QWidget* parent = nullptr);
    ~CTessellorView() override;

    CTessellorDoc* GetDocument() const { return m_document; }

    // The framework hooks.
    void OnInitialUpdate();
    void OnUpdate(CView* sender, int hint, CObject* object) override;

    // Converts a logical rectangle to client pixels and invalidates it; nothing for an empty one.
    void InvalidateLogicalRect(const Rect& rect);

    int GetCurrentTool() const { return m_currentTool; }
    void SetCurrentTool(int id);
    Point GetMousePosition() const { return m_mousePosition; }
    bool IsSimulationOn() const;

    CSelectTool* GetSelectTool() const { return m_selectTool.get(); }
    CShapeTool* GetShapeTool() const { return m_shapeTool.get(); }
    CNetObjectTool* GetNetObjectTool() const { return m_netObjectTool.get(); }
    CKClipboardTool* GetClipboardTool() const { return m_clipboardTool.get(); }
    CKArrangeTool* GetArrangeTool() const { return m_arrangeTool.get(); }
    CInplaceEdit* GetInplaceEdit() const { return m_inplaceEdit.get(); }

    // Commands by numeric id (the zoom commands included); false for ids the view does not know.
    // A property value command carries the value its control sent (type None when the control
    // had none, which changes nothing); the other commands take no value.
    bool OnCommand(int id) override;
    bool OnCommand(int id, const CKPropertyValue& value);
    CommandState GetCommandState(int id) const override;

    // Live preview of ribbon galleries and colour buttons on the selection.
    bool BeginPreview(int id);
    void ShowPreview(const CKPropertyValue& value);
    void EndPreview();
    // Forgets the values saved by BeginPreview (the selection or its values changed for good).
    void ClearPreviewStore() { m_previewStore.clear(); }

    // The token game on the sheet: the transition under a logical point (top-most first), whether
    // a click fires it now, the hint that says why it can or cannot fire, and firing it by a click.
    CKTransition* TransitionAt(Point point) const;
    bool CanFireNow(const CKTransition& transition) const;
    QString FireHint(const CKTransition& transition) const;
    bool FireTransitionAt(Point point);

    // Marks objects for the eye (a marking from the analysis shown on the net, the transition a
    // replay fired) and scrolls them into view; the marks go with the next press in the view.
    void ShowHighlight(const std::vector<CKDrawObject*>& objects);
    const std::vector<CKDrawObject*>& GetHighlight() const { return m_highlight; }
    static constexpr int HighlightMargin = 6;

    // Selects a place, transition or arc, brings it into view, takes the keyboard focus and
    // tells screen readers (the keyboard walk through the net ends here).
    void FocusNode(CKDrawObject* object);

    // Creation from the keyboard. The keyboard position (logical units) is where Insert puts a
    // place or transition; the arrow keys move it by a grid step while nothing is selected. It
    // starts in the middle of the window and is drawn as a small cross while a place or
    // transition tool is chosen. With the arc tool the first Insert takes the focused node as
    // the source, the arrow keys walk to the target and Insert or Enter connects them; Esc
    // gives up. Each creation is one undo step and is announced to screen readers.
    Point GetKeyboardPosition() const;
    void SetKeyboardPosition(Point point);
    void OnInsertAtCaret();
    CKNetMember* GetPendingArcSource() const { return m_arcSource; }
    static constexpr int CaretSize = 7; // half the cross, in client pixels

    // Whether the token game is painted from a kept picture of the net (on by default; off
    // paints everything at every frame, for comparison).
    void SetPaintCacheEnabled(bool enabled);
    const CKSheetCache* GetPaintCache() const { return m_paintCache.get(); }

    // The cursor for the current mouse position, selection and tool.
    QCursor GetCursor() const;

    // Prints the sheet on one page, fitted whole.
    void PrintSheet(QPrinter* printer);

protected:
    // Every repaint request of the view ends here; a null area means the whole client area.
    virtual void InvalidateClientArea(const QRect& area);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A crowded window's plain lines are cut to the window, so its moved picture would not match
    // a fresh one: it is painted whole instead.
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    Rect ContentBounds() const override;

private:
    // The gesture of one of this view's tools that is running, if any. It is fed the view's
    // mouse and key events until it ends.
    CTracker* RunningGesture() const;
    // Arrow keys walk from node to node, Enter fires (token game) or goes to the properties,
    // Shift+F10 opens the context menu; true when the key was one of them.
    bool OnNavigationKey(QKeyEvent* event);
    // The keys of creation from the keyboard; true when the key was one of them.
    bool OnCreationKey(QKeyEvent* event);
    bool IsMemberTool() const { return m_currentTool == ID_TOOL_POSITION || m_currentTool == ID_TOOL_TRANSITION; }
    void MoveKeyboardPosition(int dx, int dy);
    void FinishKeyboardArc();
    void CancelKeyboardArc();
    void Announce(CKDrawObject* created, const QString& message);
    void DrawCaret(QPainter& g) const;
    Rect CaretArea(Point at) const;
    CKDrawObject* NextNode(int direction) const;
    QAction* AddMenuCommand(QMenu& menu, int id, const QString& text);
    void FillContextMenu(QMenu& menu, CKTransition* fireable);
    // Brings the selection's Format category forward with the keyboard in its first field.
    void FocusProperties();
    void DrawHighlight(QPainter& g) const;
    void ClearHighlight();
    void OnCancel();
    void OnSelectAll();
    void OnDelete();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnPropertyValue(const CKPropertyValue& value);
    void OnPropertyToggle(int id);
    CommandState PropertyState(int id, bool toggle) const;
    bool ClipboardHasNet() const;
    bool HasSelection() const;
    void UpdateCursor();

    CTessellorDoc* m_document;
    int m_currentTool = ID_TOOL_SELECT;
    Point m_mousePosition;
    std::unique_ptr<CInplaceEdit> m_inplaceEdit;
    std::unique_ptr<CSelectTool> m_selectTool;
    std::unique_ptr<CShapeTool> m_shapeTool;
    std::unique_ptr<CNetObjectTool> m_netObjectTool;
    std::unique_ptr<CKClipboardTool> m_clipboardTool;
    std::unique_ptr<CKArrangeTool> m_arrangeTool;
    // One entry per selected object: its values before a ribbon preview began.
    std::vector<PropertyList> m_previewStore;
    std::vector<CKDrawObject*> m_highlight;
    // A double click that came while the press before it ran a gesture: it edits once that
    // gesture has ended with the release.
    std::unique_ptr<QMouseEvent> m_pendingDoubleClick;
    std::unique_ptr<CKSheetCache> m_paintCache;
    bool m_paintedCrowded = false; // the last paint drew the arcs as plain lines
    // The keyboard position once it was placed or moved; until then the middle of the window.
    std::optional<Point> m_caret;
    // The source of an arc being made from the keyboard.
    CKNetMember* m_arcSource = nullptr;
};
