#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <limits>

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

TEST(Rect, ArithmeticSaturatesInsteadOfOverflowing)
{
    const int big = std::numeric_limits<int>::max();
    EXPECT_EQ(Rect(big - 5, 0, 10, 10).Inflated(8, 8).width, 26);
    EXPECT_EQ(Rect(0, 0, big, big).Inflated(8, 8).width, big);
    EXPECT_EQ(Rect(big - 1, 0, 1, 1).Offset(10, 0).x, big);
    EXPECT_EQ(Rect(-big, 0, big, 1).Union(Rect(0, 0, big, 1)).width, big);
}
