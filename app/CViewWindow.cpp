/*
 * Holds one document and one view of it, and replaces the pair whenever another net is created or
 * opened. Actions carry a command id, which goes to the view or, for grid, labels and simulation,
 * to the document; UpdateCommandStates then asks both for the states to show. A timer repeats that
 * refresh, so changes made without an action appear too. Simulation reports and the conversion
 * question arrive through the interfaces the constructor registers. The view points at the
 * document, so it has to be deleted first.
 */
#include "app/CViewWindow.h"

#include "app/COutputDock.h"
#include "app/CSimulationBar.h"
#include "model/CKRibbonValues.h"
#include "document/CTessellorDoc.h"
#include "view/CTessellorView.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

const char* const kFileFilter = "Tessellor Nets (*.tlr)";

// New documents are named TLR1, TLR2, ... in the order they are created in the process.
QString NextNewTitle()
{
    // The counter is static, so all windows of the process share the numbering, and the number of
    // a closed document is not used again.
    static int counter = 0;
    return QStringLiteral("TLR%1").arg(++counter);
}

} // namespace

// The order matters. CreateMenus takes actions from the simulation bar, and NewDocument pushes
// settings and refreshes the states, which needs the bars, the dock, the labels and the
// registrations. The document therefore comes last.
CViewWindow::CViewWindow(QWidget* parent) : QMainWindow(parent)
{
    // The bar gets a callback instead of the document, which does not exist yet and is replaced
    // later; SendSimulationCommand uses the one current at each call.
    m_simulationBar = new CSimulationBar([this](int id) { SendSimulationCommand(id); }, this);
    m_output = new COutputDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_output);
    CreateEditBar();
    addToolBarBreak();
    addToolBar(m_simulationBar);
    CreateMenus();

    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setMinimumWidth(60);
    m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setToolTip(tr("Simulation Status"));
    m_statusLabel->setMinimumWidth(180);
    statusBar()->addPermanentWidget(m_statusLabel);
    statusBar()->addPermanentWidget(m_zoomLabel);

    CKSimulationNotifier::Install(this);
    CKRibbonValues::SetInstance(m_simulationBar);
    CKConversionPrompt::SetInstance(this);
    NewDocument();

    // Update rules are evaluated a few times a second, as the framework does when idle.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CViewWindow::UpdateCommandStates);
    timer->start(200);
    resize(1100, 800);
    // The reports are short: the net keeps most of the height.
    resizeDocks({m_output}, {140}, Qt::Vertical);
}

CViewWindow::~CViewWindow()
{
    // The view goes before the document it shows, and the document (whose simulation reports
    // here) before the window stops being the notifier.
    delete m_view;
    m_view = nullptr;
    m_document.reset();
    // Each registration is withdrawn only if it still names this window or its bar, so one that
    // another window has made since then stays in place.
    if (CKSimulationNotifier::Instance() == this)
        CKSimulationNotifier::Install(nullptr);
    if (CKRibbonValues::Instance() == m_simulationBar)
        CKRibbonValues::SetInstance(nullptr);
    if (CKConversionPrompt::Instance() == this)
        CKConversionPrompt::SetInstance(nullptr);
}

// ---- Building ---------------------------------------------------------------------------------

void CViewWindow::CreateEditBar()
{
    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct { const char* text; int id; } toolButtons[] = {
        {"Select", CTessellorView::ID_TOOL_SELECT},       {"Position", CTessellorView::ID_TOOL_POSITION},
        {"Transition", CTessellorView::ID_TOOL_TRANSITION}, {"Arc", CTessellorView::ID_TOOL_ARC},
        {"Rectangle", CTessellorView::ID_TOOL_RECTANGLE}, {"Rounded", CTessellorView::ID_TOOL_ROUNDRECT},
        {"Ellipse", CTessellorView::ID_TOOL_ELLIPSE},     {"Line", CTessellorView::ID_TOOL_LINE},
        {"Polygon", CTessellorView::ID_TOOL_POLYGON},     {"Text", CTessellorView::ID_TOOL_TEXT},
    };
    for (const auto& button : toolButtons)
        tools->addAction(AddViewCommand(QString::fromLatin1(button.text), button.id, true));
    tools->addSeparator();
    tools->addAction(AddViewCommand(tr("Zoom in"), CZoomView::ID_VIEW_ZOOMIN, true));
    tools->addAction(AddViewCommand(tr("Zoom out"), CZoomView::ID_VIEW_ZOOMOUT, true));
    tools->addAction(AddViewCommand(tr("Zoom off"), CZoomView::ID_VIEW_ZOOMOFF, false));
    tools->addAction(AddViewCommand(tr("Fit to window"), CZoomView::ID_VIEW_ZOOMTOFIT, false));
}

void CViewWindow::CreateMenus()
{
    // The program's keys are those of its accelerator table: no file keys, copy on Ctrl+Insert
    // only; Esc and Delete reach the view as keys.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), this, &CViewWindow::OnFileNew);
    file->addAction(tr("&Open..."), this, &CViewWindow::OnFileOpen);
    file->addAction(tr("&Save"), this, &CViewWindow::OnFileSave);
    file->addAction(tr("Save &As..."), this, &CViewWindow::OnFileSaveAs);
    file->addSeparator();
    file->addAction(AddViewCommand(tr("&Print..."), CTessellorView::ID_FILE_PRINT, false));
    file->addAction(AddViewCommand(tr("Print Pre&view"), CTessellorView::ID_FILE_PRINT_PREVIEW, false));
    file->addSeparator();
    file->addAction(tr("E&xit"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(AddViewCommand(tr("Cu&t"), CTessellorView::ID_EDIT_CUT, false,
                                   {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    edit->addAction(AddViewCommand(tr("&Copy"), CTessellorView::ID_EDIT_COPY, false,
                                   {QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    edit->addAction(AddViewCommand(tr("&Paste"), CTessellorView::ID_EDIT_PASTE, false,
                                   {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}));
    edit->addSeparator();
    edit->addAction(AddViewCommand(tr("Select &All"), CTessellorView::ID_EDIT_SELECT_ALL, false));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(AddDocumentCommand(tr("Show &Grid"), CTessellorDoc::ID_VIEW_GRID));
    view->addAction(AddDocumentCommand(tr("&Align to Grid"), CTessellorDoc::ID_ALIGN_GRID));
    view->addAction(AddDocumentCommand(tr("Show &Label"), CTessellorDoc::ID_VIEW_LABELS));

    QMenu* simulation = menuBar()->addMenu(tr("&Simulation"));
    // The menu takes the bar's own action objects, so both share one enabled and checked state.
    // UpdateCommandStates refreshes them through the bar, not through the two command lists.
    for (QAction* action : m_simulationBar->GetActions())
        simulation->addAction(action);
    simulation->addSeparator();
    simulation->addAction(tr("&Output Window"), this, [this] { m_output->Activate(); });
}

// The id is kept twice: in the action's data, where UpdateCommandStates reads it, and in the
// handler that sends the command. The handler reads m_view when it runs, so the action still works
// after ShowDocument has replaced the view.
QAction* CViewWindow::AddViewCommand(const QString& text, int id, bool checkable, const QList<QKeySequence>& shortcuts)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setCheckable(checkable);
    action->setShortcuts(shortcuts);
    // setChecked does not emit triggered, so a refresh cannot send commands. Qt has already
    // flipped a checkable action when the handler runs; the refresh then sets the mark to what the
    // view reports.
    connect(action, &QAction::triggered, this, [this, id] {
        m_view->OnCommand(id);
        UpdateCommandStates();
    });
    m_viewCommands.push_back(action);
    return action;
}

// Like AddViewCommand, but the command goes to the document current at that moment. The action is
// checkable in every case, so UpdateCommandStates sets its mark without testing for that.
QAction* CViewWindow::AddDocumentCommand(const QString& text, int id)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, id] {
        m_document->OnCommand(id);
        UpdateCommandStates();
    });
    m_documentCommands.push_back(action);
    return action;
}

// ---- Documents --------------------------------------------------------------------------------

void CViewWindow::NewDocument()
{
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    document->SetTitle(NextNewTitle());
    ShowDocument(std::move(document));
}

bool CViewWindow::OpenDocument(const QString& path)
{
    // The file is loaded into a separate object, and ShowDocument is reached only on success.
    // After a failure the current document, with its unsaved changes, and its view are still in
    // place.
    auto document = std::make_unique<CTessellorDoc>();
    if (!document->OnOpenDocument(path)) {
        // Loading pushed the failed document's settings; show the current document's again.
        if (m_document)
            m_document->PushSettings();
        // One arg call fills both places in a single pass. With two chained calls, a path that
        // contains %2 would have that part replaced by the error text.
        ShowError(tr("Cannot open %1:\n%2").arg(QDir::toNativeSeparators(path), document->LastError()));
        return false;
    }
    ShowDocument(std::move(document));
    return true;
}

bool CViewWindow::SaveDocument(const QString& path)
{
    // Cleared before each save, because ConfirmConversion writes it only when the question is
    // asked. A Cancel left from an earlier save would otherwise hide a real error of this one.
    m_conversionCancelled = false;
    if (!m_document->OnSaveDocument(path)) {
        // A conversion the user declined is no error.
        if (!m_conversionCancelled)
            ShowError(tr("Cannot save %1:\n%2").arg(QDir::toNativeSeparators(path), m_document->LastError()));
        return false;
    }
    UpdateTitle();
    return true;
}

void CViewWindow::ShowDocument(std::unique_ptr<CTessellorDoc> document)
{
    // The old view is deleted here, while the document it shows still exists; the assignment to
    // m_document below destroys that document.
    if (m_view) {
        takeCentralWidget();
        delete m_view;
        m_view = nullptr;
    }
    // The dock outlives the documents shown in it, so the outgoing one is detached before it is
    // destroyed.
    if (m_document)
        m_document->SetOutputTab(nullptr);
    m_document = std::move(document);
    m_document->m_simulation.SetNotifier(this);
    m_document->SetOutputTab(m_output);
    m_output->ShowText(QString());
    m_output->SetLabel(m_document->GetTitle());

    m_view = new CTessellorView(m_document.get(), this);
    setCentralWidget(m_view);
    m_view->OnInitialUpdate();
    m_view->setFocus();
    // Shows the document's speed and limits and, through the simulation, its status.
    m_document->PushSettings();
    UpdateCommandStates();
}

void CViewWindow::OnFileNew()
{
    if (MaybeSave())
        NewDocument();
}

void CViewWindow::OnFileOpen()
{
    // Nothing is dropped at this point: after Discard, a cancelled file dialog or a failed load
    // still leaves the changed document on screen.
    if (!MaybeSave())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QString(), tr(kFileFilter));
    if (!path.isEmpty())
        OpenDocument(path);
}

bool CViewWindow::OnFileSave()
{
    if (m_document->GetPathName().isEmpty())
        return OnFileSaveAs();
    return SaveDocument(m_document->GetPathName());
}

bool CViewWindow::OnFileSaveAs()
{
    // A document without a file is suggested under its title, for example TLR1.tlr, and one with a
    // file under its present path.
    const QString suggested = m_document->GetPathName().isEmpty()
                                  ? m_document->GetTitle() + QStringLiteral(".tlr")
                                  : m_document->GetPathName();
    QString path = QFileDialog::getSaveFileName(this, tr("Save As"), suggested, tr(kFileFilter));
    // An empty path means the dialog was cancelled. That counts as not saved, so MaybeSave also
    // stops the close, new or open that was waiting for it.
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tlr");
    return SaveDocument(path);
}

bool CViewWindow::MaybeSave()
{
    if (!m_document || !m_document->IsModified())
        return true;
    const auto answer = QMessageBox::warning(this, tr("Tessellor"),
                                             tr("Save changes to %1?").arg(m_document->GetTitle()),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Choosing Save lets the caller go on only if the file was written. A cancelled Save As, a
    // declined conversion or a write error gives false, and the document stays.
    if (answer == QMessageBox::Save)
        return OnFileSave();
    return answer == QMessageBox::Discard;
}

void CViewWindow::ShowError(const QString& message)
{
    QMessageBox::critical(this, tr("Tessellor"), message);
}

void CViewWindow::closeEvent(QCloseEvent* event)
{
    // The question comes before the simulation is stopped, so a cancelled close leaves a run
    // going.
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    // The worker ends now, while the window that shows its reports still exists.
    if (m_document->m_simulation.IsRunning())
        m_document->m_simulation.Stop();
    event->accept();
}

// ---- Commands and states ----------------------------------------------------------------------

void CViewWindow::SendSimulationCommand(int id)
{
    m_document->OnCommand(id);
    UpdateCommandStates();
}

void CViewWindow::UpdateCommandStates()
{
    // There is no view while ShowDocument swaps documents or the destructor runs. A simulation
    // report that arrives then ends here instead of reaching a deleted view or document.
    if (!m_view)
        return;
    for (QAction* action : m_viewCommands) {
        const CommandState state = m_view->GetCommandState(action->data().toInt());
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked || state.radio);
    }
    for (QAction* action : m_documentCommands) {
        const CommandState state = m_document->GetCommandState(action->data().toInt());
        action->setEnabled(state.enabled);
        action->setChecked(state.checked);
    }
    m_simulationBar->UpdateStates([this](int id) { return m_document->GetCommandState(id); });
    // The second percent sign has no digit after it, so arg leaves it as text: 100 gives "100 %".
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(m_view->GetZoomPercent()));
    UpdateTitle();
}

void CViewWindow::UpdateTitle()
{
    // Qt puts the modified mark where [*] stands and removes the placeholder otherwise: TLR1 reads
    // "TLR1* - Tessellor" with unsaved changes and "TLR1 - Tessellor" without.
    setWindowTitle(QStringLiteral("%1[*] - Tessellor").arg(m_document->GetTitle()));
    setWindowModified(m_document->IsModified());
}

// ---- Simulation notifier and conversion prompt ------------------------------------------------

void CViewWindow::Notify(int code, CKSimulation* simulation)
{
    CKSimulationNotifier::Notify(code, simulation);
    // A run that ended by itself changes the run buttons' states.
    if (code == CKSimulation::SIM_NOTIFY_STATUS)
        UpdateCommandStates();
}

void CViewWindow::SetSimulationStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

bool CViewWindow::ConfirmConversion(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, tr("Tessellor"), message, QMessageBox::Ok | QMessageBox::Cancel, this);
    const bool confirmed = box.exec() == QMessageBox::Ok;
    // Kept for SaveDocument, which sees only a failed save and needs this to tell a declined
    // conversion from an error.
    m_conversionCancelled = !confirmed;
    return confirmed;
}
