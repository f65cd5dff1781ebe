// The document base: views told of changes, loading that fails cleanly, saving through a
// temporary file.
#include "platform/CArchive.h"
#include "platform/CDocument.h"
#include "platform/CView.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Holds one int; loading reads it and then as many more as the first one says.
class IntDocument : public CDocument {
public:
    void DeleteContents() override
    {
        ++m_clears;
        m_values.clear();
    }
    // Loading appends to m_values, so it relies on the document having been cleared first. If the
    // data ends early, the exception leaves the values read so far in place, and the base class
    // has to remove them.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(uint32_t(m_values.size()));
            for (int32_t v : m_values)
                ar << v;
            return;
        }
        const uint32_t n = ar.ReadCount();
        for (uint32_t i = 0; i < n; ++i) {
            int32_t v;
            ar >> v;
            m_values.push_back(v);
        }
    }
    std::vector<int32_t> m_values;
    int m_clears = 0;
};

class RecordingView : public CView {
public:
    explicit RecordingView(CDocument* doc = nullptr, bool leave = false) : m_doc(doc), m_leave(leave) {}
    // The call is recorded before the view removes itself, so the list of views changes while
    // UpdateAllViews is going through it. A view created with leave set needs a document, as m_doc
    // is used unchecked.
    void OnUpdate(CView* sender, int hint, CObject*) override
    {
        m_calls.push_back({sender, hint});
        if (m_leave)
            m_doc->RemoveView(this);
    }
    CDocument* m_doc;
    bool m_leave;
    std::vector<std::pair<CView*, int>> m_calls;
};

} // namespace

TEST(DocumentBase, UpdateAllViewsSkipsTheSender)
{
    IntDocument doc;
    RecordingView a, b;
    // This view is registered between a and b, so its removal during the first update would show
    // up in b's calls if the walk skipped the next view.
    RecordingView leaving(&doc, true);
    doc.AddView(&a);
    doc.AddView(&a); // registered once
    doc.AddView(&leaving);
    doc.AddView(&b);
    doc.UpdateAllViews(&a, 3);
    doc.UpdateAllViews(nullptr, 0);
    // The first update skips a as the sender. The second has no sender and reaches a just once,
    // although it was added twice.
    EXPECT_EQ(a.m_calls, (std::vector<std::pair<CView*, int>>{{nullptr, 0}}));
    EXPECT_EQ(b.m_calls, (std::vector<std::pair<CView*, int>>{{&a, 3}, {nullptr, 0}}));
    EXPECT_EQ(leaving.m_calls.size(), 1u);
    EXPECT_EQ(doc.GetViews(), (std::vector<CView*>{&a, &b}));
}

TEST(DocumentBase, FailedLoadClearsAndReports)
{
    IntDocument doc;
    doc.m_values = {1, 2};
    doc.SetModifiedFlag();
    CArchive ar(CArchive::store);
    // Three values are announced and two follow, so the load fails with 7 and 8 already in the
    // document. The empty m_values below shows that they are dropped along with the earlier 1 and
    // 2.
    ar.WriteCount(3);
    ar << int32_t(7) << int32_t(8);
    EXPECT_FALSE(doc.LoadFromBytes(ar.Data()));
    EXPECT_TRUE(doc.m_values.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.LastError(), "unexpected end of file");

    // A count of 1 and the value 5. A successful load must also remove the message of the failed
    // one before it.
    EXPECT_TRUE(doc.LoadFromBytes(QByteArray::fromHex("0100" "05000000")));
    EXPECT_EQ(doc.m_values, std::vector<int32_t>{5});
    EXPECT_TRUE(doc.LastError().isEmpty());
}

TEST(DocumentBase, SaveAndOpenThroughFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    IntDocument doc;
    doc.m_values = {42};
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "a.bin");
    EXPECT_EQ(doc.GetPathName(), path);

    IntDocument back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.m_values, std::vector<int32_t>{42});

    EXPECT_FALSE(doc.OnSaveDocument(dir.filePath(QStringLiteral("missing/a.bin"))));
    EXPECT_FALSE(doc.LastError().isEmpty());
    EXPECT_FALSE(back.OnOpenDocument(dir.filePath(QStringLiteral("none.bin"))));
    // The document held 42 until now: a failed open does not bring back the earlier contents.
    EXPECT_TRUE(back.m_values.empty());
}

TEST(DocumentBase, FailedSaveKeepsTheFileAndTheModifiedFlag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    const QByteArray old = "earlier";
    ASSERT_TRUE(WriteFile(path, old));
    IntDocument doc;
    // The size is 2 bytes for the count plus 70 times 4 for the values, well above the limit of
    // 100 set below.
    doc.m_values = std::vector<int32_t>(70, 1); // 282 bytes, far less than any write buffer
    doc.SetModifiedFlag();
    bool saved = true;
    {
        // The limit lives only in this block, so that the save at the end of the test can succeed.
        FileSizeLimit limit(100);
        saved = doc.OnSaveDocument(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(doc.LastError(), "File too large");
    EXPECT_TRUE(doc.IsModified());
    // A document must not take on the path of a save that failed.
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_EQ(ReadFile(path), old);
    // The temporary file must be gone too, not only the target unchanged.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"a.bin"});

    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_TRUE(doc.LastError().isEmpty());
    EXPECT_EQ(ReadFile(path).size(), 282);
}
