// Printing the active net: Print (with the printer dialog), Quick Print (on the printer chosen
// in Print Setup, or into its file, such as a PDF), Print Preview and Print Setup. The printer and
// the preview's page count are the application's, kept for the session and between sessions.
//
// A run pauses before its net is printed, so that the pages show one marking.
#pragma once

#include <QCoreApplication>

class CKSimulationNotifier;
class CKUserPrompts;
class CTessellorApp;
class CTessellorView;
class QWidget;

class CKPrintController {
    Q_DECLARE_TR_FUNCTIONS(CKPrintController)
public:
    // parent: the window the dialogs belong to; status: where the paused run's state is shown.
    CKPrintController(CTessellorApp* app, QWidget* parent, CKSimulationNotifier* status, CKUserPrompts* prompts);
    CKPrintController(const CKPrintController&) = delete;
    CKPrintController& operator=(const CKPrintController&) = delete;

    void SetPrompts(CKUserPrompts* prompts) { m_prompts = prompts; }

    // The sheet of the view; nothing without a view.
    void Print(CTessellorView* view);
    // Without a printer (and no file to print into) the user is told to choose one.
    void QuickPrint(CTessellorView* view);
    // Shows the preview in the page count used last (one page or two facing pages).
    void Preview(CTessellorView* view);
    void PageSetup();

private:
    void PauseRun(CTessellorView* view);

    CTessellorApp* m_app;
    QWidget* m_parent;
    CKSimulationNotifier* m_status;
    CKUserPrompts* m_prompts;
};
