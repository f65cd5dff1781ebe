#include "app/CTessellorApp.h"

#include "app/AppIds.h"
#include "app/CAboutDlg.h"
#include "app/CKAppStrings.h"
#include "app/CKDocumentManager.h"
#include "app/CKMultiDocTemplate.h"
#include "app/CMainFrame.h"
#include "app/COutputWnd.h"
#include "app/COutputWndTab.h"
#include "document/CTessellorDoc.h"

#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>

namespace {
const QString PreviewPagesKey = QStringLiteral("Settings/PreviewPages");
// Seconds between recovery copies (fractions allowed; 0 turns them off) and undo steps kept.
const QString AutosaveKey = QStringLiteral("Settings/AutosaveSeconds");
const QString HistoryKey = QStringLiteral("Settings/UndoSteps");
constexpr double DefaultAutosaveSeconds = 60.0;
// Shorter intervals would copy large nets back to back.
constexpr double ShortestAutosaveSeconds = 0.05;
constexpr double LongestAutosaveSeconds = 24.0 * 3600.0;
constexpr int LargestHistory = 1000000;
}

CTessellorApp::CTessellorApp() : m_recentFiles(AppId::RecentFileCount) {}

CTessellorApp::~CTessellorApp()
{
    // The frame's windows go before the documents they show.
    m_mainFrame.reset();
    m_template.reset();
    // The program ends cleanly: no copy is left to be recovered.
    if (m_autosave)
        m_autosave->EndSession();
}

std::unique_ptr<QSettings> CTessellorApp::OpenSettings() const
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, CKAppStrings::Get(AppId::IDS_COMPANY),
                                       CKAppStrings::Get(AppId::IDS_APP_TITLE));
}

bool CTessellorApp::InitInstance(const QStringList& files)
{
    LoadSettings();
    m_template = std::make_unique<CKMultiDocTemplate>();
    m_mainFrame = CreateMainFrame();
    if (!m_mainFrame)
        return false;
    if (!m_settingsDamaged) {
        std::unique_ptr<QSettings> settings = OpenSettings();
        m_mainFrame->LoadWorkspace(*settings);
    }

    // Copies start before any file opens (opening may ask questions in dialogs of its own) and
    // before the recovery, which hands the restored copies over to this session.
    m_autosave = std::make_unique<CKAutosave>(m_template.get(), RecoveryFolder());
    m_template->SetRemoveListener([autosave = m_autosave.get()](CTessellorDoc* document) { autosave->Forget(document); });
    m_autosave->SetReporter(
        [this](const QString& message, const CTessellorDoc* document) { ReportAutosave(message, document); });
    const int restored = OfferRecovery();
    m_autosave->SetInterval(int(m_autosaveSeconds * 1000.0));

    // Files named on the command line open as documents; without any (and nothing restored), the
    // user gets an empty one.
    int opened = 0;
    for (const QString& file : files)
        if (m_mainFrame->GetDocumentManager()->OpenDocumentFile(file))
            ++opened;
    if (!files.isEmpty() && opened == 0)
        return false;
    if (files.isEmpty() && restored == 0)
        m_mainFrame->GetDocumentManager()->NewDocument();

    m_mainFrame->show();
    m_mainFrame->setAcceptDrops(true);
    return true;
}

void CTessellorApp::LoadSettings()
{
    std::unique_ptr<QSettings> settings = OpenSettings();
    m_settingsDamaged = settings->status() != QSettings::NoError;
    if (m_settingsDamaged)
        return;
    m_recentFiles.Load(*settings);
    bool ok = false;
    const int pages = settings->value(PreviewPagesKey, 1).toInt(&ok);
    m_previewPages = ok ? std::clamp(pages, 1, 2) : 1;
    const double seconds = settings->value(AutosaveKey, DefaultAutosaveSeconds).toDouble(&ok);
    m_autosaveSeconds = !ok ? DefaultAutosaveSeconds
                      : seconds <= 0.0 ? 0.0
                                       : std::clamp(seconds, ShortestAutosaveSeconds, LongestAutosaveSeconds);
    const int steps = settings->value(HistoryKey, CTessellorDoc::HistoryLimitDefault).toInt(&ok);
    m_historyLimit = ok ? std::clamp(steps, 1, LargestHistory) : CTessellorDoc::HistoryLimitDefault;
    CTessellorDoc::SetDefaultHistoryLimit(m_historyLimit);
}

void CTessellorApp::SaveSettings()
{
    std::unique_ptr<QSettings> settings = OpenSettings();
    if (settings->status() != QSettings::NoError) {
        // What could not be read is replaced by a fresh file.
        settings.reset();
        QFile::remove(OpenSettings()->fileName());
        settings = OpenSettings();
    }
    m_recentFiles.Save(*settings);
    settings->setValue(PreviewPagesKey, m_previewPages);
    settings->setValue(AutosaveKey, m_autosaveSeconds);
    settings->setValue(HistoryKey, m_historyLimit);
    if (m_mainFrame)
        m_mainFrame->SaveWorkspace(*settings);
    settings->sync();
    m_settingsDamaged = false;
}

QPrinter* CTessellorApp::GetPrinter()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void CTessellorApp::SetPreviewPages(int pages)
{
    m_previewPages = std::clamp(pages, 1, 2);
}

std::unique_ptr<CMainFrame> CTessellorApp::CreateMainFrame()
{
    return std::make_unique<CMainFrame>(this, m_template.get());
}

void CTessellorApp::OnShowAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

// ---- Recovery ---------------------------------------------------------------------------------

QString CTessellorApp::RecoveryFolder() const
{
    return CKAutosave::DefaultFolder();
}

std::vector<CKRecoveryDialog::Choice> CTessellorApp::AskRecovery(const std::vector<CKAutosave::Recovered>& copies)
{
    CKRecoveryDialog dialog(copies, m_mainFrame.get());
    dialog.exec();
    return dialog.Choices();
}

void CTessellorApp::ReportDamagedRecovery(const QStringList& damaged)
{
    QMessageBox::warning(m_mainFrame.get(), CKAppStrings::Get(AppId::IDS_APP_TITLE),
                         QObject::tr("These recovered nets cannot be read and were set aside:\n%1")
                             .arg(damaged.join(QLatin1Char('\n'))));
}

void CTessellorApp::ReportRestoreFailed(const QStringList& failed)
{
    QMessageBox::warning(m_mainFrame.get(), CKAppStrings::Get(AppId::IDS_APP_TITLE),
                         QObject::tr("These recovered nets could not be restored:\n%1").arg(failed.join(QLatin1Char('\n'))));
}

void CTessellorApp::ReportAutosave(const QString& message, const CTessellorDoc* document)
{
    if (!m_mainFrame)
        return;
    m_mainFrame->statusBar()->showMessage(message);
    // The line goes into the document's output tab, or the tab in front when it is about no
    // document (or one that has gone meanwhile).
    COutputWnd* pane = m_mainFrame->GetOutputPane();
    COutputWndTab* tab = pane->GetCurrentTab();
    for (const auto& owned : m_template->GetDocuments())
        if (owned.get() == document)
            if (auto* own = dynamic_cast<COutputWndTab*>(owned->GetOutputTab()))
                tab = own;
    if (tab) {
        tab->appendPlainText(message);
        pane->ActivateTab(tab);
    }
}

int CTessellorApp::OfferRecovery()
{
    QStringList damaged;
    const std::vector<CKAutosave::Recovered> copies = CKAutosave::FindRecoverable(RecoveryFolder(), damaged);
    if (!damaged.isEmpty())
        ReportDamagedRecovery(damaged);
    if (copies.empty())
        return 0;
    // The copies stay claimed for this program until the choices are carried out.
    const std::vector<CKRecoveryDialog::Choice> choices = AskRecovery(copies);
    int restored = 0;
    QStringList failed;
    for (size_t i = 0; i < copies.size() && i < choices.size(); ++i) {
        if (choices[i] == CKRecoveryDialog::Restore) {
            // The copy stays, as this session's, until this session has copied the net itself.
            QString reason;
            if (CTessellorDoc* document = RestoreCopy(copies[i], reason)) {
                m_autosave->Adopt(document, copies[i]);
                ++restored;
            } else {
                failed << QStringLiteral("%1: %2").arg(copies[i].title, reason);
            }
        } else if (choices[i] == CKRecoveryDialog::Discard) {
            CKAutosave::Remove(copies[i]);
        }
    }
    if (!failed.isEmpty())
        ReportRestoreFailed(failed);
    return restored;
}

CTessellorDoc* CTessellorApp::RestoreCopy(const CKAutosave::Recovered& copy, QString& reason)
{
    QFile file(copy.file);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a program that could not claim the copy gets here with the copy gone.
        reason = file.exists() ? file.errorString()
                               : QObject::tr("the copy is no longer in the recovery folder; another window may have "
                                             "restored or discarded it");
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    CTessellorDoc* document = m_mainFrame->GetDocumentManager()->NewDocument();
    if (!document->LoadFromBytes(bytes)) {
        reason = document->LastError();
        m_mainFrame->GetDocumentManager()->CloseDocument(document);
        return nullptr;
    }
    // The restored net belongs where it came from; it is not saved there yet.
    if (!copy.originalPath.isEmpty())
        document->SetPathName(copy.originalPath);
    else
        document->SetTitle(copy.title);
    document->SetImportedFrom(copy.importedFrom);
    document->SetModifiedFlag(true);
    document->UpdateAllViews(nullptr, CTessellorDoc::HintSheetSize);
    document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
    return document;
}
