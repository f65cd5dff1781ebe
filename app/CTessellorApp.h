// The application object: the start-up sequence, the settings kept between sessions (recent
// files, window layout, print-preview page count), the printer set up for the session, and the
// About box.
//
// Settings live in an INI file of the user's configuration folder, under the company key and the
// program's name. A settings file that cannot be read is ignored: the program starts with its
// defaults and writes a sound file when it ends.
#pragma once

#include "app/CKAutosave.h"
#include "app/CKRecentFileList.h"
#include "app/CKRecoveryDialog.h"

#include <QStringList>

#include <memory>
#include <vector>

class CKMultiDocTemplate;
class CMainFrame;
class QPrinter;
class QSettings;

class CTessellorApp {
public:
    CTessellorApp();
    virtual ~CTessellorApp();
    CTessellorApp(const CTessellorApp&) = delete;
    CTessellorApp& operator=(const CTessellorApp&) = delete;

    // Reads the settings, creates the main frame, opens the files named (or a new document when
    // there are none) and shows the frame. False when none of the named files could be opened
    // (each has been reported): the process then ends with status 1.
    bool InitInstance(const QStringList& files);

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    CKMultiDocTemplate* GetDocTemplate() const { return m_template.get(); }
    CKRecentFileList& GetRecentFiles() { return m_recentFiles; }
    QPrinter* GetPrinter();
    // Pages shown side by side in the print preview: 1 or 2.
    int GetPreviewPages() const { return m_previewPages; }
    void SetPreviewPages(int pages);
    bool SettingsWereDamaged() const { return m_settingsDamaged; }
    // The recovery copies of this session; null before InitInstance.
    CKAutosave* GetAutosave() const { return m_autosave.get(); }
    // Seconds between recovery copies (0: none) and the undo history's length, from the settings.
    double GetAutosaveSeconds() const { return m_autosaveSeconds; }
    int GetHistoryLimit() const { return m_historyLimit; }

    // Writes every setting (the frame calls this as it closes).
    void SaveSettings();

    void OnShowAbout();

protected:
    // The frame of the process; tests give one whose questions are answered by the test.
    virtual std::unique_ptr<CMainFrame> CreateMainFrame();
    // Where recovery copies are kept: the recovery folder of the user's data folder.
    virtual QString RecoveryFolder() const;
    // Asks what to do with each copy a crashed session left; tests answer themselves.
    virtual std::vector<CKRecoveryDialog::Choice> AskRecovery(const std::vector<CKAutosave::Recovered>& copies);
    // Tells the user about copies that could not be read (one line each).
    virtual void ReportDamagedRecovery(const QStringList& damaged);
    // Tells the user about chosen copies that could not be restored after all (one line each).
    virtual void ReportRestoreFailed(const QStringList& failed);
    // Tells the user that recovery copies cannot be written, or are written again: in the
    // status bar and in the output tab of the document concerned (or the tab in front).
    virtual void ReportAutosave(const QString& message, const CTessellorDoc* document);

private:
    std::unique_ptr<QSettings> OpenSettings() const;
    void LoadSettings();
    // Offers the copies of crashed sessions; the number of documents restored.
    int OfferRecovery();
    // The restored document, or null with the reason in one line.
    CTessellorDoc* RestoreCopy(const CKAutosave::Recovered& copy, QString& reason);

    std::unique_ptr<CKMultiDocTemplate> m_template;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
    CKRecentFileList m_recentFiles;
    int m_previewPages = 1;
    bool m_settingsDamaged = false;
    double m_autosaveSeconds = 60.0;
    int m_historyLimit = 1000;
    std::unique_ptr<CKAutosave> m_autosave;
};
