#include "platform/Geometry.h"

#include <gtest/gtest.h>

TEST(Rect, EmptyWhenWidthOrHeightNotPositive)
{
    EXPECT_TRUE(Rect(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(Rect(0, 0, 5, -1).IsEmpty());
    EXPECT_FALSE(Rect(0, 0, 1, 1).IsEmpty());
}

TEST(Rect, UnionWithEmptyIsTheOther)
{
    const Rect a(10, 10, 5, 5);
    EXPECT_EQ(Rect().Union(a), a);
    EXPECT_EQ(Rect(3, 3, -4, 2).Union(a), a);
    EXPECT_EQ(a.Union(Rect(0, 20, 2, 2)), Rect(0, 10, 15, 12));
}
