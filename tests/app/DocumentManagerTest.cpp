// The document manager without a window: every kind of file read through the template into a
// window and the recent files, files that cannot be read, an open file brought forward, recent
// entries that went away, Save As, and the question before a modified document closes.
#include "app/CKDocumentManager.h"
#include "app/CKDocumentWindows.h"
#include "app/CKMultiDocTemplate.h"
#include "app/CKRecentFileList.h"
#include "app/CKUserPrompts.h"
#include "document/CTessellorDoc.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// Windows as a list of the documents shown, the last one opened or brought forward active.
class ListWindows : public CKDocumentWindows {
public:
    // Keeps a reference, so the template has to outlive this object; the fixture declares it first
    // for that reason.
    explicit ListWindows(const CKMultiDocTemplate& docTemplate) : m_template(docTemplate) {}

    // Appends without looking for an earlier entry, so opening a second window for a document
    // already shown makes the list longer and the tests can see it.
    void OpenWindow(CTessellorDoc* document) override
    {
        m_shown.push_back(document);
        m_active = document;
    }
    // Changes only the active document and leaves the list alone, which is what tells bringing
    // forward apart from opening.
    void ShowDocument(CTessellorDoc* document, bool) override { m_active = document; }
    // A null document means every window.
    void CloseWindows(CTessellorDoc* document) override
    {
        // A window must go while its document still exists.
        for (CTessellorDoc* shown : m_shown)
            if (!document || shown == document)
                m_closedAfterDocument |= !m_template.Contains(shown);
        // Runs after the check above, which needs the entries that are removed here.
        std::erase_if(m_shown, [document](CTessellorDoc* shown) { return !document || shown == document; });
        // When the active document goes, the last remaining entry becomes active, or null if the
        // list is now empty; closing another document leaves the active one as it is.
        if (!document || m_active == document)
            m_active = m_shown.empty() ? nullptr : m_shown.back();
    }
    CTessellorDoc* GetActiveDocument() const override { return m_active; }
    int GetActiveZoomPercent() const override { return 100; }
    void DocumentsChanged() override {}

    bool Shows(const CTessellorDoc* document) const
    {
        // Compares addresses without reading the document, so a test may ask about a document that
        // has already been closed.
        return std::find(m_shown.begin(), m_shown.end(), document) != m_shown.end();
    }

    const CKMultiDocTemplate& m_template;
    std::vector<CTessellorDoc*> m_shown;
    CTessellorDoc* m_active = nullptr;
    // Once set it stays set, so one check at the end of a test covers all the closes before it.
    bool m_closedAfterDocument = false;
};

// Records the messages; the save question takes the queued answers and Save As the set name.
class RecordingPrompts : public CKUserPrompts {
public:
    RecordingPrompts() : CKUserPrompts(nullptr) {}

    void ShowError(const QString& message) override { m_errors.push_back(message); }
    void ShowWarnings(const QString& title, const QStringList&) override { m_warnings.push_back(title); }
    // With no answer queued the result is Cancel, so a question the test did not expect stops the
    // close instead of passing unnoticed.
    int AskSaveChanges(CTessellorDoc* document) override
    {
        m_asked.push_back(document->GetTitle());
        const int answer = m_answers.empty() ? QMessageBox::Cancel : m_answers.front();
        // Each answer serves one question; a second question in the same case falls back to
        // Cancel.
        if (!m_answers.empty())
            m_answers.pop_front();
        return answer;
    }
    QString AskSaveFileName(CTessellorDoc*) override { return m_saveName; }

    QStringList m_errors;
    QStringList m_warnings;
    QStringList m_asked;
    std::deque<int> m_answers;
    QString m_saveName;
};

// The manager is handed pointers to the members declared above it, so it comes last: it is built
// after them and destroyed before them.
class DocumentManager : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // An empty net saved under the name.
    QString NetFile(const QString& name)
    {
        // A local document outside the template, so making the file leaves no trace in the
        // documents, windows or recent files under test.
        CTessellorDoc doc;
        doc.OnNewDocument();
        EXPECT_TRUE(doc.OnSaveDocument(Path(name)));
        return Path(name);
    }

    // The PNML net without positions (its import lays it out and says so), under the name.
    QString PnmlFile(const QString& name)
    {
        EXPECT_TRUE(WriteFile(Path(name), ReadFile(QStringLiteral(TESSELLOR_PNML_DATA "/nopositions.pnml"))));
        return Path(name);
    }

    QTemporaryDir m_dir;
    CKMultiDocTemplate m_template;
    CKRecentFileList m_recent{4};
    ListWindows m_windows{m_template};
    RecordingPrompts m_prompts;
    CKDocumentManager m_manager{&m_template, &m_recent, &m_windows, &m_prompts};
};

TEST_F(DocumentManager, EveryKindOfFileComesFromTheTemplateIntoAWindowAndTheRecentFiles)
{
    enum How { Open, Import };
    // The last column picks both the file that is written and what is expected of the document
    // afterwards.
    const struct { const char* name; How how; bool imported; } cases[] = {
        {"net.tlr", Open, false},
        {"ring.pnml", Open, true},
        {"ring.PNML", Open, true},
        // The import command reads PNML whatever the file is called.
        {"ring.xml", Import, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString path = c.imported ? PnmlFile(name) : NetFile(name);
        // Warnings pile up over the cases, so the count taken before the call shows that this
        // import added exactly one.
        const qsizetype warnings = m_prompts.m_warnings.size();
        CTessellorDoc* doc = c.how == Open ? m_manager.OpenDocumentFile(path) : m_manager.ImportPnml(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(m_template.Contains(doc));
        EXPECT_TRUE(m_windows.Shows(doc));
        EXPECT_EQ(m_recent.GetFiles().front(), path);
        // An imported net is not stored in our format yet: Save asks for a name, and closing asks.
        EXPECT_EQ(doc->GetPathName().isEmpty(), c.imported);
        EXPECT_EQ(doc->IsModified(), c.imported);
        if (c.imported) {
            // The three imports share the title "ring", taken from the file name without its
            // extension, and still count as separate documents in the total of four below.
            EXPECT_EQ(doc->GetTitle(), QStringLiteral("ring"));
            ASSERT_EQ(m_prompts.m_warnings.size(), warnings + 1);
            EXPECT_TRUE(m_prompts.m_warnings.back().contains(name));
        }
    }
    EXPECT_TRUE(m_prompts.m_errors.isEmpty());
    EXPECT_EQ(m_template.GetDocuments().size(), std::size(cases));
}

TEST_F(DocumentManager, AFileThatCannotBeReadAddsNothing)
{
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("broken.tlr")), "not a net"));
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("broken.pnml")), "<pnml><net id=\"n\""));
    // A later program's file: opening it as far as it can be read would lose the rest on saving.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("newer.tlr")), QByteArray::fromHex("ffffffffffff0300")));
    const QString native = NetFile(QStringLiteral("net.tlr"));
    const struct { QString path; bool import; const char* message; const char* cause; } cases[] = {
        {Path(QStringLiteral("broken.tlr")), false, "Cannot open", ""},
        {Path(QStringLiteral("missing.tlr")), false, "Cannot open", ""},
        {Path(QStringLiteral("newer.tlr")), false, "Cannot open", "written by a newer version of Tessellor (file version 3)"},
        {Path(QStringLiteral("broken.pnml")), false, "Cannot import", ""},
        {native, true, "Cannot import", ""},
    };
    CTessellorDoc* active = m_manager.NewDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_prompts.m_errors.clear();
        EXPECT_EQ(c.import ? m_manager.ImportPnml(c.path) : m_manager.OpenDocumentFile(c.path), nullptr);
        ASSERT_EQ(m_prompts.m_errors.size(), 1);
        EXPECT_TRUE(m_prompts.m_errors.front().startsWith(QLatin1String(c.message)));
        EXPECT_TRUE(m_prompts.m_errors.front().contains(c.path));
        EXPECT_TRUE(m_prompts.m_errors.front().contains(QLatin1String(c.cause))) << m_prompts.m_errors.front().toStdString();
        EXPECT_EQ(m_template.GetDocuments().size(), 1u);
        EXPECT_EQ(m_windows.m_shown, std::vector<CTessellorDoc*>{active});
        EXPECT_TRUE(m_recent.GetFiles().isEmpty());
    }
}

TEST_F(DocumentManager, AnOpenFileIsBroughtForwardAndAGoneRecentEntryLeavesTheList)
{
    const QString first = NetFile(QStringLiteral("first.tlr"));
    const QString second = NetFile(QStringLiteral("second.tlr"));
    CTessellorDoc* doc = m_manager.OpenDocumentFile(first);
    m_manager.OpenDocumentFile(second);
    // second.tlr is active at this point, so the same pointer coming back and becoming active
    // proves the switch. The recent order does not change: second.tlr is still first below.
    EXPECT_EQ(m_manager.OpenDocumentFile(first), doc);
    EXPECT_EQ(m_windows.m_active, doc);
    EXPECT_EQ(m_template.GetDocuments().size(), 2u);
    EXPECT_EQ(m_windows.m_shown.size(), 2u);

    // second.tlr is first in the list; once it is closed and deleted, its entry goes.
    ASSERT_EQ(m_recent.GetFiles(), QStringList({second, first}));
    // Nothing is modified, so no question is asked. With the documents closed, the entries below
    // have to be read from disk.
    ASSERT_TRUE(m_manager.CloseAllDocuments());
    ASSERT_TRUE(QFile::remove(second));
    // Entry 0 is the deleted second.tlr: it is reported and dropped, and first.tlr moves up to 0,
    // so the next call with the same index opens it.
    m_manager.OpenRecentFile(0);
    EXPECT_EQ(m_recent.GetFiles(), QStringList({first}));
    m_manager.OpenRecentFile(0);
    EXPECT_EQ(m_template.GetDocuments().size(), 1u);
    m_manager.OpenRecentFile(5); // past the end: nothing
    // The one error is for the deleted file; neither opening first.tlr nor the index past the end
    // adds another.
    EXPECT_EQ(m_prompts.m_errors.size(), 1);
}

TEST_F(DocumentManager, SaveAsAddsTheExtensionAndAFailedSaveKeepsTheDocumentAsItWas)
{
    CTessellorDoc* doc = m_manager.NewDocument();
    doc->SetModifiedFlag(true);
    m_prompts.m_saveName = Path(QStringLiteral("net"));
    // A new document has no path yet, so a plain save asks for a name; "net" comes back as
    // "net.tlr".
    ASSERT_TRUE(m_manager.SaveDocument(doc));
    const QString saved = Path(QStringLiteral("net.tlr"));
    EXPECT_EQ(doc->GetPathName(), saved);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_recent.GetFiles(), QStringList({saved}));

    doc->SetModifiedFlag(true);
    // The folder "missing" does not exist, so the write fails whatever rights the user running the
    // test has.
    m_prompts.m_saveName = Path(QStringLiteral("missing/other.tlr"));
    EXPECT_FALSE(m_manager.SaveDocumentAs(doc));
    ASSERT_EQ(m_prompts.m_errors.size(), 1);
    EXPECT_TRUE(m_prompts.m_errors.front().startsWith(QLatin1String("Cannot save")));
    // Path, modified flag and recent files may change only after a successful write; otherwise the
    // document would point to a file that was never made.
    EXPECT_EQ(doc->GetPathName(), saved);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(m_recent.GetFiles(), QStringList({saved}));
}

TEST_F(DocumentManager, ClosingAModifiedDocumentAsksAndLetsItGoOnlyWhenNothingIsLost)
{
    const struct { const char* title; int answer; const char* saveAs; bool closed; } cases[] = {
        {"cancelled", QMessageBox::Cancel, nullptr, false},
        {"discarded", QMessageBox::Discard, nullptr, true},
        {"saved", QMessageBox::Save, "saved.tlr", true},
        // Save was chosen but could not write: the changes stay open.
        {"unwritable", QMessageBox::Save, "missing/unwritable.tlr", false},
    };
    // The cancelled and unwritable documents stay open while later cases run, so each check looks
    // at its own document and not at totals.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CTessellorDoc* doc = m_manager.NewDocument();
        doc->SetTitle(QString::fromLatin1(c.title));
        doc->SetModifiedFlag(true);
        m_prompts.m_asked.clear();
        m_prompts.m_answers = {c.answer};
        m_prompts.m_saveName = c.saveAs ? Path(QString::fromLatin1(c.saveAs)) : QString();
        EXPECT_EQ(m_manager.CloseDocument(doc), c.closed);
        // Exactly one question for each close, including the one whose save fails.
        EXPECT_EQ(m_prompts.m_asked, QStringList({QString::fromLatin1(c.title)}));
        EXPECT_EQ(m_template.Contains(doc), !c.closed);
        EXPECT_EQ(m_windows.Shows(doc), !c.closed);
        // The file is there exactly when the document was let go: "saved.tlr" exists,
        // "missing/unwritable.tlr" does not.
        if (c.saveAs) {
            EXPECT_EQ(QFile::exists(m_prompts.m_saveName), c.closed);
        }
    }
    // An unmodified document closes without a question.
    CTessellorDoc* clean = m_manager.NewDocument();
    // The answer queue is empty by now, so an unwanted question would return Cancel and the close
    // below would fail.
    m_prompts.m_asked.clear();
    EXPECT_TRUE(m_manager.CloseDocument(clean));
    EXPECT_TRUE(m_prompts.m_asked.isEmpty());
    EXPECT_FALSE(m_windows.m_closedAfterDocument);
}

} // namespace
