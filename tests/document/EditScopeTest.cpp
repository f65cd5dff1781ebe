// Edits opened by a scope, and the document's own reordering of its objects with its undo.
#include "DocumentTestSupport.h"

#include "document/CKEditScope.h"
#include "model/CKPosition.h"

#include <QUndoStack>

#include <vector>

namespace {

// Four places A..D in drawing order.
struct ReorderFixture : ::testing::Test {
    ReorderFixture()
    {
        for (const char* name : {"A", "B", "C", "D"}) {
            auto* place = new CKPosition;
            place->m_name = QString::fromLatin1(name);
            places.push_back(place);
        }
        doc.AddObjects(places);
    }
    QString Drawn() const
    {
        QString order;
        for (CKDrawObject* object : doc.GetObjectList())
            order += static_cast<CKNetMember*>(object)->m_name;
        return order;
    }
    CTessellorDoc doc;
    DrawObjectList places;
};

TEST_F(ReorderFixture, MovesTheObjectsAndUndoesAsOneStep)
{
    using Order = CTessellorDoc::Order;
    const struct {
        Order order;
        std::vector<int> moved;
        const char* expected;
    } cases[] = {
        {Order::ToFront, {0, 2}, "BDAC"}, {Order::Forward, {0, 2}, "BADC"}, {Order::Backward, {1, 3}, "BADC"},
        {Order::ToBack, {1, 3}, "BDAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        DrawObjectList moved;
        for (int index : c.moved)
            moved.push_back(places[size_t(index)]);
        {
            CKEditScope edit(&doc, QStringLiteral("Arrange"));
            doc.Reorder(moved, c.order);
        }
        EXPECT_EQ(Drawn(), c.expected);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(Drawn(), "ABCD");
    }
    // Ends that cannot move make no step.
    {
        CKEditScope edit(&doc, QStringLiteral("Arrange"));
        doc.Reorder({places[3]}, Order::Forward);
        doc.Reorder({places[0]}, Order::Backward);
        EXPECT_FALSE(edit.End());
    }
    EXPECT_EQ(Drawn(), "ABCD");
}

TEST_F(ReorderFixture, ScopesNestCloseEarlyAndCanBeReleased)
{
    QUndoStack* history = doc.GetUndoStack();
    {
        CKEditScope outer(&doc, QStringLiteral("Outer"));
        {
            CKEditScope inner(&doc, QStringLiteral("Inner"));
            doc.Reorder({places[0]}, CTessellorDoc::Order::ToFront);
        }
        EXPECT_TRUE(doc.IsEditOpen());
    }
    EXPECT_FALSE(doc.IsEditOpen());
    ASSERT_EQ(history->count(), 1);
    EXPECT_EQ(doc.UndoText(), "Undo Outer");

    // Closing early pushes the step; the destructor then leaves a later edit alone.
    {
        CKEditScope edit(&doc, QStringLiteral("Early"));
        doc.Reorder({places[1]}, CTessellorDoc::Order::ToFront);
        EXPECT_TRUE(edit.End());
        doc.BeginEdit(QStringLiteral("Later"));
    }
    EXPECT_TRUE(doc.IsEditOpen());
    doc.EndEdit();
    EXPECT_EQ(history->count(), 2);

    // An owner that went away had its edits closed for it: a released scope closes nothing.
    const int owner = 0;
    {
        CKEditScope edit(&doc, QStringLiteral("Gone"), {}, &owner);
        doc.CloseEditsOf(&owner);
        doc.BeginEdit(QStringLiteral("Other"));
        edit.Release();
    }
    EXPECT_TRUE(doc.IsEditOpen());
    EXPECT_FALSE(doc.EndEdit());
    EXPECT_FALSE(doc.IsEditOpen());
}

} // namespace
