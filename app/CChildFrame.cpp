/*
 * Arranges the views of one document in nested splitters: m_rows stacks the rows, and each
 * splitter in m_rowSplitters holds the panes of the m_panes row with the same index. Those two
 * lists and m_columns have to change together, so that every row has m_columns panes when a method
 * returns. SetSplit and drags that close a row or column end in RemovePanes, which drops from the
 * back of the lists. After construction, a new active view is set through SetActiveView.
 */
#include "app/CChildFrame.h"

#include "document/CTessellorDoc.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

// The document must not be null and must outlive the window, as the destructor still calls it. The
// window registers only once its first pane stands, so an update finds a complete grid.
CChildFrame::CChildFrame(CTessellorDoc* document, QWidget* parent) : QWidget(parent), m_document(document)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, this);
    m_rows->setChildrenCollapsible(true);
    layout->addWidget(m_rows);
    connect(m_rows, &QSplitter::splitterMoved, this, [this] { OnRowsMoved(); });

    QSplitter* row = CreateRow();
    CTessellorView* view = CreatePane(nullptr);
    row->addWidget(view);
    m_panes.push_back({view});
    m_activeView = view;
    setFocusProxy(view);
    m_document->AddView(this);
}

CChildFrame::~CChildFrame()
{
    m_document->RemoveView(this);
    // The views leave the document before anything else of the window goes.
    for (auto& row : m_panes)
        for (CTessellorView* view : row)
            delete view;
}

QSplitter* CChildFrame::CreateRow()
{
    auto* row = new QSplitter(Qt::Horizontal, m_rows);
    row->setChildrenCollapsible(true);
    m_rows->addWidget(row);
    m_rowSplitters.push_back(row);
    connect(row, &QSplitter::splitterMoved, this, [this, row] { OnColumnsMoved(row); });
    return row;
}

// The new view is in no splitter or list yet: the caller adds it to a row splitter, which becomes
// its parent, and to m_panes, through which GetViews and the destructor reach it.
CTessellorView* CChildFrame::CreatePane(CTessellorView* model)
{
    auto* view = new CTessellorView(m_document);
    view->setMinimumSize(MinPaneSize, MinPaneSize);
    view->OnInitialUpdate();
    if (model) {
        view->SetZoomPercent(model->GetZoomPercent());
        // A scroll bar clamps a value to its current range, so the zoom is set first in case it
        // changes that range.
        view->horizontalScrollBar()->setValue(model->horizontalScrollBar()->value());
        view->verticalScrollBar()->setValue(model->verticalScrollBar()->value());
    }
    view->installEventFilter(this);
    return view;
}

std::vector<CTessellorView*> CChildFrame::GetViews() const
{
    std::vector<CTessellorView*> views;
    for (const auto& row : m_panes)
        views.insert(views.end(), row.begin(), row.end());
    return views;
}

// Ignores null and views that are not in m_panes. Only the focus proxy changes here; moving the
// keyboard focus is left to the caller.
void CChildFrame::SetActiveView(CTessellorView* view)
{
    if (view == m_activeView)
        return;
    const std::vector<CTessellorView*> views = GetViews();
    if (std::find(views.begin(), views.end(), view) == views.end())
        return;
    m_activeView = view;
    setFocusProxy(view);
    Q_EMIT activeViewChanged(view);
}

// Grows before it shrinks, so the active view can still serve as the model even if it is then
// removed. Going from 2 x 1 to 1 x 2 first adds a column to both rows, making 2 x 2, and then
// drops the lower row. Values out of range are clamped: 0 becomes 1 and 5 becomes 2.
void CChildFrame::SetSplit(int rows, int columns)
{
    rows = std::clamp(rows, 1, MaxRows);
    columns = std::clamp(columns, 1, MaxColumns);
    CTessellorView* model = m_activeView;
    if (columns > m_columns) {
        for (size_t r = 0; r < m_panes.size(); ++r) {
            CTessellorView* view = CreatePane(model);
            m_rowSplitters[r]->addWidget(view);
            m_panes[r].push_back(view);
        }
        m_columns = columns;
    }
    while (int(m_panes.size()) < rows) {
        QSplitter* row = CreateRow();
        std::vector<CTessellorView*> panes;
        for (int c = 0; c < m_columns; ++c) {
            CTessellorView* view = CreatePane(model);
            row->addWidget(view);
            panes.push_back(view);
        }
        m_panes.push_back(panes);
        // The columns of the new row line up with those above.
        row->setSizes(m_rowSplitters.front()->sizes());
    }
    RemovePanes(rows, columns);
    // A new split divides the space evenly.
    const auto halves = [](QSplitter* splitter) {
        const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
        QList<int> sizes;
        for (int i = 0; i < splitter->count(); ++i)
            sizes.push_back(std::max(total / splitter->count(), MinPaneSize));
        splitter->setSizes(sizes);
    };
    halves(m_rows);
    for (QSplitter* row : m_rowSplitters)
        halves(row);
}

// Expects at least 1 for both counts, because the first pane of the first row takes over when the
// active one goes.
void CChildFrame::RemovePanes(int rows, int columns)
{
    std::vector<CTessellorView*> doomed;
    while (int(m_panes.size()) > rows) {
        doomed.insert(doomed.end(), m_panes.back().begin(), m_panes.back().end());
        m_panes.pop_back();
        // Deleting the row at once would take its panes with it, and the loop below would delete
        // them a second time. Hidden, it takes no space until the event loop deletes it.
        m_rowSplitters.back()->deleteLater();
        m_rowSplitters.back()->hide();
        m_rowSplitters.pop_back();
    }
    if (m_columns > columns) {
        for (auto& row : m_panes) {
            while (int(row.size()) > columns) {
                doomed.push_back(row.back());
                row.pop_back();
            }
        }
        m_columns = columns;
    }
    if (doomed.empty())
        return;
    const bool activeGoes = std::find(doomed.begin(), doomed.end(), m_activeView) != doomed.end();
    const bool hadFocus = activeGoes && m_activeView->hasFocus();
    for (CTessellorView* view : doomed)
        delete view;
    if (activeGoes) {
        // The old pointer dangles by now, so it is cleared before SetActiveView compares against
        // it.
        m_activeView = nullptr;
        SetActiveView(m_panes.front().front());
        if (hadFocus)
            m_activeView->setFocus(Qt::OtherFocusReason);
    }
}

void CChildFrame::OnRowsMoved()
{
    const QList<int> sizes = m_rows->sizes();
    if (sizes.size() < 2)
        return;
    // A row dragged shut goes; the other one stays.
    if (sizes[1] == 0) {
        RemovePanes(1, m_columns);
    } else if (sizes[0] == 0) {
        // Keep the lower row: swap it to the top before dropping the last one.
        std::swap(m_panes[0], m_panes[1]);
        QSplitter* upper = m_rowSplitters[0];
        std::swap(m_rowSplitters[0], m_rowSplitters[1]);
        // insertWidget moves a widget the splitter already holds, so the order on screen follows
        // the swapped lists.
        m_rows->insertWidget(0, m_rowSplitters[0]);
        m_rows->insertWidget(1, upper);
        RemovePanes(1, m_columns);
    }
}

void CChildFrame::OnColumnsMoved(QSplitter* row)
{
    const QList<int> sizes = row->sizes();
    if (sizes.size() < 2)
        return;
    if (sizes[1] == 0 || sizes[0] == 0) {
        if (sizes[0] == 0) {
            // Every row is swapped, not just the dragged one, because RemovePanes takes the last
            // pane of each.
            for (size_t r = 0; r < m_panes.size(); ++r) {
                std::swap(m_panes[r][0], m_panes[r][1]);
                m_rowSplitters[r]->insertWidget(0, m_panes[r][0]);
            }
        }
        RemovePanes(int(m_panes.size()), 1);
        return;
    }
    // Columns are shared by all rows, as in a grid.
    for (QSplitter* other : m_rowSplitters) {
        if (other == row)
            continue;
        const QSignalBlocker block(other);
        other->setSizes(sizes);
    }
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* view = qobject_cast<CTessellorView*>(watched))
            SetActiveView(view);
    return QWidget::eventFilter(watched, event);
}

void CChildFrame::ActivateNextPane(bool previous)
{
    const std::vector<CTessellorView*> views = GetViews();
    if (views.empty())
        return;
    auto it = std::find(views.begin(), views.end(), m_activeView);
    const int count = int(views.size());
    int index = it == views.end() ? 0 : int(it - views.begin());
    // Adding count - 1 steps back without a negative remainder: with 4 panes, index 0 goes to 3 %
    // 4 = 3, and forward from 3 goes to 4 % 4 = 0.
    index = (index + (previous ? count - 1 : 1)) % count;
    SetActiveView(views[size_t(index)]);
    views[size_t(index)]->setFocus(Qt::TabFocusReason);
}

void CChildFrame::OnUpdate(CView* /*sender*/, int hint, CObject* /*object*/)
{
    if (hint != CTessellorDoc::HintRedrawObject && hint != CTessellorDoc::HintRedrawAll)
        return;
    for (CTessellorView* view : GetViews()) {
        CSelectTool* tool = view->GetSelectTool();
        DrawObjectList kept = tool->GetSelection();
        std::erase_if(kept, [this](CKDrawObject* object) { return !m_document->Contains(object); });
        // Panes were only erased from the copy, so an equal size means nothing was lost and the
        // tool's selection is left alone.
        if (kept.size() != tool->GetSelection().size())
            tool->SelectList(kept);
    }
}
