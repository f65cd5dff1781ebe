#include "app/CMainFrame.h"

#include "app/AppIds.h"
#include "app/CAnalysisPane.h"
#include "app/CHistoryPane.h"
#include "app/CStatisticsPane.h"
#include "app/CChildFrame.h"
#include "app/CKAppStrings.h"
#include "app/CKMdiTabArea.h"
#include "app/CKMultiDocTemplate.h"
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
#include "interchange/CKPnmlExport.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKRibbonValues.h"
#include "model/ModelIds.h"
#include "platform/CSafeFileWriter.h"
#include "platform/MainWindowState.h"
#include "render/CKSheetPainter.h"
#include "simulation/CKSimulation.h"
#include "view/CTessellorView.h"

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
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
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
constexpr int WorkspaceVersion = 1;
constexpr int OutputPaneHeight = 100;
constexpr int AnalysisPaneWidth = 320;
constexpr QSize DefaultFrameSize(1100, 800);
// A restored window smaller than this, or showing less of itself than this on a screen, cannot
// be used.
constexpr QSize SmallestFrameSize(200, 150);
constexpr QSize SmallestVisiblePart(100, 50);
const QString PnmlSuffix = QStringLiteral("pnml");

QString PnmlFilter()
{
    return QCoreApplication::translate("CMainFrame", "PNML net (*.pnml)");
}

// Whether a window rectangle is one to show: of a sane size (at least the smallest, at most the
// default or the largest screen, which a maximized window fills) and with a part in some screen's
// available area large enough to take hold of it.
bool FitsAScreen(const QRect& frame)
{
    if (!frame.isValid() || frame.width() < SmallestFrameSize.width() || frame.height() < SmallestFrameSize.height())
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QSize room = DefaultFrameSize;
    for (const QScreen* screen : screens)
        room = room.expandedTo(screen->geometry().size());
    if (frame.width() > room.width() || frame.height() > room.height())
        return false;
    for (const QScreen* screen : screens) {
        const QRect visible = frame.intersected(screen->availableGeometry());
        if (visible.width() >= SmallestVisiblePart.width() && visible.height() >= SmallestVisiblePart.height())
            return true;
    }
    return false;
}

// The window and normal rectangles a saved geometry holds, as Qt lays it out (a magic number, a
// version, then the two rectangles); false for bytes of another layout.
bool SavedRectangles(const QByteArray& saved, QRect* frame, QRect* normal)
{
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor >> *frame >> *normal;
    return stream.status() == QDataStream::Ok && magic == 0x1D9D0CB && major >= 1 && major <= 3;
}

bool IsPnmlPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(PnmlSuffix, Qt::CaseInsensitive) == 0;
}

QString FilterText()
{
    return CKAppStrings::FileFilter();
}

} // namespace

CMainFrame::CMainFrame(CTessellorApp* app, CKMultiDocTemplate* docTemplate, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_template(docTemplate)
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

    CreateStatusBar();
    m_outputPane = new COutputWnd(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    m_template->SetOutputPane(m_outputPane);

    // The analysis pane answers for the active document; it stays out of the way until asked for.
    m_analysisDock = new QDockWidget(tr("Analysis"), this);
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
    tabifyDockWidget(m_analysisDock, m_statisticsDock);
    m_statisticsDock->hide();

    CreateCommands();
    CreateRibbon();
    m_tabArea->SetCornerActions({m_commands.at(AppId::ID_WINDOW_SPLIT_ROWS), m_commands.at(AppId::ID_WINDOW_SPLIT_COLUMNS),
                                 m_commands.at(AppId::ID_WINDOW_UNSPLIT)});

    MainWindowState::SetExists(true);
    CKSimulationNotifier::Install(this);
    CKRibbonValues::SetInstance(m_ribbon);
    CKConversionPrompt::SetInstance(this);

    // Update rules are evaluated a few times a second, as the framework does when idle.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    timer->start(200);
    resize(DefaultFrameSize);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // Windows first (their views leave the documents), then the documents with their output
    // tabs, while this frame still receives their notifications. The analysis lets go first.
    SetAnalysisDocument(nullptr);
    for (CChildFrame* child : GetChildFrames())
        DestroyChild(child);
    m_template->RemoveAllDocuments();
    m_template->SetOutputPane(nullptr);
    if (CKSimulationNotifier::Instance() == this)
        CKSimulationNotifier::Install(nullptr);
    if (CKRibbonValues::Instance() == m_ribbon)
        CKRibbonValues::SetInstance(nullptr);
    if (CKConversionPrompt::Instance() == this)
        CKConversionPrompt::SetInstance(nullptr);
    MainWindowState::SetExists(false);
}

// ---- Building ---------------------------------------------------------------------------------

QAction* CMainFrame::AddCommand(int id, const QString& text, QString prompt, bool checkable)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setCheckable(checkable);
    action->setShortcuts(CKCommandStrings::Shortcuts(id));
    // The program's own prompt of a command comes before the one given here.
    const QString ownPrompt = CKCommandStrings::Prompt(id);
    if (!ownPrompt.isEmpty())
        prompt = ownPrompt;
    if (!prompt.isEmpty()) {
        action->setStatusTip(prompt);
        action->setToolTip(prompt);
    }
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_commands[id] = action;
    addAction(action); // shortcuts work while the menus are closed
    return action;
}

void CMainFrame::CreateCommands()
{
    using namespace AppId;
    AddCommand(ID_FILE_NEW, tr("&New"), tr("a new Document"));
    AddCommand(ID_FILE_OPEN, tr("&Open..."), tr("Open a file"));
    AddCommand(ID_FILE_CLOSE, tr("&Close"), tr("Close the active document"));
    AddCommand(ID_FILE_SAVE, tr("&Save"), tr("Save the active document"));
    AddCommand(ID_FILE_SAVE_AS, tr("Save &As..."), tr("Save the document under a new name"));
    AddCommand(ID_FILE_IMPORT_PNML, tr("&Import PNML..."), tr("Open a PNML net as a new document"));
    AddCommand(ID_FILE_EXPORT_PNML, tr("&Export PNML..."), tr("Write the active document as a PNML net"));
    AddCommand(ID_FILE_EXPORT_PICTURE, tr("Export Pic&ture..."), tr("Write the sheet as a PNG, SVG or PDF picture"));
    AddCommand(ID_FILE_PRINT, tr("Print"), tr("Print the active document"));
    AddCommand(ID_FILE_PRINT_DIRECT, tr("&Quick Print"), tr("Print the active document on the current printer"));
    AddCommand(ID_FILE_PRINT_PREVIEW, tr("Print Pre&view"), tr("Page view"));
    AddCommand(ID_FILE_PRINT_SETUP, tr("Print Set&up"), tr("Printer Setup"));
    AddCommand(ID_APP_EXIT, tr("E&xit"), tr("Close the application"));

    AddCommand(ID_EDIT_UNDO, tr("&Undo"), tr("Undo the last change"));
    AddCommand(ID_EDIT_REDO, tr("&Redo"), tr("Redo the change undone last"));
    AddCommand(CTessellorView::ID_EDIT_CUT, tr("Cu&t"), tr("Cut the selection to the clipboard"));
    AddCommand(CTessellorView::ID_EDIT_COPY, tr("&Copy"), tr("Copy the selection to the clipboard"));
    AddCommand(CTessellorView::ID_EDIT_PASTE, tr("&Paste"), tr("Insert the clipboard in this document"));
    // Delete and Esc reach the focused window as keys, so the output tab and the view each
    // handle them their own way; the menu only names the key.
    AddCommand(ID_EDIT_CLEAR, tr("&Delete\tDel"), tr("Erase the selection"));
    AddCommand(CTessellorView::ID_EDIT_SELECT_ALL, tr("Select &All"), tr("Select every object"));
    AddCommand(CTessellorView::ID_CANCEL, tr("Cancel\tEsc"), tr("Cancel the current gesture"));

    const struct { int id; const char* text; } tools[] = {
        {CTessellorView::ID_TOOL_SELECT, "&Select"},         {CTessellorView::ID_TOOL_POSITION, "&Position"},
        {CTessellorView::ID_TOOL_TRANSITION, "&Transition"}, {CTessellorView::ID_TOOL_ARC, "&Arc"},
        {CTessellorView::ID_TOOL_RECTANGLE, "&Rectangle"},   {CTessellorView::ID_TOOL_ROUNDRECT, "R&ounded"},
        {CTessellorView::ID_TOOL_ELLIPSE, "&Ellipse"},       {CTessellorView::ID_TOOL_LINE, "&Line"},
        {CTessellorView::ID_TOOL_POLYGON, "Pol&ygon"},       {CTessellorView::ID_TOOL_TEXT, "Te&xt"},
    };
    for (const auto& tool : tools)
        AddCommand(tool.id, tr(tool.text), QString(), true);
    AddCommand(CZoomView::ID_VIEW_ZOOMIN, tr("Zoom &in"), tr("Set zoom in mode"), true);
    AddCommand(CZoomView::ID_VIEW_ZOOMOUT, tr("Zoom o&ut"), tr("Set zoom out mode"), true);
    AddCommand(CZoomView::ID_VIEW_ZOOMOFF, tr("Zoom o&ff"), tr("Set zoom ratio to 1.0"));
    AddCommand(CZoomView::ID_VIEW_ZOOMTOFIT, tr("&Fit to window"), tr("Fit the sheet into the window"));
    AddCommand(CZoomView::ID_VIEW_ZOOMTONET, tr("Fit to &net"), tr("Fit the net's objects into the window"));

    AddCommand(CTessellorDoc::ID_VIEW_GRID, tr("Show &Grid"), tr("Show or Hide the Grid Lines"), true);
    AddCommand(CTessellorDoc::ID_ALIGN_GRID, tr("&Align to Grid"), tr("Align Draw Objects to Grid"), true);
    AddCommand(CTessellorDoc::ID_VIEW_LABELS, tr("Show &Label"), tr("Toggle labels visibility on/off"), true);
    AddCommand(ID_VIEW_STATUS_BAR, tr("&Status Bar"), tr("Show or hide the status bar"), true);
    AddCommand(ID_VIEW_OUTPUTWND, tr("&Output Window"), tr("Show the output window"));
    AddCommand(ID_VIEW_ANALYSISWND, tr("A&nalysis"), tr("Show the analysis of the active net"));
    AddCommand(ID_VIEW_STATISTICSWND, tr("S&tatistics"), tr("Show the statistics of the active net's runs"));
    AddCommand(ID_VIEW_HISTORYWND, tr("&History"), tr("Show the steps of the token game"));
    AddCommand(ID_VIEW_FULLSCREEN, tr("F&ull Screen"), tr("Switch full-screen mode on or off"), true);

    AddCommand(ID_WINDOW_NEW, tr("&New Window"), tr("Open a new window for the active document"));
    AddCommand(ID_WINDOW_SPLIT_ROWS, tr("Split into &Rows"), tr("Show the document in two rows of panes"));
    AddCommand(ID_WINDOW_SPLIT_COLUMNS, tr("Split into &Columns"), tr("Show the document in two columns of panes"));
    AddCommand(ID_WINDOW_UNSPLIT, tr("Re&move Split"), tr("Show the document in one pane"));
    AddCommand(ID_NEXT_PANE, tr("Ne&xt Pane"), tr("Next pane"));
    AddCommand(ID_PREV_PANE, tr("Pre&vious Pane"), tr("Previous pane"));
    AddCommand(ID_MDI_NEW_HORZ_TAB_GROUP, tr("New &Horizontal Tab Group"), tr("Move the tab into a new group below"));
    AddCommand(ID_MDI_NEW_VERT_TAB_GROUP, tr("New &Vertical Tab Group"), tr("Move the tab into a new group beside"));
    AddCommand(ID_MDI_MOVE_TO_NEXT_GROUP, tr("Move to Ne&xt Tab Group"), tr("Move the tab to the next group"));
    AddCommand(ID_MDI_MOVE_TO_PREV_GROUP, tr("Move to P&revious Tab Group"), tr("Move the tab to the previous group"));
    AddCommand(ID_WINDOW_MANAGER, tr("&Windows..."), tr("Manage the open windows"));
    AddCommand(ID_APP_ABOUT, tr("&About Tessellor..."), tr("Show information, copyright and version of Tessellor"));
    AddCommand(ViewIds::ID_NO_LINE, tr("&No Line"), tr("Draw the outline or not"), true);
    for (int id = ViewIds::ID_ARRANGE_FIRST; id <= ViewIds::ID_ARRANGE_LAST; ++id)
        AddCommand(id, QString());
}

void CMainFrame::CreateRibbon()
{
    using namespace AppId;
    // The recent documents of the application menu.
    for (int i = 0; i < RecentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setData(ID_FILE_MRU_FIRST + i);
        action->setStatusTip(CKCommandStrings::Prompt(ID_FILE_MRU_FIRST + i));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });
        m_commands[ID_FILE_MRU_FIRST + i] = action;
        m_recentActions.push_back(action);
    }
    m_ribbon = new CKRibbonBar([this](int id) { OnCommand(id); },
                               [this](int index, QWidget* element) { OnHighlightRibbonListItem(index, element); }, this);
    CKRibbonBuilder builder(m_ribbon, [this](int id) { return m_commands.at(id); });
    builder.Build();
    m_switchMenu = builder.GetSwitchMenu();
    connect(m_switchMenu, &QMenu::aboutToShow, this, [this] {
        m_switchMenu->clear();
        FillWindowMenu(m_switchMenu);
    });
    CKApplicationMenu* applicationMenu = builder.GetApplicationMenu();
    connect(applicationMenu, &CKApplicationMenu::aboutToShow, this, &CMainFrame::UpdateRecentFileMenu);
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
    bar->addPermanentWidget(m_statusPane);
    bar->addPermanentWidget(m_zoomPane);
    bar->showMessage(CKAppStrings::Get(AppId::IDS_IDLE_MESSAGE));
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& message) {
        // Between prompts the bar shows the idle text, as it did at start.
        if (message.isEmpty())
            bar->showMessage(CKAppStrings::Get(AppId::IDS_IDLE_MESSAGE));
    });
}

// ---- Documents and windows --------------------------------------------------------------------

QAction* CMainFrame::GetCommand(int id) const
{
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
    static int windowNumber = 0;
    auto* child = new CChildFrame(document);
    child->setProperty("windowNumber", ++windowNumber);
    connect(child, &CChildFrame::activeViewChanged, this, [this] { UpdateCommandStates(); });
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
    m_tabArea->RemoveChild(child);
    delete child;
}

CTessellorDoc* CMainFrame::NewDocument()
{
    CTessellorDoc* document = m_template->CreateNewDocument();
    CreateChild(document);
    return document;
}

CTessellorDoc* CMainFrame::OpenDocumentFile(const QString& path)
{
    if (CTessellorDoc* open = m_template->FindDocument(path)) {
        const std::vector<CChildFrame*> children = GetChildFrames(open);
        if (!children.empty()) {
            m_tabArea->SetActiveChild(children.front());
            children.front()->setFocus(Qt::OtherFocusReason);
        }
        return open;
    }
    if (IsPnmlPath(path))
        return ImportPnml(path);
    QString error;
    CTessellorDoc* document = m_template->OpenDocumentFile(path, error);
    if (!document) {
        // Opening pushed the failed document's settings; the active document's come back.
        if (CTessellorDoc* active = GetActiveDocument())
            active->PushSettings();
        ShowError(tr("Cannot open %1:\n%2").arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    m_app->GetRecentFiles().Add(path);
    CreateChild(document);
    return document;
}

CTessellorDoc* CMainFrame::ImportPnml(const QString& path)
{
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    QStringList warnings;
    QString error;
    if (!CKPnmlImport::FromFile(path, *document, warnings, error)) {
        if (CTessellorDoc* active = GetActiveDocument())
            active->PushSettings();
        ShowError(tr("Cannot import %1:\n%2").arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    // The net is not stored in our format yet: it has no path, so Save asks for one, and it
    // counts as changed, so closing asks before it is lost.
    document->SetTitle(QFileInfo(path).completeBaseName());
    document->SetModifiedFlag(true);
    CTessellorDoc* result = document.get();
    m_template->AddDocument(std::move(document));
    m_app->GetRecentFiles().Add(path);
    CreateChild(result);
    if (!warnings.isEmpty())
        ShowWarnings(tr("Imported %1 with changes:").arg(QDir::toNativeSeparators(path)), warnings);
    return result;
}

bool CMainFrame::ExportPnml(CTessellorDoc* document, const QString& path)
{
    if (!document)
        return false;
    QStringList warnings;
    const QByteArray bytes = CKPnmlExport::ToBytes(*document, &warnings);
    CSafeFileWriter writer(path);
    if (!writer.Write(bytes)) {
        ShowError(tr("Cannot export %1:\n%2").arg(QDir::toNativeSeparators(path), writer.ErrorString()));
        return false;
    }
    if (!warnings.isEmpty())
        ShowWarnings(tr("Exported %1; other tools will not see everything:").arg(QDir::toNativeSeparators(path)), warnings);
    return true;
}

bool CMainFrame::ExportPicture(CTessellorDoc* document, const QString& path, int zoom, bool netOnly)
{
    if (!document)
        return false;
    QByteArray bytes;
    QString error;
    CKSheetPainter painter(*document);
    if (netOnly)
        painter.SetPictureArea(CKSheetPainter::ContentArea(*document, PictureMargin));
    if (painter.RenderPicture(CKSheetPainter::FormatOfPath(path), zoom, bytes, error)) {
        CSafeFileWriter writer(path);
        if (writer.Write(bytes))
            return true;
        error = writer.ErrorString();
    }
    ShowError(tr("Cannot export %1:\n%2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

QString CMainFrame::ExportName(CTessellorDoc* document, const QString& extension) const
{
    const QFileInfo stored(document->GetPathName());
    const QString base = document->GetPathName().isEmpty() ? document->GetTitle()
                                                            : stored.dir().filePath(stored.completeBaseName());
    return base + extension;
}

void CMainFrame::OnExportPnml()
{
    CTessellorDoc* document = GetActiveDocument();
    if (!document)
        return;
    QString path = AskExportFileName(tr("Export PNML"), ExportName(document, QStringLiteral(".pnml")), PnmlFilter());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pnml");
    ExportPnml(document, path);
}

void CMainFrame::OnExportPicture()
{
    CTessellorDoc* document = GetActiveDocument();
    if (!document)
        return;
    const QString filter = tr("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
    QString path = AskExportFileName(tr("Export Picture"), ExportName(document, QStringLiteral(".png")), filter);
    if (path.isEmpty())
        return;
    // The extension chooses the format; a name without one gets the PNG it is written as.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    const int area = AskPictureArea();
    if (area == PictureCancelled)
        return;
    // The picture shows the sheet as large as the user sees it.
    CTessellorView* view = GetActiveView();
    ExportPicture(document, path, view ? view->GetZoomPercent() : 100, area == PictureNetOnly);
}

void CMainFrame::SetAnalysisDocument(CTessellorDoc* document)
{
    if (document == m_analysisDocument)
        return;
    m_analysisDocument = document;
    m_analysisPane->SetDocument(document);
    m_historyPane->SetDocument(document);
    m_statisticsPane->SetDocument(document);
}

CChildFrame* CMainFrame::NewWindow(CTessellorDoc* document)
{
    if (!document || !m_template->Contains(document))
        return nullptr;
    CTessellorView* model = GetActiveDocument() == document ? GetActiveView() : nullptr;
    CChildFrame* child = CreateChild(document);
    if (model)
        child->GetActiveView()->SetZoomPercent(model->GetZoomPercent());
    return child;
}

bool CMainFrame::SaveDocument(CTessellorDoc* document, const QString& path)
{
    m_conversionCancelled = false;
    if (!document->OnSaveDocument(path)) {
        // A conversion the user declined is no error.
        if (!m_conversionCancelled)
            ShowError(tr("Cannot save %1:\n%2").arg(QDir::toNativeSeparators(path), document->LastError()));
        return false;
    }
    m_app->GetRecentFiles().Add(path);
    UpdateCommandStates();
    return true;
}

bool CMainFrame::SaveDocument(CTessellorDoc* document)
{
    if (document->GetPathName().isEmpty())
        return SaveDocumentAs(document);
    return SaveDocument(document, document->GetPathName());
}

bool CMainFrame::SaveDocumentAs(CTessellorDoc* document)
{
    QString path = AskSaveFileName(document);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += CKAppStrings::DefaultExtension();
    return SaveDocument(document, path);
}

bool CMainFrame::MaybeSave(CTessellorDoc* document)
{
    if (!document->IsModified())
        return true;
    // The user sees which net the question is about.
    const std::vector<CChildFrame*> children = GetChildFrames(document);
    if (!children.empty())
        m_tabArea->SetActiveChild(children.front());
    const int answer = AskSaveChanges(document);
    if (answer == QMessageBox::Save)
        return SaveDocument(document);
    return answer == QMessageBox::Discard;
}

bool CMainFrame::CloseChild(CChildFrame* child)
{
    CTessellorDoc* document = child->GetDocument();
    if (GetChildFrames(document).size() > 1) {
        DestroyChild(child);
        UpdateCommandStates();
        return true;
    }
    return CloseDocument(document);
}

bool CMainFrame::CloseDocument(CTessellorDoc* document)
{
    if (!document || !MaybeSave(document))
        return false;
    if (document == m_analysisDocument)
        SetAnalysisDocument(nullptr);
    for (CChildFrame* child : GetChildFrames(document))
        DestroyChild(child);
    m_template->RemoveDocument(document);
    UpdateCommandStates();
    return true;
}

bool CMainFrame::CloseAllDocuments()
{
    // Every question first: a Cancel anywhere keeps everything open.
    std::vector<CTessellorDoc*> documents;
    for (const auto& document : m_template->GetDocuments())
        documents.push_back(document.get());
    for (CTessellorDoc* document : documents)
        if (!MaybeSave(document))
            return false;
    SetAnalysisDocument(nullptr);
    for (CChildFrame* child : GetChildFrames())
        DestroyChild(child);
    m_template->RemoveAllDocuments();
    UpdateCommandStates();
    return true;
}

void CMainFrame::OnActiveChildChanged(CChildFrame* child)
{
    // The tool bars and the status pane show the active document's settings and state.
    SetAnalysisDocument(child ? child->GetDocument() : nullptr);
    if (child) {
        child->GetDocument()->PushSettings();
        SetSimulationStatus(child->GetDocument()->Simulation().StatusText());
    } else {
        m_statusPane->clear();
    }
    UpdateCommandStates();
}

// ---- Commands ---------------------------------------------------------------------------------

bool CMainFrame::IsViewCommand(int id) const
{
    return CZoomView::IsZoomCommand(id) || (id >= CTessellorView::ID_TOOL_FIRST && id <= CTessellorView::ID_TOOL_LAST) ||
           id == CTessellorView::ID_CANCEL || (id >= AppId::ID_EDIT_CLEAR && id <= CTessellorView::ID_EDIT_SELECT_ALL) ||
           (id >= CTessellorView::ID_PROPERTY_FIRST && id <= CTessellorView::ID_PROPERTY_LAST) ||
           (id >= CTessellorView::ID_TOGGLE_FIRST && id <= CTessellorView::ID_TOGGLE_LAST) ||
           (id >= CTessellorView::ID_ARRANGE_FIRST && id <= CTessellorView::ID_ARRANGE_LAST);
}

bool CMainFrame::IsDocumentCommand(int id) const
{
    return (id >= CTessellorDoc::ID_VIEW_GRID && id <= CTessellorDoc::ID_PAPER_COLOR) || id == CTessellorDoc::ID_VIEW_LABELS ||
           id == ID_EDIT_UNDO || id == ID_EDIT_REDO ||
           (id >= CTessellorDoc::ID_SIM_SPEED && id <= CTessellorDoc::ID_SIM_LAST);
}

COutputWndTab* CMainFrame::FocusedOutputTab() const
{
    return qobject_cast<COutputWndTab*>(QApplication::focusWidget());
}

bool CMainFrame::OnCommand(int id)
{
    using namespace AppId;
    CChildFrame* child = GetActiveChild();
    CTessellorDoc* document = GetActiveDocument();
    bool handled = true;
    switch (id) {
    case ID_FILE_NEW:
        NewDocument();
        break;
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case ID_FILE_CLOSE:
        if (document)
            CloseDocument(document);
        break;
    case ID_FILE_SAVE:
        if (document)
            SaveDocument(document);
        break;
    case ID_FILE_SAVE_AS:
        if (document)
            SaveDocumentAs(document);
        break;
    case ID_FILE_IMPORT_PNML: {
        const QString path = AskImportFileName();
        if (!path.isEmpty())
            ImportPnml(path);
        break;
    }
    case ID_FILE_EXPORT_PNML:
        OnExportPnml();
        break;
    case ID_FILE_EXPORT_PICTURE:
        OnExportPicture();
        break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrint(id);
        break;
    case ID_FILE_PRINT_SETUP:
        m_app->OnFilePrintSetup();
        break;
    case ID_APP_EXIT:
        close();
        break;
    case ID_APP_ABOUT:
        m_app->OnShowAbout();
        break;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case ID_VIEW_OUTPUTWND:
        m_outputPane->ShowAndActivate();
        break;
    case ID_VIEW_ANALYSISWND:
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
        if (id == ID_EDIT_CLEAR && FocusedOutputTab()) {
            FocusedOutputTab()->OnEditClear();
        } else if (id == ID_EDIT_COPY && FocusedOutputTab()) {
            FocusedOutputTab()->copy();
        } else if (IsViewCommand(id)) {
            CTessellorView* view = GetActiveView();
            handled = view && view->OnCommand(id);
        } else if (IsDocumentCommand(id)) {
            handled = document && document->OnCommand(id);
        } else {
            handled = false;
        }
        break;
    }
    UpdateCommandStates();
    return handled;
}

CommandState CMainFrame::CommandStateOf(int id) const
{
    using namespace AppId;
    if (IsViewCommand(id)) {
        if ((id == ID_EDIT_CLEAR || id == ID_EDIT_COPY) && FocusedOutputTab())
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
        state.checked = m_fullScreen;
        break;
    default:
        break; // always available; the output window command is never shown checked
    }
    return state;
}

void CMainFrame::UpdateCommandStates()
{
    using namespace AppId;
    for (const auto& [id, action] : m_commands) {
        if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST)
            continue;
        const CommandState state = CommandStateOf(id);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked || state.radio);
    }
    m_ribbon->UpdateStates([this](int id) { return CommandStateOf(id); });
    UpdateHistoryTexts();
    CTessellorView* view = GetActiveView();
    m_zoomPane->setText(view ? QStringLiteral("%1 %").arg(view->GetZoomPercent()) : QString());

    CChildFrame* child = GetActiveChild();
    for (CChildFrame* each : GetChildFrames()) {
        CTessellorDoc* shown = each->GetDocument();
        m_tabArea->SetTabTitle(each, GetChildTitle(each),
                               shown->GetPathName().isEmpty() ? shown->GetTitle() : QDir::toNativeSeparators(shown->GetPathName()));
    }
    if (child) {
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
    for (int id : {int(ID_EDIT_UNDO), int(ID_EDIT_REDO)}) {
        const QString text = document ? (id == ID_EDIT_UNDO ? document->UndoText() : document->RedoText())
                                      : (id == ID_EDIT_UNDO ? tr("Undo") : tr("Redo"));
        for (QWidget* element : m_ribbon->GetElementsByID(id)) {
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
    if (index == -1) {
        view->EndPreview();
        return;
    }
    const int id = m_ribbon->GetElementID(element);
    view->BeginPreview(id);
    CKPropertyValue value(id);
    switch (id) {
    case ID_LINE_COLOR:
    case ID_FILL_COLOR:
    case ID_BACK_COLOR:
    case ID_PROP_TEXT_COLOR: {
        auto* color = qobject_cast<CKRibbonColorButton*>(element);
        if (!color)
            return;
        QColor shown = color->GetHighlightedColor();
        shown.setAlpha(255);
        value.SetColor(shown.rgba());
        break;
    }
    case ID_LINE_WIDTH:
    case ID_DASH_STYLE:
    case ID_FILL_STYLE:
        value.SetIntUnchecked(CKRibbonBar::ValueFromItem(id, index));
        break;
    case ID_FONT_NAME:
    case ID_FONT_SIZE:
        if (auto* combo = qobject_cast<QComboBox*>(element)) {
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
    auto* group = new QActionGroup(menu);
    int number = 0;
    for (CChildFrame* child : children) {
        ++number;
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(GetChildTitle(child))
                                         : QStringLiteral("%1 %2").arg(number).arg(GetChildTitle(child));
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(child == GetActiveChild());
        action->setActionGroup(group);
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
        menu.addAction(tr("&Cancel"));
    }
    menu.exec(globalPos);
}

void CMainFrame::UpdateRecentFileMenu()
{
    const QStringList& files = m_app->GetRecentFiles().GetFiles();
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

void CMainFrame::OnFileOpen()
{
    for (const QString& path : AskOpenFileNames())
        OpenDocumentFile(path);
}

void CMainFrame::OnOpenRecentFile(int index)
{
    const QStringList files = m_app->GetRecentFiles().GetFiles();
    if (index < 0 || index >= files.size())
        return;
    const QString path = files[index];
    // An entry that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
        m_app->GetRecentFiles().Remove(path);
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
        m_stateBeforeFullScreen = saveState(WorkspaceVersion);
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

void CMainFrame::OnFilePrint(int id)
{
    CTessellorView* view = GetActiveView();
    if (!view)
        return;
    // A run pauses while its net is printed, so the picture shows one marking.
    CKSimulation& simulation = view->GetDocument()->Simulation();
    const int mode = simulation.Mode();
    if (simulation.IsRunning() && (mode == CKSimulation::ModeRun || mode == CKSimulation::ModeRunFast))
        simulation.OnCommand(CKSimulation::ID_SIM_PAUSE);
    SetSimulationStatus(simulation.StatusText());

    QPrinter* printer = m_app->GetPrinter();
    if (id == AppId::ID_FILE_PRINT) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() == QDialog::Accepted)
            view->PrintSheet(printer);
    } else if (id == AppId::ID_FILE_PRINT_DIRECT) {
        if (!printer->isValid() && printer->outputFileName().isEmpty()) {
            ShowError(tr("No printer is available. Choose one with Print Setup."));
            return;
        }
        view->PrintSheet(printer);
    } else {
        QPrintPreviewDialog dialog(printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, view, [view](QPrinter* target) { view->PrintSheet(target); });
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            if (m_app->GetPreviewPages() == 2)
                preview->setViewMode(QPrintPreviewWidget::FacingPagesView);
            else
                preview->setViewMode(QPrintPreviewWidget::SinglePageView);
            connect(&dialog, &QDialog::finished, this, [this, preview] {
                m_app->SetPreviewPages(preview->viewMode() == QPrintPreviewWidget::SinglePageView ? 1 : 2);
            });
        }
        dialog.exec();
    }
}

// ---- Workspace --------------------------------------------------------------------------------

void CMainFrame::SaveWorkspace(QSettings& settings) const
{
    // Full screen is a passing state: the layout from before it is kept.
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(StateKey, m_fullScreen ? m_stateBeforeFullScreen : saveState(WorkspaceVersion));
    settings.setValue(TabGroupsKey, m_tabArea->SaveLayout());
    settings.setValue(RibbonMinimizedKey, m_ribbon->IsMinimized());
    QStringList quickAccess;
    for (int id : m_ribbon->GetQuickAccessIds())
        quickAccess.push_back(QString::number(id));
    settings.setValue(QuickAccessKey, quickAccess);
}

void CMainFrame::LoadWorkspace(QSettings& settings)
{
    // Values that do not fit (damaged or from another version) are passed over.
    // A geometry that fits no screen (another monitor set-up, or damaged values) gives way to
    // the default one.
    const QVariant geometry = settings.value(GeometryKey);
    if (geometry.typeId() == QMetaType::QByteArray) {
        const QRect defaultGeometry = this->geometry();
        const bool moved = testAttribute(Qt::WA_Moved);
        // Qt moves a window it finds off every screen; such a window is not the one saved, so
        // the saved rectangles are looked at before it does.
        QRect savedFrame;
        QRect savedNormal;
        const bool fits = SavedRectangles(geometry.toByteArray(), &savedFrame, &savedNormal) && FitsAScreen(savedFrame)
                       && FitsAScreen(savedNormal);
        if (!fits || !restoreGeometry(geometry.toByteArray()) || !FitsAScreen(this->geometry())
            || !FitsAScreen(normalGeometry())) {
            setWindowState(Qt::WindowNoState);
            setGeometry(defaultGeometry);
            setAttribute(Qt::WA_Moved, moved);
        }
    }
    const QVariant state = settings.value(StateKey);
    if (state.typeId() == QMetaType::QByteArray)
        m_layoutRestored = restoreState(state.toByteArray(), WorkspaceVersion);
    const QVariant groups = settings.value(TabGroupsKey);
    if (groups.typeId() == QMetaType::QByteArray)
        m_tabArea->RestoreLayout(groups.toByteArray());
    m_ribbon->SetMinimized(settings.value(RibbonMinimizedKey, false).toBool());
    // Ids of commands no control carries any more are passed over.
    const QVariant quickAccess = settings.value(QuickAccessKey);
    if (quickAccess.typeId() == QMetaType::QStringList || quickAccess.typeId() == QMetaType::QString) {
        QList<int> ids;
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
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    m_app->SaveSettings();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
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
    event->acceptProposedAction();
    activateWindow();
    for (const QString& file : files)
        OpenDocumentFile(file);
}

// ---- Questions --------------------------------------------------------------------------------

void CMainFrame::ShowError(const QString& message)
{
    QMessageBox::critical(this, CKAppStrings::Get(AppId::IDS_APP_TITLE), message);
}

void CMainFrame::ShowWarnings(const QString& title, const QStringList& warnings)
{
    QMessageBox::warning(this, CKAppStrings::Get(AppId::IDS_APP_TITLE), title + QLatin1Char('\n') + warnings.join(QLatin1Char('\n')));
}

int CMainFrame::AskSaveChanges(CTessellorDoc* document)
{
    return QMessageBox::warning(this, CKAppStrings::Get(AppId::IDS_APP_TITLE), tr("Save changes to %1?").arg(document->GetTitle()),
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
}

QStringList CMainFrame::AskOpenFileNames()
{
    // Our own nets first; PNML nets are imported.
    return QFileDialog::getOpenFileNames(this, tr("Open"), QString(), FilterText() + QStringLiteral(";;") + PnmlFilter());
}

QString CMainFrame::AskImportFileName()
{
    return QFileDialog::getOpenFileName(this, tr("Import PNML"), QString(), PnmlFilter());
}

QString CMainFrame::AskExportFileName(const QString& caption, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(this, caption, suggested, filter);
}

int CMainFrame::AskPictureArea()
{
    QMessageBox box(QMessageBox::Question, tr("Export Picture"), tr("What should the picture show?"),
                    QMessageBox::NoButton, this);
    QPushButton* net = box.addButton(tr("The &Net Only"), QMessageBox::AcceptRole);
    QPushButton* sheet = box.addButton(tr("The &Whole Sheet"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(net);
    box.setInformativeText(tr("The net only is cut to the objects with a margin around them."));
    box.exec();
    if (box.clickedButton() == net)
        return PictureNetOnly;
    if (box.clickedButton() == sheet)
        return PictureWholeSheet;
    return PictureCancelled;
}

QString CMainFrame::AskSaveFileName(CTessellorDoc* document)
{
    const QString suggested = document->GetPathName().isEmpty() ? document->GetTitle() + CKAppStrings::DefaultExtension()
                                                                : document->GetPathName();
    return QFileDialog::getSaveFileName(this, tr("Save As"), suggested, FilterText());
}

// ---- Simulation notifier and conversion prompt ------------------------------------------------

void CMainFrame::Notify(int code, CKSimulation* simulation)
{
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
    if (m_notifyingSimulation && (!active || &active->Simulation() != m_notifyingSimulation))
        return;
    m_statusPane->setText(text);
    m_statusPane->setAccessibleDescription(text);
}

bool CMainFrame::ConfirmConversion(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, CKAppStrings::Get(AppId::IDS_APP_TITLE), message, QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    const bool confirmed = box.exec() == QMessageBox::Ok;
    m_conversionCancelled = !confirmed;
    return confirmed;
}
