// The main window: the document windows as tabs in tab groups, the docked output pane, the
// status bar with its simulation pane, and the window-level commands (new window, tab groups,
// split, next pane, full screen, windows manager). It is the process's receiver of simulation
// notifications and asks before an old-format net is converted.
//
// The file commands go to the document manager, which asks the frame for the documents'
// windows; the print commands go to the print controller.
//
// The ribbon carries every command; each command is keyed by its numeric id and routed like the
// framework routes it: to the focused output tab, the active view, its document or the frame.
// Commands with keys or menu entries also have an action of the window (shortcuts, the
// application menu, the tab menus). The ribbon's live preview reaches the active view here.
#pragma once

#include "app/CKDocumentWindows.h"
#include "document/CKConversionPrompt.h"
#include "model/CKPropertyValue.h"
#include "platform/CommandState.h"
#include "simulation/CKSimulationNotifier.h"

#include <QByteArray>
#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

class CAnalysisPane;
class CHistoryPane;
class CStatisticsPane;
class CChildFrame;
class CKDocumentManager;
class CKPrintController;
class CKUserPrompts;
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

class CMainFrame : public QMainWindow,
                   public CKSimulationNotifier,
                   public CKConversionPrompt,
                   public CKDocumentWindows {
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
    CTessellorDoc* GetActiveDocument() const override;
    // The document windows, group by group; only those of the document when one is given.
    std::vector<CChildFrame*> GetChildFrames(const CTessellorDoc* document = nullptr) const;
    // The window's title: the document's title, ":n" when the document has several windows, and
    // "*" while it has unsaved changes.
    QString GetChildTitle(const CChildFrame* child) const;

    // New, open, import, save, close, recent files and exports.
    CKDocumentManager* GetDocumentManager() const { return m_documents.get(); }
    // Who answers the questions of the file and print commands (tests answer themselves); null
    // gives the dialogs back.
    void SetPrompts(CKUserPrompts* prompts);
    // A further window on the document, as a new tab of the active group.
    CChildFrame* NewWindow(CTessellorDoc* document);
    // Closes the window; the last window of a document closes the document, after asking about
    // unsaved changes. False when the user cancelled.
    bool CloseChild(CChildFrame* child);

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
    // ---- CKDocumentWindows
    void OpenWindow(CTessellorDoc* document) override;
    void ShowDocument(CTessellorDoc* document, bool focus) override;
    void CloseWindows(CTessellorDoc* document) override;
    int GetActiveZoomPercent() const override;
    void DocumentsChanged() override;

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
    // Gives the analysis pane the document it follows; a document about to go leaves it first.
    void SetAnalysisDocument(CTessellorDoc* document);
    void OnOpenRecentFile(int index);
    void OnToggleFullScreen();
    void OnWindowsDialog();
    bool IsViewCommand(int id) const;
    bool IsDocumentCommand(int id) const;
    // The focused output tab, when the keyboard is there.
    class COutputWndTab* FocusedOutputTab() const;

    CTessellorApp* m_app;
    CKMultiDocTemplate* m_template;
    std::unique_ptr<CKUserPrompts> m_dialogs;
    std::unique_ptr<CKDocumentManager> m_documents;
    std::unique_ptr<CKPrintController> m_printing;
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
    bool m_fullScreen = false;
    bool m_shown = false;
    bool m_layoutRestored = false;
    QByteArray m_stateBeforeFullScreen;
    Qt::WindowStates m_windowStateBeforeFullScreen;
};
