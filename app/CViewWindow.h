// A plain main window around one net view: File, Edit, View and Simulation menus, a tool bar
// with the editing tools and the zoom commands, a simulation tool bar, the view, an output dock
// with the simulation's reports, and a status bar with the zoom and the simulation status. It
// stands in for the main frame until the ribbon exists, and like the main frame it is the
// process's receiver of simulation notifications and asks before an old-format net is converted.
#pragma once

#include "document/CKConversionPrompt.h"
#include "simulation/CKSimulationNotifier.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>

#include <memory>
#include <vector>

class COutputDock;
class CSimulationBar;
class CTessellorDoc;
class CTessellorView;
class QAction;
class QLabel;

class CViewWindow : public QMainWindow, public CKSimulationNotifier, public CKConversionPrompt {
    Q_OBJECT
public:
    // Installs the window as notifier, ribbon-value exchange and conversion prompt, and shows a
    // new document; the installation ends with the window.
    explicit CViewWindow(QWidget* parent = nullptr);
    ~CViewWindow() override;

    CTessellorView* GetView() const { return m_view; }
    CTessellorDoc* GetDocument() const { return m_document.get(); }
    COutputDock* GetOutputDock() const { return m_output; }
    CSimulationBar* GetSimulationBar() const { return m_simulationBar; }
    QLabel* GetStatusLabel() const { return m_statusLabel; }

    // File operations without dialogs. A failure shows the error and keeps the window as it was.
    void NewDocument();
    bool OpenDocument(const QString& path);
    bool SaveDocument(const QString& path);

    // Brings every action's enabled and checked state in line with its command's update rule,
    // and the title with the document's name and modified mark.
    void UpdateCommandStates();

    // CKSimulationNotifier.
    void Notify(int code, CKSimulation* simulation) override;
    void SetSimulationStatus(const QString& text) override;

    // CKConversionPrompt: OK or Cancel on the document's own question.
    bool ConfirmConversion(const QString& message) override;

protected:
    // The message of a failed open or save.
    virtual void ShowError(const QString& message);
    // Whether unsaved changes may go: saves them when the user says so; false to cancel.
    virtual bool MaybeSave();
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateEditBar();
    QAction* AddViewCommand(const QString& text, int id, bool checkable, const QList<QKeySequence>& shortcuts = {});
    // A check item of the document's own settings (grid, labels).
    QAction* AddDocumentCommand(const QString& text, int id);
    void SendSimulationCommand(int id);
    // Shows the document instead of the current one, which goes.
    void ShowDocument(std::unique_ptr<CTessellorDoc> document);
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void UpdateTitle();

    std::unique_ptr<CTessellorDoc> m_document;
    CTessellorView* m_view = nullptr;
    COutputDock* m_output = nullptr;
    CSimulationBar* m_simulationBar = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    std::vector<QAction*> m_viewCommands;
    std::vector<QAction*> m_documentCommands;
    bool m_conversionCancelled = false;
};
