/*
 * Runs the main window, where menus, ribbon and shortcuts meet the open documents. A command goes
 * from a QAction or the ribbon to OnCommand, which carries it out here or hands it to the document
 * manager, the print controller, the active view or the active document. CommandStateOf tells
 * whether a command is available or checked, and UpdateCommandStates spreads that to actions,
 * ribbon, tabs and title, after commands and on a timer. The docked panes follow the active tab
 * through OnActiveChildChanged. LoadWorkspace has to run before the first show, because showEvent
 * sets default dock sizes unless a layout was restored.
 */
#include "app/CMainFrame.h"

#include "app/AppIds.h"
#include "app/CAnalysisPane.h"
#include "app/CHistoryPane.h"
#include "app/CKCommandTable.h"
#include "app/CStatisticsPane.h"
#include "app/CChildFrame.h"
#include "app/CKAppStrings.h"
#include "app/CKDocumentManager.h"
#include "app/CKMdiTabArea.h"
#include "app/CKMultiDocTemplate.h"
#include "app/CKPrintController.h"
#include "app/CKUserPrompts.h"
#include "app/COutputWnd.h"
#include "app/COutputWndTab.h"
#include "app/CTessellorApp.h"
#include "app/CWindowsDialog.h"
#include "app/ribbon/CKApplicationMenu.h"
#include "app/ribbon/CKCommandStrings.h"
#include "app/ribbon/CKRibbonBar.h"
#include "app/ribbon/CKRibbonBuilder.h"
#include "app/ribbon/CKRibbonColorButton.h"
#include "document/CTessellorDoc.h"
#include "model/CKRibbonValues.h"
#include "model/ModelIds.h"
#include "platform/MainWindowState.h"
#include "simulation/CKSimulation.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

const QString GeometryKey = QStringLiteral("Workspace/Geometry");
const QString StateKey = QStringLiteral("Workspace/State");
const QString TabGroupsKey = QStringLiteral("Workspace/TabGroups");
const QString RibbonMinimizedKey = QStringLiteral("Workspace/RibbonMinimized");
const QString QuickAccessKey = QStringLiteral("Workspace/QuickAccess");
// Stored with the dock layout by saveState and compared by restoreState, which refuses a layout
// saved under another number. Raising it makes older layouts be ignored.
constexpr int WorkspaceVersion = 1;
constexpr int OutputPaneHeight = 100;
constexpr int AnalysisPaneWidth = 320;
constexpr QSize DefaultFrameSize(1100, 800);
// A restored window smaller than this, or showing less of itself than this on a screen, cannot
// be used.
constexpr QSize SmallestFrameSize(200, 150);
// On a single screen starting at x = 0, a window 1100 wide at x = -1000 still shows 100 pixels and
// passes, while at x = -1050 it shows 50 and is turned down.
constexpr QSize SmallestVisiblePart(100, 50);

// Whether a window rectangle is one to show: of a sane size (at least the smallest, at most the
// default or the largest screen, which a maximized window fills) and with a part in some screen's
// available area large enough to take hold of it.
bool FitsAScreen(const QRect& frame)
{
    if (!frame.isValid() || frame.width() < SmallestFrameSize.width() || frame.height() < SmallestFrameSize.height())
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Width and height grow independently, so the limit can be larger than any one screen: with
    // screens of 1920x1080 and 1080x1920 it ends as 1920x1920.
    QSize room = DefaultFrameSize;
    for (const QScreen* screen : screens)
        room = room.expandedTo(screen->geometry().size());
    if (frame.width() > room.width() || frame.height() > room.height())
        return false;
    // The visible part is measured per screen and not added up, so two slivers on neighbouring
    // screens do not count as one usable part. Without a screen the answer is false.
    for (const QScreen* screen : screens) {
        const QRect visible = frame.intersected(screen->availableGeometry());
        if (visible.width() >= SmallestVisiblePart.width() && visible.height() >= SmallestVisiblePart.height())
            return true;
    }
    return false;
}

// The first window's size: the default, made smaller on a screen that cannot hold it (a small
// screen, or a large scale factor) so that every control stays reachable.
QSize FirstFrameSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Each dimension is limited on its own: an available area of 1024x900 gives a first size of
    // 1024x800. Without a primary screen the default stands.
    return screen ? DefaultFrameSize.boundedTo(screen->availableGeometry().size()) : DefaultFrameSize;
}

// The window and normal rectangles a saved geometry holds, as Qt lays it out (a magic number, a
// version, then the two rectangles); false for bytes of another layout.
bool SavedRectangles(const QByteArray& saved, QRect* frame, QRect* normal)
{
    // Qt writes a geometry in the stream format of Qt 4.0, whatever the running version, so the
    // same format has to be set for reading. The minor number is read to move the stream on to the
    // rectangles and is not tested. Data that ends early changes the stream's status, which makes
    // the result false; the two outputs mean something only when it is true.
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor >> *frame >> *normal;
    return stream.status() == QDataStream::Ok && magic == 0x1D9D0CB && major >= 1 && major <= 3;
}

} // namespace

// The document manager and the print controller both receive m_dialogs.get(), so m_dialogs must be
// declared before them in the class: members are initialized in the order of declaration, not in
// the order written here. The application must not be null, as its recent files are taken at once.
CMainFrame::CMainFrame(CTessellorApp* app, CKMultiDocTemplate* docTemplate, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_template(docTemplate), m_dialogs(std::make_unique<CKUserPrompts>(this)),
      m_documents(std::make_unique<CKDocumentManager>(docTemplate, &app->GetRecentFiles(), this, m_dialogs.get())),
      m_printing(std::make_unique<CKPrintController>(app, this, this, m_dialogs.get()))
{
    CKAppStrings::InitResources();
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/app/%1.svg").arg(AppId::IDR_MAINFRAME)));
    setWindowTitle(CKAppStrings::Get(AppId::IDS_APP_TITLE));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    m_tabArea = new CKMdiTabArea(this);
    setCentralWidget(m_tabArea);
    connect(m_tabArea, &CKMdiTabArea::activeChildChanged, this, &CMainFrame::OnActiveChildChanged);
    connect(m_tabArea, &CKMdiTabArea::closeRequested, this, [this](CChildFrame* child) { CloseChild(child); });
    connect(m_tabArea, &CKMdiTabArea::tabMenuRequested, this, &CMainFrame::ShowTabMenu);

    // The status panes and the docked panes are made before UpdateCommandStates first runs and
    // before a tab can become active, since both of those write to them.
    CreateStatusBar();
    m_outputPane = new COutputWnd(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    m_template->SetOutputPane(m_outputPane);

    // The analysis pane answers for the active document; it stays out of the way until asked for.
    m_analysisDock = new QDockWidget(tr("Analysis"), this);
    // saveState and restoreState recognize a dock by its object name. The name is built from the
    // command id, so changing that id makes a saved layout lose track of this pane. The same holds
    // for the history and statistics docks.
    m_analysisDock->setObjectName(QStringLiteral("pane%1").arg(AppId::ID_VIEW_ANALYSISWND));
    m_analysisDock->setAccessibleName(tr("Analysis"));
    m_analysisPane = new CAnalysisPane(m_analysisDock);
    m_analysisPane->setAccessibleName(tr("Analysis of the active net"));
    m_analysisDock->setWidget(m_analysisPane);
    addDockWidget(Qt::RightDockWidgetArea, m_analysisDock);
    m_analysisDock->hide();
    // The history of the token game follows the active document, like the analysis.
    m_historyDock = new QDockWidget(tr("History"), this);
    m_historyDock->setObjectName(QStringLiteral("pane%1").arg(AppId::ID_VIEW_HISTORYWND));
    m_historyDock->setAccessibleName(tr("History"));
    m_historyPane = new CHistoryPane(m_historyDock);
    m_historyPane->setAccessibleName(tr("History of the token game"));
    m_historyDock->setWidget(m_historyPane);
    addDockWidget(Qt::RightDockWidgetArea, m_historyDock);
    m_historyDock->hide();
    // The statistics of the active document's runs share the analysis pane's place.
    m_statisticsDock = new QDockWidget(tr("Statistics"), this);
    m_statisticsDock->setObjectName(QStringLiteral("pane%1").arg(AppId::ID_VIEW_STATISTICSWND));
    m_statisticsDock->setAccessibleName(tr("Statistics"));
    m_statisticsPane = new CStatisticsPane(m_statisticsDock);
    m_statisticsPane->setAccessibleName(tr("Statistics of the active net's runs"));
    m_statisticsDock->setWidget(m_statisticsPane);
    // Both docks share one area as tabs, which is why the commands that show them also call raise.
    tabifyDockWidget(m_analysisDock, m_statisticsDock);
    m_statisticsDock->hide();

    // The actions must exist before the ribbon is built, because its builder fetches them with
    // m_commands.at, which throws for an unknown id. The corner actions below are looked up the
    // same way.
    CreateCommands();
    CreateRibbon();
    m_tabArea->SetCornerActions({m_commands.at(AppId::ID_WINDOW_SPLIT_ROWS), m_commands.at(AppId::ID_WINDOW_SPLIT_COLUMNS),
                                 m_commands.at(AppId::ID_WINDOW_UNSPLIT)});

    MainWindowState::SetExists(true);
    // The frame registers itself and its ribbon as the instances that other code reaches without
    // knowing the window. The destructor takes these registrations back.
    CKSimulationNotifier::Install(this);
    CKRibbonValues::SetInstance(m_ribbon);
    CKConversionPrompt::SetInstance(this);

    // Update rules are evaluated a few times a second, as the framework does when idle.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    timer->start(200);
    resize(FirstFrameSize());
    // Sets the controls right at once instead of leaving them in their initial state until the
    // timer first fires after 200 ms.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // Windows first (their views leave the documents), then the documents with their output
    // tabs, while this frame still receives their notifications. The analysis lets go first.
    SetAnalysisDocument(nullptr);
    // GetChildFrames returns a vector of its own, so destroying windows does not disturb the loop
    // that walks it.
    for (CChildFrame* child : GetChildFrames())
        DestroyChild(child);
    m_template->RemoveAllDocuments();
    m_template->SetOutputPane(nullptr);
    // The registration is cleared only while it still names this frame, so an instance installed
    // by someone else in the meantime stays in place. The two checks that follow work alike.
    if (CKSimulationNotifier::Instance() == this)
        CKSimulationNotifier::Install(nullptr);
    if (CKRibbonValues::Instance() == m_ribbon)
        CKRibbonValues::SetInstance(nullptr);
    if (CKConversionPrompt::Instance() == this)
        CKConversionPrompt::SetInstance(nullptr);
    MainWindowState::SetExists(false);
}

// ---- Building ---------------------------------------------------------------------------------

QAction* CMainFrame::AddCommand(int id)
{
    // The action belongs to the frame and is entered in m_commands under its id. Menus merely
    // borrow it, so clearing or destroying a menu leaves it intact.
    auto* action = new QAction(CKCommandTable::Text(id), this);
    action->setData(id);
    action->setCheckable(CKCommandTable::IsCheckable(id));
    action->setShortcuts(CKCommandTable::Shortcuts(id));
    const QString prompt = CKCommandTable::ActionPrompt(id);
    if (!prompt.isEmpty()) {
        action->setStatusTip(prompt);
        action->setToolTip(prompt);
    }
    // triggered comes from a user's click or key and not from setChecked, so UpdateCommandStates
    // can set check marks without running the command again.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_commands[id] = action;
    addAction(action); // shortcuts work while the menus are closed
    return action;
}

// A row without a text gets no action, and m_commands.at throws for its id. An id fetched with at
// in this class therefore needs a text in the table, unless CreateRibbon enters it itself.
void CMainFrame::CreateCommands()
{
    // Every command with a text has an action: its keys, its menu entries.
    for (const CKCommandTable::Row& row : CKCommandTable::Rows())
        if (row.text)
            AddCommand(row.id);
}

void CMainFrame::CreateRibbon()
{
    using namespace AppId;
    // The recent documents of the application menu.
    for (int i = 0; i < RecentFileCount; ++i) {
        auto* action = new QAction(this);
        // The id encodes the position in the list: entry i carries ID_FILE_MRU_FIRST + i, and its
        // handler passes the plain index i on.
        action->setData(ID_FILE_MRU_FIRST + i);
        action->setStatusTip(CKCommandStrings::Prompt(ID_FILE_MRU_FIRST + i));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });
        // The action is kept twice: by id for lookups such as the ribbon builder's, and by
        // position in m_recentActions for UpdateRecentFileMenu. It has to be entered before the
        // builder runs.
        m_commands[ID_FILE_MRU_FIRST + i] = action;
        m_recentActions.push_back(action);
    }
    // The ribbon reports through two callbacks: a chosen command with its value goes to OnCommand,
    // and a list item under the pointer or the keyboard goes to the live preview.
    m_ribbon = new CKRibbonBar([this](int id, const CKPropertyValue& value) { OnCommand(id, value); },
                               [this](int index, QWidget* element) { OnHighlightRibbonListItem(index, element); }, this);
    CKRibbonBuilder builder(m_ribbon, [this](int id) { return m_commands.at(id); });
    builder.Build();
    m_switchMenu = builder.GetSwitchMenu();
    // The list of windows is made anew whenever the menu opens. QMenu::clear deletes the actions
    // the menu owns, the window entries, but not the shared command actions, which belong to the
    // frame.
    connect(m_switchMenu, &QMenu::aboutToShow, this, [this] {
        m_switchMenu->clear();
        FillWindowMenu(m_switchMenu);
    });
    CKApplicationMenu* applicationMenu = builder.GetApplicationMenu();
    connect(applicationMenu, &CKApplicationMenu::aboutToShow, this, &CMainFrame::UpdateRecentFileMenu);
    // The ribbon takes the place where a QMainWindow has its menu bar.
    setMenuWidget(m_ribbon);
    UpdateRecentFileMenu();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(AppId::ID_VIEW_STATUS_BAR));
    bar->setAccessibleName(tr("Status Bar"));
    m_zoomPane = new QLabel(this);
    m_zoomPane->setMinimumWidth(60);
    m_zoomPane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_zoomPane->setAccessibleName(tr("Zoom"));
    m_statusPane = new QLabel(this);
    m_statusPane->setObjectName(QString::number(AppId::ID_STATUSBAR_PANE1));
    m_statusPane->setToolTip(tr("Simulation Status"));
    m_statusPane->setAccessibleName(tr("Simulation Status"));
    m_statusPane->setMinimumWidth(180);
    // Screen readers can reach the pane with the keyboard and read its text.
    m_statusPane->setFocusPolicy(Qt::TabFocus);
    m_statusPane->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Permanent widgets stay visible while a prompt is shown, which temporary messages would
    // otherwise cover.
    bar->addPermanentWidget(m_statusPane);
    bar->addPermanentWidget(m_zoomPane);
    bar->showMessage(CKAppStrings::Get(AppId::IDS_IDLE_MESSAGE));
    // Calling showMessage here emits messageChanged once more. That second call carries the idle
    // text, so the test for an empty message ends the exchange, provided the idle text is not
    // empty.
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& message) {
        // Between prompts the bar shows the idle text, as it did at start.
        if (message.isEmpty())
            bar->showMessage(CKAppStrings::Get(AppId::IDS_IDLE_MESSAGE));
    });
}

// ---- Documents and windows --------------------------------------------------------------------

QAction* CMainFrame::GetCommand(int id) const
{
    // Answers null for an unknown id, unlike the m_commands.at used inside the class, so callers
    // have to test the result.
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

CChildFrame* CMainFrame::GetActiveChild() const
{
    return m_tabArea->GetActiveChild();
}

CTessellorView* CMainFrame::GetActiveView() const
{
    CChildFrame* child = GetActiveChild();
    return child ? child->GetActiveView() : nullptr;
}

CTessellorDoc* CMainFrame::GetActiveDocument() const
{
    CChildFrame* child = GetActiveChild();
    return child ? child->GetDocument() : nullptr;
}

// A null document means no filter, and the windows of all documents are returned. CloseWindows and
// the destructor rely on this.
std::vector<CChildFrame*> CMainFrame::GetChildFrames(const CTessellorDoc* document) const
{
    std::vector<CChildFrame*> children = m_tabArea->GetChildren();
    if (document)
        std::erase_if(children, [document](CChildFrame* child) { return child->GetDocument() != document; });
    return children;
}

QString CMainFrame::GetChildTitle(const CChildFrame* child) const
{
    CTessellorDoc* document = child->GetDocument();
    QString title = document->GetTitle();
    const std::vector<CChildFrame*> siblings = GetChildFrames(document);
    if (siblings.size() > 1) {
        // Windows of one document are numbered in the order they were opened.
        std::vector<CChildFrame*> ordered = siblings;
        // The suffix is the position in this order and not the stored number. Windows numbered 3
        // and 7 are titled ":1" and ":2"; once the first closes, the other is alone and loses its
        // suffix. A second window of a changed document reads "Net:2*".
        std::sort(ordered.begin(), ordered.end(),
                  [](CChildFrame* a, CChildFrame* b) { return a->property("windowNumber").toInt() < b->property("windowNumber").toInt(); });
        const auto it = std::find(ordered.begin(), ordered.end(), child);
        title += QStringLiteral(":%1").arg(int(it - ordered.begin()) + 1);
    }
    if (document->IsModified())
        title += QLatin1Char('*');
    return title;
}

CChildFrame* CMainFrame::CreateChild(CTessellorDoc* document)
{
    // Counts on through the life of the process and is shared by all documents. The values are
    // only compared with each other, so gaps left by closed windows do not matter.
    static int windowNumber = 0;
    auto* child = new CChildFrame(document);
    child->setProperty("windowNumber", ++windowNumber);
    connect(child, &CChildFrame::activeViewChanged, this, [this] { UpdateCommandStates(); });
    // The tab starts with the plain title because numbering needs the window to be in the tab area
    // already. The loop below then sets the final title, also for the older windows: the first one
    // gains its ":1" when a second is opened.
    m_tabArea->AddChild(child, document->GetTitle());
    // Every window of the document is numbered anew.
    for (CChildFrame* sibling : GetChildFrames(document))
        m_tabArea->SetTabTitle(sibling, GetChildTitle(sibling), document->GetPathName().isEmpty() ? document->GetTitle()
                                                                                                 : QDir::toNativeSeparators(document->GetPathName()));
    child->setFocus(Qt::OtherFocusReason);
    UpdateCommandStates();
    return child;
}

void CMainFrame::DestroyChild(CChildFrame* child)
{
    // The window leaves the tab area before it is deleted, so the area is not left holding a dead
    // pointer. Command states are not refreshed here; that is up to the caller.
    m_tabArea->RemoveChild(child);
    delete child;
}

void CMainFrame::SetAnalysisDocument(CTessellorDoc* document)
{
    // Switching between two windows of one document ends here, so the panes are not given the same
    // document again. Null detaches all three panes, which has to happen before a document they
    // show goes away.
    if (document == m_analysisDocument)
        return;
    m_analysisDocument = document;
    m_analysisPane->SetDocument(document);
    m_historyPane->SetDocument(document);
    m_statisticsPane->SetDocument(document);
}

CChildFrame* CMainFrame::NewWindow(CTessellorDoc* document)
{
    // OnCommand passes the active document on unchecked, so null arrives here when no window is
    // open.
    if (!document || !m_template->Contains(document))
        return nullptr;
    // The active view is looked up before the new window is created, since CreateChild adds and
    // focuses that window and the active view may then be another. The zoom is copied only if the
    // active window shows the same document.
    CTessellorView* model = GetActiveDocument() == document ? GetActiveView() : nullptr;
    CChildFrame* child = CreateChild(document);
    if (model)
        child->GetActiveView()->SetZoomPercent(model->GetZoomPercent());
    return child;
}

bool CMainFrame::CloseChild(CChildFrame* child)
{
    CTessellorDoc* document = child->GetDocument();
    // One of several windows can go without touching the document. Closing the last one means
    // closing the document, so the manager decides and its answer is returned.
    if (GetChildFrames(document).size() > 1) {
        DestroyChild(child);
        UpdateCommandStates();
        return true;
    }
    return m_documents->CloseDocument(document);
}

void CMainFrame::SetPrompts(CKUserPrompts* prompts)
{
    // Null brings back the frame's own dialogs. The frame does not take ownership of prompts
    // passed in, so they have to live as long as they are set.
    CKUserPrompts* answering = prompts ? prompts : m_dialogs.get();
    m_documents->SetPrompts(answering);
    m_printing->SetPrompts(answering);
}

// ---- Windows of the document manager ----------------------------------------------------------

void CMainFrame::OpenWindow(CTessellorDoc* document)
{
    CreateChild(document);
}

// A document may have several windows; the first in the tab area's list is the one activated.
// Without a window nothing happens.
void CMainFrame::ShowDocument(CTessellorDoc* document, bool focus)
{
    const std::vector<CChildFrame*> children = GetChildFrames(document);
    if (children.empty())
        return;
    m_tabArea->SetActiveChild(children.front());
    if (focus)
        children.front()->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::CloseWindows(CTessellorDoc* document)
{
    // The panes let go before the windows are destroyed. A null document stands for all documents,
    // so the panes are detached then whatever they show.
    if (!document || document == m_analysisDocument)
        SetAnalysisDocument(nullptr);
    for (CChildFrame* child : GetChildFrames(document))
        DestroyChild(child);
}

int CMainFrame::GetActiveZoomPercent() const
{
    CTessellorView* view = GetActiveView();
    return view ? view->GetZoomPercent() : 100;
}

void CMainFrame::DocumentsChanged()
{
    UpdateCommandStates();
}

// The panes are moved to the new document first, null included. An output tab that is missing or
// of another type leaves the output pane as it is.
void CMainFrame::OnActiveChildChanged(CChildFrame* child)
{
    // The tool bars and the status pane show the active document's settings and state.
    SetAnalysisDocument(child ? child->GetDocument() : nullptr);
    // The output pane shows the active document's reports.
    if (child)
        if (auto* tab = dynamic_cast<COutputWndTab*>(child->GetDocument()->GetOutputTab()))
            m_outputPane->ActivateTab(tab);
    if (child) {
        child->GetDocument()->PushSettings();
        // Outside a notification SetSimulationStatus accepts the text straight away, so the pane
        // changes from the previous document's status to this one's.
        SetSimulationStatus(child->GetDocument()->Simulation().StatusText());
    } else {
        m_statusPane->clear();
    }
    UpdateCommandStates();
}

// ---- Commands ---------------------------------------------------------------------------------

bool CMainFrame::IsViewCommand(int id) const
{
    return CKCommandTable::TargetOf(id) == CKCommandTable::Target::View;
}

bool CMainFrame::IsDocumentCommand(int id) const
{
    // The document hands the simulation's commands on to its simulation.
    const CKCommandTable::Target target = CKCommandTable::TargetOf(id);
    return target == CKCommandTable::Target::Document || target == CKCommandTable::Target::Simulation;
}

COutputWndTab* CMainFrame::FocusedOutputTab() const
{
    // The cast gives null both when nothing has the focus and when another kind of widget has it.
    return qobject_cast<COutputWndTab*>(QApplication::focusWidget());
}

// The result tells whether someone took the command. The frame's own commands count as handled
// even when there was no window to act on, such as Save without a document; view and document
// commands report what their target answers, or false without one.
bool CMainFrame::OnCommand(int id, const CKPropertyValue& value)
{
    using namespace AppId;
    CChildFrame* child = GetActiveChild();
    CTessellorDoc* document = GetActiveDocument();
    bool handled = true;
    switch (id) {
    case ID_FILE_NEW:
        m_documents->NewDocument();
        break;
    case ID_FILE_OPEN:
        m_documents->OnFileOpen();
        break;
    case ID_FILE_CLOSE:
        if (document)
            m_documents->CloseDocument(document);
        break;
    case ID_FILE_SAVE:
        if (document)
            m_documents->SaveDocument(document);
        break;
    case ID_FILE_SAVE_AS:
        if (document)
            m_documents->SaveDocumentAs(document);
        break;
    case ID_FILE_IMPORT_PNML:
        m_documents->OnFileImport();
        break;
    case ID_FILE_EXPORT_PNML:
        m_documents->OnExportPnml();
        break;
    case ID_FILE_EXPORT_PICTURE:
        m_documents->OnExportPicture();
        break;
    case ID_FILE_PRINT:
        m_printing->Print(GetActiveView());
        break;
    case ID_FILE_PRINT_DIRECT:
        m_printing->QuickPrint(GetActiveView());
        break;
    case ID_FILE_PRINT_PREVIEW:
        m_printing->Preview(GetActiveView());
        break;
    case ID_FILE_PRINT_SETUP:
        m_printing->PageSetup();
        break;
    case ID_APP_EXIT:
        // Goes through closeEvent, so leaving the program can still be refused there.
        close();
        break;
    case ID_APP_ABOUT:
        m_app->OnShowAbout();
        break;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case ID_VIEW_OUTPUTWND:
        // This command switches the pane on and off. The analysis, history and statistics commands
        // below only bring their panes up and give them the focus.
        if (m_outputPane->isHidden())
            m_outputPane->ShowAndActivate();
        else
            m_outputPane->hide();
        break;
    case ID_VIEW_ANALYSISWND:
        // Showing is not enough for a dock that shares its place with another as a tab: raise
        // brings it to the front before it gets the focus.
        m_analysisDock->show();
        m_analysisDock->raise();
        m_analysisPane->setFocus(Qt::OtherFocusReason);
        break;
    case ID_VIEW_HISTORYWND:
        m_historyDock->show();
        m_historyDock->raise();
        m_historyPane->setFocus(Qt::OtherFocusReason);
        break;
    case ID_VIEW_STATISTICSWND:
        m_statisticsDock->show();
        m_statisticsDock->raise();
        m_statisticsPane->setFocus(Qt::OtherFocusReason);
        break;
    case ID_VIEW_FULLSCREEN:
        OnToggleFullScreen();
        break;
    case ID_WINDOW_SWITCH:
    case ID_WINDOW_TAB_GROUPS:
        break; // the buttons only open their menus
    case ID_WINDOW_MANAGER:
        OnWindowsDialog();
        break;
    case ID_WINDOW_NEW:
        NewWindow(document);
        break;
    case ID_WINDOW_SPLIT_ROWS:
        // Only the rows change and the columns keep their number: a window with 1 row and 2
        // columns ends with MaxRows rows and 2 columns. The next case does the same for columns.
        if (child)
            child->SetSplit(CChildFrame::MaxRows, child->GetColumnCount());
        break;
    case ID_WINDOW_SPLIT_COLUMNS:
        if (child)
            child->SetSplit(child->GetRowCount(), CChildFrame::MaxColumns);
        break;
    case ID_WINDOW_UNSPLIT:
        if (child)
            child->SetSplit(1, 1);
        break;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        if (child)
            child->ActivateNextPane(id == ID_PREV_PANE);
        break;
    case ID_MDI_NEW_HORZ_TAB_GROUP:
    case ID_MDI_NEW_VERT_TAB_GROUP:
        m_tabArea->NewGroup(id == ID_MDI_NEW_VERT_TAB_GROUP);
        break;
    case ID_MDI_MOVE_TO_NEXT_GROUP:
    case ID_MDI_MOVE_TO_PREV_GROUP:
        m_tabArea->MoveToNextGroup(id == ID_MDI_MOVE_TO_NEXT_GROUP);
        break;
    case ID_MDI_CANCEL:
        break;
    default:
        // Clear and Copy belong to the output tab while it has the focus. This has to be tested
        // before the view commands, because otherwise the same keys would act on the net behind
        // it.
        if (id == ViewIds::ID_EDIT_CLEAR && FocusedOutputTab()) {
            FocusedOutputTab()->OnEditClear();
        } else if (id == ViewIds::ID_EDIT_COPY && FocusedOutputTab()) {
            FocusedOutputTab()->copy();
        } else if (IsViewCommand(id)) {
            CTessellorView* view = GetActiveView();
            handled = view && view->OnCommand(id, value);
        } else if (IsDocumentCommand(id)) {
            handled = document && document->OnCommand(id, value);
        } else {
            handled = false;
        }
        break;
    }
    // Triggering a checkable action flips its check mark by itself; this sets it back to the real
    // state, also when the command did nothing. The command may have closed the window, so child
    // and document are not used after the switch.
    UpdateCommandStates();
    return handled;
}

// Answers for one command without changing anything, which matters because it is asked for all
// commands several times a second. View and document commands are passed on first; the switch
// below covers the frame's own.
CommandState CMainFrame::CommandStateOf(int id) const
{
    using namespace AppId;
    if (IsViewCommand(id)) {
        // Matches the detour in OnCommand: with the focus in an output tab both commands stay
        // available even when no view is open.
        if ((id == ViewIds::ID_EDIT_CLEAR || id == ViewIds::ID_EDIT_COPY) && FocusedOutputTab())
            return CommandState{};
        CTessellorView* view = GetActiveView();
        return view ? view->GetCommandState(id) : CommandState{false};
    }
    if (IsDocumentCommand(id)) {
        CTessellorDoc* document = GetActiveDocument();
        return document ? document->GetCommandState(id) : CommandState{false};
    }
    CommandState state;
    CChildFrame* child = GetActiveChild();
    // A set of bits, one per tab group action the active tab can take now. Each of the four cases
    // below tests its own bit.
    const int groupActions = m_tabArea->GetAllowedGroupActions();
    switch (id) {
    case ID_FILE_CLOSE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_EXPORT_PNML:
    case ID_FILE_EXPORT_PICTURE:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_WINDOW_NEW:
        state.enabled = child != nullptr;
        break;
    case ID_WINDOW_SPLIT_ROWS:
        // Stays available until the limit is reached; the command goes there in one step, after
        // which it is disabled.
        state.enabled = child && child->GetRowCount() < CChildFrame::MaxRows;
        break;
    case ID_WINDOW_SPLIT_COLUMNS:
        state.enabled = child && child->GetColumnCount() < CChildFrame::MaxColumns;
        break;
    case ID_WINDOW_UNSPLIT:
        state.enabled = child && (child->GetRowCount() > 1 || child->GetColumnCount() > 1);
        break;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        state.enabled = child != nullptr;
        break;
    case ID_MDI_NEW_HORZ_TAB_GROUP:
        state.enabled = groupActions & MDI_CREATE_HORZ_GROUP;
        break;
    case ID_MDI_NEW_VERT_TAB_GROUP:
        state.enabled = groupActions & MDI_CREATE_VERT_GROUP;
        break;
    case ID_MDI_MOVE_TO_NEXT_GROUP:
        state.enabled = groupActions & MDI_CAN_MOVE_NEXT;
        break;
    case ID_MDI_MOVE_TO_PREV_GROUP:
        state.enabled = groupActions & MDI_CAN_MOVE_PREV;
        break;
    case ID_VIEW_STATUS_BAR:
        state.checked = statusBar()->isVisible();
        break;
    case ID_VIEW_FULLSCREEN:
        // Reads the frame's own flag, the one OnToggleFullScreen goes by, so the check mark agrees
        // with what the next toggle will do.
        state.checked = m_fullScreen;
        break;
    case ID_VIEW_OUTPUTWND:
        state.checked = !m_outputPane->isHidden();
        break;
    default:
        break; // always available
    }
    return state;
}

// Runs five times a second besides the direct calls, so the work done here has to stay light.
void CMainFrame::UpdateCommandStates()
{
    using namespace AppId;
    for (const auto& [id, action] : m_commands) {
        // The recent file entries are governed by UpdateRecentFileMenu, which shows or hides them,
        // and have no state to ask for.
        if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST)
            continue;
        const CommandState state = CommandStateOf(id);
        action->setEnabled(state.enabled);
        // A radio choice is shown with the same check mark as a switch, so either flag sets it.
        if (action->isCheckable())
            action->setChecked(state.checked || state.radio);
    }
    // The ribbon asks the same function as the actions, which keeps a button and its shortcut in
    // agreement.
    m_ribbon->UpdateStates([this](int id) { return CommandStateOf(id); });
    UpdateHistoryTexts();
    CTessellorView* view = GetActiveView();
    // The lone percent sign is no place marker and stays as it is: a zoom of 100 shows "100 %".
    m_zoomPane->setText(view ? QStringLiteral("%1 %").arg(view->GetZoomPercent()) : QString());

    CChildFrame* child = GetActiveChild();
    // All tabs are renewed, not just the active one, since a document in the background can change
    // or be saved too.
    for (CChildFrame* each : GetChildFrames()) {
        CTessellorDoc* shown = each->GetDocument();
        m_tabArea->SetTabTitle(each, GetChildTitle(each),
                               shown->GetPathName().isEmpty() ? shown->GetTitle() : QDir::toNativeSeparators(shown->GetPathName()));
    }
    if (child) {
        // Qt replaces "[*]" with its own sign of unsaved changes when setWindowModified is true,
        // so the star from GetChildTitle is taken out first or the title would show two. Both
        // texts go into a single arg call, so a "%2" inside a net's name is not taken for a
        // marker.
        setWindowTitle(QStringLiteral("%1[*] - %2").arg(GetChildTitle(child).remove(QLatin1Char('*')),
                                                        CKAppStrings::Get(IDS_APP_TITLE)));
        setWindowModified(child->GetDocument()->IsModified());
    } else {
        setWindowTitle(CKAppStrings::Get(IDS_APP_TITLE));
        setWindowModified(false);
    }
}

void CMainFrame::UpdateHistoryTexts()
{
    // The undo and redo controls name the step they would take back or do again.
    CTessellorDoc* document = GetActiveDocument();
    // Without a document the plain words are used, so the controls do not keep naming a step of a
    // net that is gone.
    for (int id : {int(ID_EDIT_UNDO), int(ID_EDIT_REDO)}) {
        const QString text = document ? (id == ID_EDIT_UNDO ? document->UndoText() : document->RedoText())
                                      : (id == ID_EDIT_UNDO ? tr("Undo") : tr("Redo"));
        for (QWidget* element : m_ribbon->GetElementsByID(id)) {
            // The texts are compared first because this runs with each refresh, and an unchanged
            // tool tip need not be set again.
            if (element->toolTip() != text) {
                element->setToolTip(text);
                element->setAccessibleDescription(text);
            }
        }
        m_commands.at(id)->setStatusTip(text);
    }
}

void CMainFrame::OnHighlightRibbonListItem(int index, QWidget* element)
{
    using namespace ViewIds;
    CTessellorView* view = GetActiveView();
    if (!view)
        return;
    // An index of -1 says that no item is highlighted any more, and the preview ends. Any other
    // index begins a preview for the element's command and then shows the value found below.
    if (index == -1) {
        view->EndPreview();
        return;
    }
    const int id = m_ribbon->GetElementID(element);
    view->BeginPreview(id);
    CKPropertyValue value(id);
    switch (id) {
    case ID_PROP_LINE_COLOR:
    case ID_PROP_FILL_COLOR:
    case ID_PROP_BACK_COLOR:
    case ID_PROP_TEXT_COLOR: {
        // A colour button is asked for its highlighted colour directly, so the index plays no part
        // in this case.
        auto* color = qobject_cast<CKRibbonColorButton*>(element);
        if (!color)
            return;
        QColor shown = color->GetHighlightedColor();
        // The preview uses a fully opaque colour, whatever alpha the button reports.
        shown.setAlpha(255);
        value.SetColor(shown.rgba());
        break;
    }
    case ID_PROP_LINE_WIDTH:
    case ID_PROP_DASH_STYLE:
    case ID_PROP_FILL_STYLE:
        // The position in the list is not the value itself; the ribbon bar translates it for the
        // command concerned.
        value.SetIntUnchecked(CKRibbonBar::ValueFromItem(id, index));
        break;
    case ID_PROP_FONT_NAME:
    case ID_PROP_FONT_SIZE:
        if (auto* combo = qobject_cast<QComboBox*>(element)) {
            // Fonts and sizes are passed as the item's text, exactly as the list shows it.
            value.SetText(combo->itemText(index));
            break;
        }
        return;
    default:
        return; // the preview stays begun and ends with the next highlight of -1
    }
    view->ShowPreview(value);
}

void CMainFrame::FillWindowMenu(QMenu* menu)
{
    menu->addAction(m_commands.at(AppId::ID_WINDOW_NEW));
    const std::vector<CChildFrame*> children = GetChildFrames();
    if (!children.empty())
        menu->addSeparator();
    // The group makes the check marks exclusive, so one window at most is marked as the active
    // one.
    auto* group = new QActionGroup(menu);
    int number = 0;
    for (CChildFrame* child : children) {
        ++number;
        // The first nine windows get their digit as access key. The third reads "&3 Net", the
        // tenth plain "10 Net", as a two-digit number cannot be one key.
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(GetChildTitle(child))
                                         : QStringLiteral("%1 %2").arg(number).arg(GetChildTitle(child));
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(child == GetActiveChild());
        action->setActionGroup(group);
        // The pointer kept by the entry may be stale by then, so it is only compared with the
        // current windows and is not followed until it is found among them.
        connect(action, &QAction::triggered, this, [this, child] {
            // The window may have gone while the menu was open.
            const std::vector<CChildFrame*> now = GetChildFrames();
            if (std::find(now.begin(), now.end(), child) == now.end())
                return;
            m_tabArea->SetActiveChild(child);
            child->setFocus(Qt::OtherFocusReason);
        });
    }
    menu->addSeparator();
    menu->addAction(m_commands.at(AppId::ID_WINDOW_MANAGER));
}

void CMainFrame::ShowTabMenu(const QPoint& globalPos, bool dropped)
{
    using namespace AppId;
    // exec returns when the menu has closed, so the menu can live on the stack. The command
    // actions put into it belong to the frame and outlast it.
    QMenu menu(this);
    menu.setObjectName(QString::number(dropped ? IDR_POPUP_DROP_MDITABS : IDR_POPUP_MDITABS));
    if (!dropped) {
        menu.addAction(m_commands.at(ID_FILE_SAVE));
        menu.addAction(m_commands.at(ID_FILE_CLOSE));
        menu.addSeparator();
        menu.addAction(m_commands.at(ID_WINDOW_NEW));
        menu.addSeparator();
    }
    // Only the group actions the tab can take are offered.
    const int allowed = m_tabArea->GetAllowedGroupActions();
    // Pairs each command with the bit that permits it, the same pairs CommandStateOf tests. A new
    // group action needs its entry in both places.
    const struct { int id; int bit; } groupItems[] = {
        {ID_MDI_NEW_HORZ_TAB_GROUP, MDI_CREATE_HORZ_GROUP},
        {ID_MDI_NEW_VERT_TAB_GROUP, MDI_CREATE_VERT_GROUP},
        {ID_MDI_MOVE_TO_NEXT_GROUP, MDI_CAN_MOVE_NEXT},
        {ID_MDI_MOVE_TO_PREV_GROUP, MDI_CAN_MOVE_PREV},
    };
    for (const auto& item : groupItems)
        if (allowed & item.bit)
            menu.addAction(m_commands.at(item.id));
    if (dropped) {
        menu.addSeparator();
        // Has no handler: choosing it closes the menu and leaves the tab where it was.
        menu.addAction(tr("&Cancel"));
    }
    menu.exec(globalPos);
}

void CMainFrame::UpdateRecentFileMenu()
{
    const QStringList& files = m_app->GetRecentFiles().GetFiles();
    // Runs over the fixed set of entries, not over the files: files beyond the last entry are not
    // shown, and entries beyond the last file are hidden. Entry 0 reads "&1" followed by its path.
    for (int i = 0; i < int(m_recentActions.size()); ++i) {
        QAction* action = m_recentActions[size_t(i)];
        if (i < files.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void CMainFrame::OnOpenRecentFile(int index)
{
    m_documents->OpenRecentFile(index);
    // Opening can change the list, so the entries are brought up to date at once.
    UpdateRecentFileMenu();
}

void CMainFrame::OnToggleFullScreen()
{
    if (m_fullScreen) {
        m_fullScreen = false;
        restoreState(m_stateBeforeFullScreen, WorkspaceVersion);
        statusBar()->show();
        setWindowState(m_windowStateBeforeFullScreen);
    } else {
        m_fullScreen = true;
        // The layout has to be saved before the panes are hidden, or leaving full screen would
        // restore them hidden.
        m_stateBeforeFullScreen = saveState(WorkspaceVersion);
        // The full-screen bit is masked out, so going back cannot lead into full screen again. A
        // maximized window keeps that bit and returns maximized.
        m_windowStateBeforeFullScreen = windowState() & ~Qt::WindowFullScreen;
        // The nets get the whole screen; the menus stay, so every command remains at hand.
        for (QToolBar* bar : findChildren<QToolBar*>())
            bar->hide();
        m_outputPane->hide();
        m_analysisDock->hide();
        m_historyDock->hide();
        m_statisticsDock->hide();
        statusBar()->hide();
        setWindowState(windowState() | Qt::WindowFullScreen);
    }
    UpdateCommandStates();
}

void CMainFrame::OnWindowsDialog()
{
    CWindowsDialog dialog(this);
    dialog.exec();
}

// ---- Workspace --------------------------------------------------------------------------------

void CMainFrame::SaveWorkspace(QSettings& settings) const
{
    // Full screen is a passing state: the layout from before it is kept.
    settings.setValue(GeometryKey, saveGeometry());
    // Saving the current layout during full screen would store all panes as hidden, and the next
    // start would come up without them.
    settings.setValue(StateKey, m_fullScreen ? m_stateBeforeFullScreen : saveState(WorkspaceVersion));
    settings.setValue(TabGroupsKey, m_tabArea->SaveLayout());
    settings.setValue(RibbonMinimizedKey, m_ribbon->IsMinimized());
    QStringList quickAccess;
    for (int id : m_ribbon->GetQuickAccessIds())
        quickAccess.push_back(QString::number(id));
    settings.setValue(QuickAccessKey, quickAccess);
}

// Each value is checked for its type and applied on its own, so one that is missing or damaged
// does not keep the others from being restored.
void CMainFrame::LoadWorkspace(QSettings& settings)
{
    // Values that do not fit (damaged or from another version) are passed over.
    // A geometry that fits no screen (another monitor set-up, or damaged values) gives way to
    // the default one.
    const QVariant geometry = settings.value(GeometryKey);
    if (geometry.typeId() == QMetaType::QByteArray) {
        // Taken before restoreGeometry changes the window, as this is what the frame falls back
        // to.
        const QRect defaultGeometry = this->geometry();
        // setGeometry marks a window as placed by the program. Putting the old mark back
        // afterwards leaves the window system free to choose the position, if it was free before.
        const bool moved = testAttribute(Qt::WA_Moved);
        // Qt moves a window it finds off every screen; such a window is not the one saved, so
        // the saved rectangles are looked at before it does.
        QRect savedFrame;
        QRect savedNormal;
        // The normal rectangle counts as well: a window saved maximized may fill a screen and yet
        // return to a place off all screens when it is restored. The order matters, since the
        // rectangles are not to be judged unless they were read successfully.
        const bool fits = SavedRectangles(geometry.toByteArray(), &savedFrame, &savedNormal) && FitsAScreen(savedFrame)
                       && FitsAScreen(savedNormal);
        // The result is tested once more after restoring, because Qt may adjust what it was given.
        if (!fits || !restoreGeometry(geometry.toByteArray()) || !FitsAScreen(this->geometry())
            || !FitsAScreen(normalGeometry())) {
            // A rejected geometry may already have made the window maximized, so that state is
            // undone before the default rectangle is set.
            setWindowState(Qt::WindowNoState);
            setGeometry(defaultGeometry);
            setAttribute(Qt::WA_Moved, moved);
        }
    }
    const QVariant state = settings.value(StateKey);
    // restoreState answers false for damaged data or another WorkspaceVersion. m_layoutRestored
    // then stays false and showEvent sets the default dock sizes.
    if (state.typeId() == QMetaType::QByteArray)
        m_layoutRestored = restoreState(state.toByteArray(), WorkspaceVersion);
    const QVariant groups = settings.value(TabGroupsKey);
    if (groups.typeId() == QMetaType::QByteArray)
        m_tabArea->RestoreLayout(groups.toByteArray());
    m_ribbon->SetMinimized(settings.value(RibbonMinimizedKey, false).toBool());
    // Ids of commands no control carries any more are passed over.
    const QVariant quickAccess = settings.value(QuickAccessKey);
    // QSettings can hand back a list with a single entry as a plain string, so both types are
    // accepted. toStringList makes a list of either.
    if (quickAccess.typeId() == QMetaType::QStringList || quickAccess.typeId() == QMetaType::QString) {
        QList<int> ids;
        // An entry that is no whole number is left out and the rest are kept: "12", "x", "40"
        // gives 12 and 40.
        for (const QString& id : quickAccess.toStringList())
            if (bool ok = false; id.toInt(&ok), ok)
                ids.push_back(id.toInt());
        m_ribbon->SetQuickAccessIds(ids);
    }
}

// ---- Events -----------------------------------------------------------------------------------

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window is shown again after being hidden, for example. Setting the sizes each time would
    // undo what the user has changed since the start.
    if (m_shown)
        return;
    m_shown = true;
    // At the first start the reports get a strip at the bottom and the nets the rest.
    if (!m_layoutRestored) {
        resizeDocks({m_outputPane}, {OutputPaneHeight}, Qt::Vertical);
        resizeDocks({m_analysisDock}, {AnalysisPaneWidth}, Qt::Horizontal);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // All documents are asked before anything else happens. If one of them is not to be closed,
    // the window stays open and the settings are not written.
    if (!m_documents->CloseAllDocuments()) {
        event->ignore();
        return;
    }
    m_app->SaveSettings();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // One local file among the dragged items is enough to accept the drag; dropEvent sorts out the
    // others.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    if (files.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // The drop is answered and the window brought forward before the files are opened, so a
    // question asked while opening appears over the active window.
    event->acceptProposedAction();
    activateWindow();
    // The files are opened one after another and the results are not looked at, so a file that
    // cannot be opened does not keep the following ones from being tried.
    for (const QString& file : files)
        m_documents->OpenDocumentFile(file);
}

// ---- Simulation notifier and conversion prompt ------------------------------------------------

void CMainFrame::Notify(int code, CKSimulation* simulation)
{
    // Notifications can nest when handling one sets off another. The previous simulation is
    // remembered and put back, so the rest of the outer notification is still judged by its own
    // sender.
    CKSimulation* outer = m_notifyingSimulation;
    m_notifyingSimulation = simulation;
    CKSimulationNotifier::Notify(code, simulation);
    m_notifyingSimulation = outer;
    // A run that ended by itself changes the run buttons' states.
    if (code == CKSimulation::SIM_NOTIFY_STATUS)
        UpdateCommandStates();
}

void CMainFrame::SetSimulationStatus(const QString& text)
{
    // The pane shows the active document's simulation; the others report in their output tabs.
    CTessellorDoc* active = GetActiveDocument();
    // Null means the call did not come from a notification, and the text is taken as it is. During
    // one, a simulation other than the active document's is ignored, so a run in the background
    // does not overwrite the status of the net in front.
    if (m_notifyingSimulation && (!active || &active->Simulation() != m_notifyingSimulation))
        return;
    m_statusPane->setText(text);
    m_statusPane->setAccessibleDescription(text);
}

bool CMainFrame::ConfirmConversion(const QString& message)
{
    return m_documents->ConfirmConversion(message);
}
