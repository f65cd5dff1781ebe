// The window of one document inside the main frame's tabs. Its client area splits dynamically
// into at most 2 x 2 panes, each a view of the same document with its own zoom, tool and
// selection. Panes are at least 50 x 50 pixels; dragging a split bar to the edge removes the
// row or column it closes.
//
// The window also listens to its document: when objects leave the net through one pane, the
// other panes drop them from their selections, so no pane keeps editing what is gone.
#pragma once

#include "platform/CView.h"

#include <QWidget>

#include <vector>

class CTessellorDoc;
class CTessellorView;
class QSplitter;

class CChildFrame : public QWidget, public CView {
    Q_OBJECT
public:
    static constexpr int MaxRows = 2;
    static constexpr int MaxColumns = 2;
    static constexpr int MinPaneSize = 50;

    CChildFrame(CTessellorDoc* document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CTessellorDoc* GetDocument() const { return m_document; }
    // The pane that last had the focus.
    CTessellorView* GetActiveView() const { return m_activeView; }
    void SetActiveView(CTessellorView* view);
    // Every pane, row by row.
    std::vector<CTessellorView*> GetViews() const;
    int GetRowCount() const { return int(m_panes.size()); }
    int GetColumnCount() const { return m_columns; }

    // Splits into rows x columns panes (each 1 or 2); new panes start with the zoom and scroll
    // position of the active one, removed panes go with their selection.
    void SetSplit(int rows, int columns);
    // F6 and Shift+F6: the focus moves to the next or previous pane, row by row, round.
    void ActivateNextPane(bool previous);

    // CView: the document changed.
    void OnUpdate(CView* sender, int hint, CObject* object) override;

Q_SIGNALS:
    void activeViewChanged(CTessellorView* view);

protected:
    // A pane that gets the focus becomes the active one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CTessellorView* CreatePane(CTessellorView* model);
    QSplitter* CreateRow();
    void RemovePanes(int rows, int columns);
    void OnColumnsMoved(QSplitter* row);
    void OnRowsMoved();

    CTessellorDoc* m_document;
    QSplitter* m_rows;
    std::vector<QSplitter*> m_rowSplitters;
    std::vector<std::vector<CTessellorView*>> m_panes; // [row][column]
    int m_columns = 1;
    CTessellorView* m_activeView = nullptr;
};
