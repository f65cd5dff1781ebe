#include "app/CViewWindow.h"

#include "document/CTessellorDoc.h"
#include "view/CTessellorView.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

CViewWindow::CViewWindow(std::unique_ptr<CTessellorDoc> document, QWidget* parent)
    : QMainWindow(parent), m_document(std::move(document))
{
    m_view = new CTessellorView(m_document.get(), this);
    setCentralWidget(m_view);

    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct { const char* text; int id; } toolButtons[] = {
        {"Select", CTessellorView::ID_TOOL_SELECT},       {"Position", CTessellorView::ID_TOOL_POSITION},
        {"Transition", CTessellorView::ID_TOOL_TRANSITION}, {"Arc", CTessellorView::ID_TOOL_ARC},
        {"Rectangle", CTessellorView::ID_TOOL_RECTANGLE}, {"Ellipse", CTessellorView::ID_TOOL_ELLIPSE},
        {"Line", CTessellorView::ID_TOOL_LINE},           {"Polygon", CTessellorView::ID_TOOL_POLYGON},
        {"Text", CTessellorView::ID_TOOL_TEXT},
    };
    for (const auto& button : toolButtons)
        tools->addAction(AddCommand(QString::fromLatin1(button.text), button.id, true));
    tools->addSeparator();
    tools->addAction(AddCommand(QStringLiteral("Zoom in"), CZoomView::ID_VIEW_ZOOMIN, true));
    tools->addAction(AddCommand(QStringLiteral("Zoom out"), CZoomView::ID_VIEW_ZOOMOUT, true));
    tools->addAction(AddCommand(QStringLiteral("Zoom off"), CZoomView::ID_VIEW_ZOOMOFF, false));
    tools->addAction(AddCommand(QStringLiteral("Fit to window"), CZoomView::ID_VIEW_ZOOMTOFIT, false));

    // Commands reached by their shortcuts only (the view handles Esc and Delete as keys).
    addAction(AddCommand(QStringLiteral("Select All"), CTessellorView::ID_EDIT_SELECT_ALL, false, QKeySequence::SelectAll));
    addAction(AddCommand(QStringLiteral("Copy"), CTessellorView::ID_EDIT_COPY, false, QKeySequence::Copy));
    addAction(AddCommand(QStringLiteral("Cut"), CTessellorView::ID_EDIT_CUT, false, QKeySequence::Cut));
    addAction(AddCommand(QStringLiteral("Paste"), CTessellorView::ID_EDIT_PASTE, false, QKeySequence::Paste));
    addAction(AddCommand(QStringLiteral("Print"), CTessellorView::ID_FILE_PRINT, false, QKeySequence::Print));

    m_zoomLabel = new QLabel(this);
    statusBar()->addPermanentWidget(m_zoomLabel);

    m_view->OnInitialUpdate();
    UpdateTitle();
    UpdateCommandStates();
    // Update rules are evaluated a few times a second, as the framework does when idle.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CViewWindow::UpdateCommandStates);
    timer->start(200);
    resize(1100, 800);
}

CViewWindow::~CViewWindow()
{
    // The view goes before the document it shows.
    delete m_view;
    m_view = nullptr;
}

QAction* CViewWindow::AddCommand(const QString& text, int id, bool checkable, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setCheckable(checkable);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, id] {
        m_view->OnCommand(id);
        UpdateCommandStates();
    });
    m_commands.push_back(action);
    return action;
}

void CViewWindow::UpdateCommandStates()
{
    if (!m_view)
        return;
    for (QAction* action : m_commands) {
        const CommandState state = m_view->GetCommandState(action->data().toInt());
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked || state.radio);
    }
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(m_view->GetZoomPercent()));
}

void CViewWindow::UpdateTitle()
{
    setWindowTitle(QStringLiteral("%1 - Tessellor").arg(m_document->GetTitle()));
}
