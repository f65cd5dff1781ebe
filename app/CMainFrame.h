// The main window: the document windows as tabs in tab groups, the docked output pane, the
// status bar with its simulation pane, and the window-level commands (new window, tab groups,
// split, next pane, full screen, windows manager). It is the process's receiver of simulation
// notifications and asks before an old-format net is converted.
//
// The ribbon carries every command; each command is keyed by its numeric id and routed like the
// framework routes it: to the focused output tab, the active view, its document or the frame.
// Commands with keys or menu entries also have an action of the window (shortcuts, the
// application menu, the tab menus). The ribbon's live preview reaches the active view here.
#pragma once

#include "document/CKConversionPrompt.h"
#include "model/CKPropertyValue.h"
#include "platform/CommandState.h"
#include "simulation/CKSimulationNotifier.h"

#include <QByteArray>
#include <QMainWindow>

#include <map>
#include <vector>

class CAnalysisPane;
class CHistoryPane;
class CStatisticsPane;
class CChildFrame;
class CKMdiTabArea;
class CKMultiDocTemplate;
class COutputWnd;
class CKRibbonBar;
class CTessellorApp;
class CTessellorDoc;
class CTessellorView;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QSettings;

class CMainFrame : public QMainWindow, public CKSimulationNotifier, public CKConversionPrompt {
    Q_OBJECT
public:
    CMainFrame(CTessellorApp* app, CKMultiDocTemplate* docTemplate, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // ---- Parts of the window
    COutputWnd* GetOutputPane() const { return m_outputPane; }
    CKMdiTabArea* GetTabArea() const { return m_tabArea; }
    CKRibbonBar* GetRibbonBar() const { return m_ribbon; }
    QLabel* GetStatusPane() const { return m_statusPane; }
    CAnalysisPane* GetAnalysisPane() const { return m_analysisPane; }
    QDockWidget* GetAnalysisDock() const { return m_analysisDock; }
    CHistoryPane* GetHistoryPane() const { return m_historyPane; }
    QDockWidget* GetHistoryDock() const { return m_historyDock; }
    CStatisticsPane* GetStatisticsPane() const { return m_statisticsPane; }
    QDockWidget* GetStatisticsDock() const { return m_statisticsDock; }
    // The action of a command id, or null.
    QAction* GetCommand(int id) const;

    // ---- Documents and their windows
    CChildFrame* GetActiveChild() const;
    CTessellorView* GetActiveView() const;
    CTessellorDoc* GetActiveDocument() const;
    // The document windows, group by group; only those of the document when one is given.
    std::vector<CChildFrame*> GetChildFrames(const CTessellorDoc* document = nullptr) const;
    // The window's title: the document's title, ":n" when the document has several windows, and
    // "*" while it has unsaved changes.
    QString GetChildTitle(const CChildFrame* child) const;

    CTessellorDoc* NewDocument();
    // Opens the file in a new window, or activates the window that already shows it. A file that
    // cannot be read is reported and gives null. PNML files are imported.
    CTessellorDoc* OpenDocumentFile(const QString& path);
    // Imports a PNML net as a new, unsaved document named after the file; what the import dropped
    // or changed is shown. A file that cannot be imported is reported and gives null.
    CTessellorDoc* ImportPnml(const QString& path);
    // Writes the document as PNML, or its sheet as a picture (PNG, SVG or PDF by the extension)
    // at a zoom in percent: the whole sheet, or only the net with a margin. The target is
    // replaced only by a complete file; a failure is reported and gives false.
    bool ExportPnml(CTessellorDoc* document, const QString& path);
    bool ExportPicture(CTessellorDoc* document, const QString& path, int zoom = 100, bool netOnly = false);
    // The margin around the net in a picture of the net only, in sheet units.
    static constexpr int PictureMargin = 20;
    enum PictureChoice { PictureCancelled = -1, PictureWholeSheet = 0, PictureNetOnly = 1 };
    // A further window on the document, as a new tab of the active group.
    CChildFrame* NewWindow(CTessellorDoc* document);
    // Saves under the path without asking anything but the conversion question.
    bool SaveDocument(CTessellorDoc* document, const QString& path);
    bool SaveDocument(CTessellorDoc* document);
    bool SaveDocumentAs(CTessellorDoc* document);
    // Closes the window; the last window of a document closes the document, after asking about
    // unsaved changes. False when the user cancelled.
    bool CloseChild(CChildFrame* child);
    bool CloseDocument(CTessellorDoc* document);
    // Asks about every modified document, then closes all of them; false when cancelled.
    bool CloseAllDocuments();

    // ---- Commands
    // Runs a command by id, with the value its control sent (type None when it sent none); the
    // command table says who carries it out. False when nothing handles it.
    bool OnCommand(int id, const CKPropertyValue& value = CKPropertyValue());
    // Brings every action in line with its command's update rule, and the titles with the
    // documents.
    void UpdateCommandStates();
    // What the update rule of the command says now.
    CommandState CommandStateOf(int id) const;
    // Live preview: the item of a gallery, palette or list under the pointer is shown on the
    // active view's selection; index -1 ends the preview and restores the objects.
    void OnHighlightRibbonListItem(int index, QWidget* element);
    // Fills a window menu: New Window, the open document windows and "Windows...".
    void FillWindowMenu(QMenu* menu);
    bool IsFullScreenMode() const { return m_fullScreen; }

    // ---- Workspace kept between sessions
    void SaveWorkspace(QSettings& settings) const;
    void LoadWorkspace(QSettings& settings);

    // ---- CKSimulationNotifier, CKConversionPrompt
    void Notify(int code, CKSimulation* simulation) override;
    void SetSimulationStatus(const QString& text) override;
    bool ConfirmConversion(const QString& message) override;

protected:
    // The message of a failed open, save or print.
    virtual void ShowError(const QString& message);
    // What an import or export dropped or changed, one line per kind.
    virtual void ShowWarnings(const QString& title, const QStringList& warnings);
    // Save, Discard or Cancel (QMessageBox buttons) for a document with unsaved changes.
    virtual int AskSaveChanges(CTessellorDoc* document);
    // The file names chosen in the dialogs; empty when cancelled.
    virtual QStringList AskOpenFileNames();
    virtual QString AskSaveFileName(CTessellorDoc* document);
    virtual QString AskImportFileName();
    // The target of an export, offered under the filter with the suggested name; empty when
    // cancelled.
    virtual QString AskExportFileName(const QString& caption, const QString& suggested, const QString& filter);
    // What a picture shows: the net only (the default) or the whole sheet; a PictureChoice.
    virtual int AskPictureArea();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateCommands();
    void CreateRibbon();
    void UpdateHistoryTexts();
    void CreateStatusBar();
    // Makes the window's action of a command from its row of the command table.
    QAction* AddCommand(int id);
    void UpdateRecentFileMenu();
    void ShowTabMenu(const QPoint& globalPos, bool dropped);
    CChildFrame* CreateChild(CTessellorDoc* document);
    void DestroyChild(CChildFrame* child);
    void OnActiveChildChanged(CChildFrame* child);
    void OnFileOpen();
    void OnExportPnml();
    void OnExportPicture();
    // Gives the analysis pane the document it follows; a document about to go leaves it first.
    void SetAnalysisDocument(CTessellorDoc* document);
    // The name an export of the document suggests, with the extension.
    QString ExportName(CTessellorDoc* document, const QString& extension) const;
    void OnOpenRecentFile(int index);
    void OnToggleFullScreen();
    void OnWindowsDialog();
    void OnFilePrint(int id);
    // Whether unsaved changes of the document may go: saves them when the user says so.
    bool MaybeSave(CTessellorDoc* document);
    bool IsViewCommand(int id) const;
    bool IsDocumentCommand(int id) const;
    // The focused output tab, when the keyboard is there.
    class COutputWndTab* FocusedOutputTab() const;

    CTessellorApp* m_app;
    CKMultiDocTemplate* m_template;
    CKMdiTabArea* m_tabArea = nullptr;
    COutputWnd* m_outputPane = nullptr;
    QDockWidget* m_analysisDock = nullptr;
    CAnalysisPane* m_analysisPane = nullptr;
    QDockWidget* m_historyDock = nullptr;
    CHistoryPane* m_historyPane = nullptr;
    CTessellorDoc* m_analysisDocument = nullptr;
    QDockWidget* m_statisticsDock = nullptr;
    CStatisticsPane* m_statisticsPane = nullptr;
    CKRibbonBar* m_ribbon = nullptr;
    QMenu* m_switchMenu = nullptr;
    QLabel* m_statusPane = nullptr;
    QLabel* m_zoomPane = nullptr;
    std::vector<QAction*> m_recentActions;
    std::map<int, QAction*> m_commands;
    CKSimulation* m_notifyingSimulation = nullptr;
    bool m_conversionCancelled = false;
    bool m_fullScreen = false;
    bool m_shown = false;
    bool m_layoutRestored = false;
    QByteArray m_stateBeforeFullScreen;
    Qt::WindowStates m_windowStateBeforeFullScreen;
};
