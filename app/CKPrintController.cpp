/*
 * Prints, previews and sets up pages with the one printer the application holds, so a change made
 * in one dialog carries over to the next command. Each printing command first pauses a running
 * simulation through PauseRun and then lets the view draw its sheet.
 */
#include "app/CKPrintController.h"

#include "app/CKUserPrompts.h"
#include "app/CTessellorApp.h"
#include "document/CTessellorDoc.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationNotifier.h"
#include "view/CTessellorView.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

CKPrintController::CKPrintController(CTessellorApp* app, QWidget* parent, CKSimulationNotifier* status,
                                     CKUserPrompts* prompts)
    : m_app(app), m_parent(parent), m_status(status), m_prompts(prompts)
{
}

void CKPrintController::PauseRun(CTessellorView* view)
{
    CKSimulation& simulation = view->GetDocument()->Simulation();
    const int mode = simulation.Mode();
    // Only the two continuous modes are paused here; a simulation running in another mode is left
    // as it is.
    if (simulation.IsRunning() && (mode == CKSimulation::ModeRun || mode == CKSimulation::ModeRunFast))
        simulation.OnCommand(CKSimulation::ID_SIM_PAUSE);
    m_status->SetSimulationStatus(simulation.StatusText());
}

void CKPrintController::Print(CTessellorView* view)
{
    if (!view)
        return;
    PauseRun(view);
    QPrinter* printer = m_app->GetPrinter();
    QPrintDialog dialog(printer, m_parent);
    if (dialog.exec() == QDialog::Accepted)
        view->PrintSheet(printer);
}

void CKPrintController::QuickPrint(CTessellorView* view)
{
    if (!view)
        return;
    PauseRun(view);
    QPrinter* printer = m_app->GetPrinter();
    // A printer that is not valid will still do when it has an output file name, as printing into
    // a file needs no device.
    if (!printer->isValid() && printer->outputFileName().isEmpty()) {
        m_prompts->ShowError(tr("No printer is available. Choose one with Print Setup."));
        return;
    }
    view->PrintSheet(printer);
}

void CKPrintController::Preview(CTessellorView* view)
{
    if (!view)
        return;
    PauseRun(view);
    QPrintPreviewDialog dialog(m_app->GetPrinter(), m_parent);
    // The preview asks for its pages again whenever the paper or orientation changes, so the sheet
    // is drawn anew for each request. With the view as context, the connection ends if the view is
    // destroyed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, view, [view](QPrinter* target) { view->PrintSheet(target); });
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        preview->setViewMode(m_app->GetPreviewPages() == 2 ? QPrintPreviewWidget::FacingPagesView
                                                           : QPrintPreviewWidget::SinglePageView);
        // Any mode but the single page is stored as 2, so a preview closed in the all-pages view
        // opens with facing pages next time.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [this, preview] {
            m_app->SetPreviewPages(preview->viewMode() == QPrintPreviewWidget::SinglePageView ? 1 : 2);
        });
    }
    dialog.exec();
}

void CKPrintController::PageSetup()
{
    QPageSetupDialog dialog(m_app->GetPrinter(), m_parent);
    dialog.exec();
}
