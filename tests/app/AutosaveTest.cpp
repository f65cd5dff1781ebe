// Recovery copies: written for modified documents only and never over the user's file, removed on
// saving, closing and a clean end; the copies of a session killed outright are offered at the
// next start with the edits they had (even where no lock can be made), damaged copies are
// reported and set aside, and the copies of a program still running are left alone. Failed
// writes are retried and reported once; a restored copy stays until its successor is written.
// A copy is offered by one program at a time, and one gone before it is restored is reported.
#include "WindowTestSupport.h"

#include "app/CKAutosave.h"
#include "app/CKMultiDocTemplate.h"
#include "app/CKRecoveryDialog.h"
#include "app/COutputWndTab.h"
#include "support/ProcessUntil.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QStatusBar>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

QStringList FilesIn(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// A place named `name` in the document.
bool HasPlace(const CTessellorDoc& doc, const QString& name)
{
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* place = dynamic_cast<CKPosition*>(object); place && place->m_name == name)
            return true;
    return false;
}

// An application whose recovery folder and answers come from the test.
class RecoveryApp : public TestApp {
public:
    explicit RecoveryApp(QString folder) : m_folder(std::move(folder)) {}
    QString m_folder;
    std::vector<CKRecoveryDialog::Choice> m_answers;
    std::vector<CKAutosave::Recovered> m_offered;
    QStringList m_damaged;
    QStringList m_failed;
    // Runs while the dialog would be open.
    std::function<void()> m_whileAsked;

protected:
    QString RecoveryFolder() const override { return m_folder; }
    std::vector<CKRecoveryDialog::Choice> AskRecovery(const std::vector<CKAutosave::Recovered>& copies) override
    {
        m_offered = copies;
        if (m_whileAsked)
            m_whileAsked();
        return m_answers;
    }
    void ReportDamagedRecovery(const QStringList& damaged) override { m_damaged = damaged; }
    void ReportRestoreFailed(const QStringList& failed) override { m_failed = failed; }
};

class AutosaveTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString Folder() const { return m_dir.filePath("recovery"); }

    // Leaves the copy of a modified SmallNet in the folder, as a session killed outright does:
    // with its lock file, whose process (a short-lived child) no longer runs.
    void LeaveCrashedSession()
    {
        {
            CKMultiDocTemplate documents;
            CTessellorDoc* doc = documents.CreateNewDocument();
            SmallNet net(*doc);
            doc->SetPathName(m_dir.filePath("net.tlr"));
            doc->SetModifiedFlag(true);
            CKAutosave autosave(&documents, Folder());
            ASSERT_EQ(autosave.SaveNow(), 1);
            autosave.WaitForWrites();
        }
        const QStringList copies = FilesIn(Folder(), "*.tlr");
        ASSERT_EQ(copies.size(), 1);
        QProcess child;
        child.start("true", {});
        ASSERT_TRUE(child.waitForStarted());
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished());
        const QString session = copies.front().left(copies.front().lastIndexOf('-'));
        ASSERT_TRUE(WriteFile(QDir(Folder()).filePath(session + ".lock"),
                              QStringLiteral("%1\nTessellor\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8()));
    }
};

struct Report {
    QString message;
    const CTessellorDoc* document;
};

} // namespace

TEST_F(AutosaveTest, CopiesFollowTheDocumentsModifiedState)
{
    CKMultiDocTemplate documents;
    CTessellorDoc* doc = documents.CreateNewDocument();
    SmallNet net(*doc);
    const QString userFile = m_dir.filePath("mine.tlr");
    ASSERT_TRUE(doc->OnSaveDocument(userFile));
    const QByteArray userBytes = ReadFile(userFile);

    CKAutosave autosave(&documents, Folder());
    EXPECT_EQ(autosave.SaveNow(), 0); // nothing modified, nothing copied
    autosave.WaitForWrites();
    EXPECT_TRUE(FilesIn(Folder(), "*.tlr").isEmpty());

    doc->BeginEdit("Move", {net.m_objects.back()});
    doc->DeleteObjects({net.m_objects.back()});
    doc->EndEdit();
    EXPECT_EQ(autosave.SaveNow(), 1);
    EXPECT_EQ(autosave.SaveNow(), 0); // unchanged since the copy
    autosave.WaitForWrites();
    const QStringList copies = FilesIn(Folder(), "*.tlr");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(FilesIn(Folder(), "*.json").size(), 1);
    EXPECT_EQ(ReadFile(userFile), userBytes); // the user's own file is never touched
    CTessellorDoc copy;
    ASSERT_TRUE(copy.OnOpenDocument(QDir(Folder()).filePath(copies.front())));
    EXPECT_EQ(copy.GetObjectList().size(), doc->GetObjectList().size());

    // A copy of this running session is not offered.
    QStringList damaged;
    EXPECT_TRUE(CKAutosave::FindRecoverable(Folder(), damaged).empty());

    // Undoing back to the saved state drops the copy at the next interval.
    ASSERT_TRUE(doc->Undo());
    autosave.SaveNow();
    autosave.WaitForWrites();
    EXPECT_TRUE(FilesIn(Folder(), "*.tlr").isEmpty());

    // Closing a modified document removes its copy, and so does a clean end.
    doc->SetModifiedFlag(true);
    autosave.SaveNow();
    autosave.WaitForWrites();
    ASSERT_EQ(FilesIn(Folder(), "*.tlr").size(), 1);
    documents.SetRemoveListener([&autosave](CTessellorDoc* document) { autosave.Forget(document); });
    documents.RemoveDocument(doc);
    documents.SetRemoveListener({}); // the autosave goes before the template
    autosave.WaitForWrites();
    EXPECT_TRUE(FilesIn(Folder(), "*.tlr").isEmpty());
    CTessellorDoc* other = documents.CreateNewDocument();
    other->SetModifiedFlag(true);
    autosave.SaveNow();
    autosave.EndSession();
    EXPECT_TRUE(FilesIn(Folder(), "*").isEmpty());
}

TEST_F(AutosaveTest, CopiesOfAnEndedSessionAreOfferedAndDamagedOnesSetAside)
{
    SettingsSandbox settings;
    {
        // A session that ends without cleaning up: its lock is released but its copies stay.
        CKMultiDocTemplate documents;
        CTessellorDoc* doc = documents.CreateNewDocument();
        SmallNet net(*doc);
        doc->SetPathName(m_dir.filePath("net.tlr"));
        doc->SetModifiedFlag(true);
        CTessellorDoc* broken = documents.CreateNewDocument();
        broken->SetTitle("Broken");
        broken->SetModifiedFlag(true);
        CKAutosave autosave(&documents, Folder());
        EXPECT_EQ(autosave.SaveNow(), 2);
        autosave.WaitForWrites();
    }
    QStringList copies = FilesIn(Folder(), "*.tlr");
    ASSERT_EQ(copies.size(), 2);
    // The second copy is damaged on disk.
    QFile damagedCopy(QDir(Folder()).filePath(copies.back()));
    ASSERT_TRUE(damagedCopy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damagedCopy.write("not a net");
    damagedCopy.close();

    RecoveryApp app(Folder());
    app.m_answers = {CKRecoveryDialog::Restore};
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_EQ(app.m_damaged.size(), 1);
    EXPECT_TRUE(app.m_damaged.front().contains("Broken"));
    ASSERT_EQ(app.m_offered.size(), 1u);
    EXPECT_EQ(app.m_offered.front().originalPath, m_dir.filePath("net.tlr"));
    EXPECT_TRUE(app.m_offered.front().saved.isValid());

    // The restored net is the only document: modified, under its original path.
    const auto& docs = app.GetDocTemplate()->GetDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(docs.front()->IsModified());
    EXPECT_EQ(docs.front()->GetPathName(), m_dir.filePath("net.tlr"));
    EXPECT_TRUE(HasPlace(*docs.front(), "P1"));
    // The restored copy and the damaged one are gone from the offer.
    QStringList damaged;
    EXPECT_TRUE(CKAutosave::FindRecoverable(Folder(), damaged).empty());
    EXPECT_TRUE(damaged.isEmpty());
    EXPECT_EQ(FilesIn(Folder(), "*.damaged").size(), 2);
}

TEST_F(AutosaveTest, AFailedCopyIsRetriedAndReportedOnceAndItsDescriptionWaits)
{
    CKMultiDocTemplate documents;
    CTessellorDoc* doc = documents.CreateNewDocument();
    SmallNet net(*doc);
    doc->SetModifiedFlag(true);
    CKAutosave autosave(&documents, Folder());
    std::vector<Report> reports;
    autosave.SetReporter([&reports](const QString& message, const CTessellorDoc* document) {
        reports.push_back({message, document});
    });
    EXPECT_TRUE(reports.empty());
    // Room for the description but not for the copy.
    const qint64 copySize = doc->SaveToBytes().size();
    ASSERT_GT(copySize, 512);
    {
        FileSizeLimit limit(rlim_t(copySize - 1));
        ASSERT_TRUE(limit.IsActive());
        EXPECT_EQ(autosave.SaveNow(), 1);
        // The worker's outcome reaches the interface thread by itself.
        ASSERT_TRUE(ProcessUntil([&reports] { return !reports.empty(); }));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].message.contains("File too large")) << reports[0].message.toStdString();
        EXPECT_EQ(reports[0].document, doc);
        autosave.WaitForWrites();
        EXPECT_EQ(FilesIn(Folder()).filter(QRegularExpression("\\.(tlr|json)|^\\.")), QStringList());
        // The unchanged document is tried again at the next interval, without a second report.
        EXPECT_EQ(autosave.SaveNow(), 1);
        autosave.WaitForWrites();
        EXPECT_EQ(reports.size(), 1u);
    }
    EXPECT_EQ(autosave.SaveNow(), 1);
    autosave.WaitForWrites();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].message, "Recovery copies are written again.");
    ASSERT_EQ(FilesIn(Folder(), "*.tlr").size(), 1);
    EXPECT_EQ(FilesIn(Folder(), "*.json").size(), 1);
    EXPECT_EQ(autosave.SaveNow(), 0);

    // A later failure is a new problem, reported again; the complete copy and its description
    // from before stay as they were.
    const QString copy = QDir(Folder()).filePath(FilesIn(Folder(), "*.tlr").front());
    const QByteArray before = ReadFile(copy);
    doc->BeginEdit("Move", {net.m_objects.back()});
    doc->DeleteObjects({net.m_objects.back()});
    doc->EndEdit();
    {
        FileSizeLimit limit(64);
        EXPECT_EQ(autosave.SaveNow(), 1);
        autosave.WaitForWrites();
    }
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(ReadFile(copy), before);
    EXPECT_EQ(FilesIn(Folder(), "*.json").size(), 1);
}

TEST_F(AutosaveTest, WithoutALockNothingIsCopiedAndTheWindowSaysSoOnce)
{
    // The recovery folder cannot be made: its parent is a regular file (root ignores modes).
    ASSERT_TRUE(WriteFile(m_dir.filePath("blocked"), "file"));
    const QString folder = m_dir.filePath("blocked/recovery");
    SettingsSandbox settings;
    RecoveryApp app(folder);
    ASSERT_TRUE(app.InitInstance({}));
    CKAutosave* autosave = app.GetAutosave();
    EXPECT_FALSE(autosave->HasLock());
    const QString message = app.Frame()->statusBar()->currentMessage();
    EXPECT_TRUE(message.startsWith("Recovery copies cannot be kept")) << message.toStdString();
    CTessellorDoc* doc = app.GetDocTemplate()->GetDocuments().front().get();
    doc->SetModifiedFlag(true);
    app.Frame()->statusBar()->clearMessage();
    EXPECT_EQ(autosave->SaveNow(), 0);
    EXPECT_NE(app.Frame()->statusBar()->currentMessage(), message); // said once only

    // Once the folder can be made, the next interval takes the lock and copies; the window says
    // so in the status bar and in the document's output tab.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("blocked")));
    EXPECT_EQ(autosave->SaveNow(), 1);
    autosave->WaitForWrites();
    EXPECT_TRUE(autosave->HasLock());
    EXPECT_EQ(FilesIn(folder, "*.tlr").size(), 1);
    EXPECT_EQ(app.Frame()->statusBar()->currentMessage(), "Recovery copies are written again.");
    auto* tab = dynamic_cast<COutputWndTab*>(doc->GetOutputTab());
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->GetText().contains("Recovery copies are written again."));
}

TEST_F(AutosaveTest, ARestoredCopyStaysUntilTheNewSessionHasWrittenItsOwn)
{
    LeaveCrashedSession();
    const QString crashed = FilesIn(Folder(), "*.tlr").front();
    SettingsSandbox settings;
    RecoveryApp app(Folder());
    app.m_answers = {CKRecoveryDialog::Restore};
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_EQ(app.GetDocTemplate()->GetDocuments().size(), 1u);

    // Before this session's first copy the restored net is still on disk, now held by this
    // session: a crash at this point loses nothing, and no other program offers it meanwhile.
    QStringList copies = FilesIn(Folder(), "*.tlr");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NE(copies.front(), crashed);
    CTessellorDoc onDisk;
    ASSERT_TRUE(onDisk.OnOpenDocument(QDir(Folder()).filePath(copies.front())));
    EXPECT_TRUE(HasPlace(onDisk, "P1"));
    EXPECT_EQ(FilesIn(Folder(), "*.json").size(), 1);
    QStringList damaged;
    EXPECT_TRUE(CKAutosave::FindRecoverable(Folder(), damaged).empty());

    // This session's own copy replaces it.
    EXPECT_EQ(app.GetAutosave()->SaveNow(), 1);
    app.GetAutosave()->WaitForWrites();
    EXPECT_EQ(FilesIn(Folder(), "*.tlr"), copies);
    EXPECT_EQ(FilesIn(Folder(), "*.json").size(), 1);
}

TEST_F(AutosaveTest, ACrashedSessionIsOfferedWhereNoLockCanBeMade)
{
    LeaveCrashedSession();
    const QStringList before = FilesIn(Folder(), "*.tlr");
    SettingsSandbox settings;
    RecoveryApp app(Folder());
    app.m_answers = {CKRecoveryDialog::Restore};
    {
        // No lock file fits: this session cannot write its own, nor replace the stale one.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.IsActive());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_FALSE(app.GetAutosave()->HasLock());
    }
    ASSERT_EQ(app.m_offered.size(), 1u);
    EXPECT_EQ(app.m_offered.front().originalPath, m_dir.filePath("net.tlr"));
    const auto& docs = app.GetDocTemplate()->GetDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(HasPlace(*docs.front(), "P1"));
    EXPECT_TRUE(app.Frame()->statusBar()->currentMessage().startsWith("Recovery copies cannot be kept"));
    // Without a lock of its own this session cannot take the copy over: it stays where it was.
    EXPECT_EQ(FilesIn(Folder(), "*.tlr"), before);
}

TEST_F(AutosaveTest, ACopyIsOfferedByOneProgramAtATime)
{
    LeaveCrashedSession();
    const QString copy = QDir(Folder()).filePath(FilesIn(Folder(), "*.tlr").front());
    const QString claimPath = copy.left(copy.size() - 4) + ".claim";
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    enum Claim { None, HeldByARunningProgram, LeftByAnEndedProgram };
    struct Case {
        const char* what;
        Claim claim;
        bool offered;
    };
    const Case cases[] = {
        {"no claim", None, true},
        {"a claim held by a running program", HeldByARunningProgram, false},
        {"a claim left by a program that ended", LeftByAnEndedProgram, true},
    };
    for (const Case& c : cases) {
        QLockFile running(claimPath);
        if (c.claim == HeldByARunningProgram) {
            ASSERT_TRUE(running.tryLock(0)) << c.what;
        } else if (c.claim == LeftByAnEndedProgram) {
            ASSERT_TRUE(WriteFile(claimPath, QStringLiteral("%1\nTessellor\n%2\n")
                                                 .arg(endedPid).arg(QSysInfo::machineHostName()).toUtf8()));
        }
        QStringList damaged;
        {
            const std::vector<CKAutosave::Recovered> found = CKAutosave::FindRecoverable(Folder(), damaged);
            EXPECT_EQ(found.size(), c.offered ? 1u : 0u) << c.what;
            // While one program offers the copy, no other does.
            if (c.offered) {
                EXPECT_TRUE(CKAutosave::FindRecoverable(Folder(), damaged).empty()) << c.what;
            }
        }
        EXPECT_EQ(QFileInfo::exists(claimPath), c.claim == HeldByARunningProgram) << c.what;
        EXPECT_TRUE(damaged.isEmpty()) << c.what;
    }

    // Two programs started together: while the first asks what to do, the second finds nothing
    // to offer; once restored, the copy belongs to the first program's session. The temporary of
    // a copy whose write was killed is gone at the start.
    const QString killedWrite = QDir(Folder()).filePath(".dead-1.tlr.abcd1234.tmp");
    ASSERT_TRUE(WriteFile(killedWrite, "half a copy"));
    SettingsSandbox settings;
    RecoveryApp app(Folder());
    app.m_answers = {CKRecoveryDialog::Restore};
    std::vector<CKAutosave::Recovered> offeredToSecond{CKAutosave::Recovered{}};
    app.m_whileAsked = [&] {
        QStringList damaged;
        offeredToSecond = CKAutosave::FindRecoverable(Folder(), damaged);
    };
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_FALSE(QFileInfo::exists(killedWrite));
    ASSERT_EQ(app.m_offered.size(), 1u);
    EXPECT_TRUE(offeredToSecond.empty());
    EXPECT_TRUE(app.m_failed.isEmpty());
    ASSERT_EQ(app.GetDocTemplate()->GetDocuments().size(), 1u);
    EXPECT_TRUE(HasPlace(*app.GetDocTemplate()->GetDocuments().front(), "P1"));
    QStringList damaged;
    EXPECT_TRUE(CKAutosave::FindRecoverable(Folder(), damaged).empty());
    // The offer kept by the test holds the last claim; the copy has moved, so nothing more.
    app.m_offered.clear();
    EXPECT_TRUE(FilesIn(Folder(), "*.claim").isEmpty());
}

TEST_F(AutosaveTest, ACopyGoneBeforeItIsRestoredIsReportedNotOpenedEmpty)
{
    LeaveCrashedSession();
    SettingsSandbox settings;
    RecoveryApp app(Folder());
    app.m_answers = {CKRecoveryDialog::Restore};
    // Taken meanwhile by a program that could not claim it (a folder that allowed no claim).
    app.m_whileAsked = [&] {
        for (const QString& name : FilesIn(Folder(), "*.tlr"))
            QFile::remove(QDir(Folder()).filePath(name));
    };
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_EQ(app.m_offered.size(), 1u);
    ASSERT_EQ(app.m_failed.size(), 1);
    EXPECT_TRUE(app.m_failed.front().startsWith(app.m_offered.front().title + ": ")) << app.m_failed.front().toStdString();
    EXPECT_TRUE(app.m_failed.front().contains("no longer in the recovery folder")) << app.m_failed.front().toStdString();
}

TEST_F(AutosaveTest, TheDialogOffersRestoreOrDiscardForEachCopy)
{
    std::vector<CKAutosave::Recovered> copies(3);
    copies[0].title = "First";
    copies[0].originalPath = "/home/user/first.tlr";
    copies[0].importedFrom = "/home/user/first.pnml";
    copies[0].saved = QDateTime::currentDateTimeUtc();
    copies[1].title = "Second";
    copies[2].title = "Philosophers-PT-000005";
    copies[2].importedFrom = "/mcc/Philosophers-PT-000005/model.pnml";
    copies[2].saved = QDateTime(QDate(2026, 12, 24), QTime(18, 30), Qt::UTC);
    CKRecoveryDialog dialog(copies);
    auto* table = dialog.findChild<QTableWidget*>("recoveryTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    // Each row tells where its net came from and when it was copied.
    EXPECT_EQ(table->item(0, 1)->text(), "/home/user/first.tlr");
    EXPECT_EQ(table->item(1, 1)->text(), "(never saved)");
    EXPECT_EQ(table->item(2, 1)->text(), "(never saved) imported from /mcc/Philosophers-PT-000005/model.pnml");
    EXPECT_EQ(table->item(2, 2)->text(), QLocale().toString(copies[2].saved.toLocalTime(), QLocale::ShortFormat));
    EXPECT_FALSE(table->accessibleName().isEmpty());
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        EXPECT_FALSE(box->accessibleName().isEmpty());
    dialog.SetChoice(1, CKRecoveryDialog::Discard);
    dialog.accept();
    EXPECT_EQ(dialog.Choices(), (std::vector<CKRecoveryDialog::Choice>{CKRecoveryDialog::Restore, CKRecoveryDialog::Discard,
                                                                       CKRecoveryDialog::Restore}));
    CKRecoveryDialog later(copies);
    later.reject();
    EXPECT_EQ(later.Choices(), (std::vector<CKRecoveryDialog::Choice>(3, CKRecoveryDialog::Keep)));
}

#ifdef TESSELLOR_APP
TEST_F(AutosaveTest, AProgramKilledAfterACopyIsOfferedItsNetAtTheNextStart)
{
    const QString data = m_dir.filePath("data");
    const QString config = m_dir.filePath("config");
    // Copies every tenth of a second.
    QDir().mkpath(config + "/tessellor.example.org");
    QFile ini(config + "/tessellor.example.org/Tessellor.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\nAutosaveSeconds=0.1\n");
    ini.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", config);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An imported PNML net is a new, modified document.
    program.start(TESSELLOR_APP, {QStringLiteral(TESSELLOR_PNML_DATA "/pages.pnml")});
    ASSERT_TRUE(program.waitForStarted());

    // The recovery folder of the user's data folder; wait for a complete copy (its description
    // is written after it).
    const QString folder = data + "/tessellor.example.org/Tessellor/recovery";
    const bool copied = ProcessUntil([&] { return !FilesIn(folder, "*.json").isEmpty(); }, 120000);
    ASSERT_TRUE(copied) << "no recovery copy appeared";
    // Nothing offered while the program still runs.
    QStringList damaged;
    EXPECT_TRUE(CKAutosave::FindRecoverable(folder, damaged).empty());

    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    // The next start offers the net with what it held: the imported places.
    RecoveryApp next(folder);
    SettingsSandbox settings;
    next.m_answers = {CKRecoveryDialog::Restore};
    ASSERT_TRUE(next.InitInstance({}));
    EXPECT_TRUE(next.m_damaged.isEmpty());
    ASSERT_EQ(next.m_offered.size(), 1u);
    // The net's own name titles it, and the copy knows the file it was imported from.
    EXPECT_EQ(next.m_offered.front().title, "Producer and consumer");
    EXPECT_TRUE(next.m_offered.front().originalPath.isEmpty());
    EXPECT_EQ(next.m_offered.front().importedFrom, QFileInfo(TESSELLOR_PNML_DATA "/pages.pnml").absoluteFilePath());
    const auto& docs = next.GetDocTemplate()->GetDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(HasPlace(*docs.front(), "Ready"));
    EXPECT_TRUE(HasPlace(*docs.front(), "Buffer"));
    EXPECT_TRUE(docs.front()->IsModified());
    EXPECT_EQ(docs.front()->GetTitle(), "Producer and consumer");
    EXPECT_EQ(docs.front()->ImportedFrom(), next.m_offered.front().importedFrom);
}
#endif
