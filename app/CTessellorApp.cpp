#include "app/CTessellorApp.h"

#include "app/AppIds.h"
#include "app/CAboutDlg.h"
#include "app/CKAppStrings.h"
#include "app/CKMultiDocTemplate.h"
#include "app/CMainFrame.h"
#include "document/CTessellorDoc.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>

#include <algorithm>

namespace {
const QString PreviewPagesKey = QStringLiteral("Settings/PreviewPages");
}

CTessellorApp::CTessellorApp() : m_recentFiles(AppId::RecentFileCount) {}

CTessellorApp::~CTessellorApp()
{
    // The frame's windows go before the documents they show.
    m_mainFrame.reset();
    m_template.reset();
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

    // Files named on the command line open as documents; without any, the user gets an empty one.
    int opened = 0;
    for (const QString& file : files)
        if (m_mainFrame->OpenDocumentFile(file))
            ++opened;
    if (!files.isEmpty() && opened == 0)
        return false;
    if (files.isEmpty())
        m_mainFrame->NewDocument();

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

void CTessellorApp::OnFilePrintSetup()
{
    QPageSetupDialog dialog(GetPrinter(), m_mainFrame.get());
    dialog.exec();
}
