// Groups: a record without data and a fixed schema number.
#include "model/CKGroup.h"
#include "model/CKPoly.h"
#include "model/ModelClasses.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The suite-level hook registers the classes once, before the first test, not before each one.
class GroupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }
};

} // namespace

TEST_F(GroupTest, RecordIsTheClassReferenceAlone)
{
    CKGroup group;
    // A non-default rectangle makes the byte comparison meaningful: if the group stored its
    // bounds, extra bytes would follow the class reference.
    group.m_rect = Rect(1, 2, 3, 4);
    CArchive out(CArchive::store);
    out.WriteObject(&group);
    EXPECT_EQ(out.Data(), ClassRecord("CKGroup", 10002));
}

TEST_F(GroupTest, LoadsAsAnEmptyRectangleAndReadingGoesOn)
{
    CKPoly poly(Point(5, 6), false);
    // The poly gets an archive of its own, so its record carries a full class reference and can be
    // appended to the handmade group record. A group that read even one byte too many would spoil
    // the poly after it.
    CArchive tail(CArchive::store);
    tail.WriteObject(&poly);
    CArchive in(CArchive::load, ClassRecord("CKGroup", 10002) + tail.Data());

    std::unique_ptr<CObject> first(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
    auto* group = dynamic_cast<CKGroup*>(first.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_rect, Rect());
    EXPECT_EQ(group->m_lineColor, 0xFF000000u);
    EXPECT_EQ(group->m_fillColor, 0xFF000000u);
    EXPECT_EQ(group->m_backColor, 0xFF000000u);
    EXPECT_TRUE(group->m_children.empty());

    std::unique_ptr<CObject> second(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
    auto* next = dynamic_cast<CKPoly*>(second.get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_points, poly.m_points);
    EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(GroupTest, OtherSchemaNumbersAreRefused)
{
    for (uint16_t schema : {2, 1, 10001}) {
        CArchive in(CArchive::load, ClassRecord("CKGroup", schema));
        // If a read wrongly succeeds, the delete frees the returned object; when it throws, the
        // delete is not reached.
        EXPECT_THROW(delete in.ReadObject(RUNTIME_CLASS(CKDrawObject)), CArchiveException) << schema;
    }
}
