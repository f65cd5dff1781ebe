/*
 * Checks integer rectangles and points where results leave the range of int. A rectangle is kept
 * as an origin and a size, so its far edge can lie beyond the largest int even when all four
 * fields are valid. Results that must be an int saturate at the nearer end of the range, while
 * containment is decided on the exact edge. The tests use plain values and share no state.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    // A negative width makes the rectangle empty, so its origin at 3, 3 must not stretch the
    // union.
    EXPECT_EQ(Rect(3, 3, -4, 2).Union(a), a);
    // The union spans x from 0 to 15 and y from 10 to 22, hence 15 by 12.
    EXPECT_EQ(a.Union(Rect(0, 20, 2, 2)), Rect(0, 10, 15, 12));
}

TEST(Rect, ArithmeticSaturatesInsteadOfOverflowing)
{
    const int big = std::numeric_limits<int>::max();
    // The width grows by 8 on both sides, 10 + 16 = 26, although the right edge lies beyond the
    // int range.
    EXPECT_EQ(Rect(big - 5, 0, 10, 10).Inflated(8, 8).width, 26);
    EXPECT_EQ(Rect(0, 0, big, big).Inflated(8, 8).width, big);
    EXPECT_EQ(Rect(big - 1, 0, 1, 1).Offset(10, 0).x, big);
    EXPECT_EQ(Rect(-big, 0, big, 1).Union(Rect(0, 0, big, 1)).width, big);
}

TEST(Rect, ClampToIntSaturatesAtBothEnds)
{
    // These are 64-bit so that big + 1 and small - 1 exist before they are clamped.
    const int64_t big = std::numeric_limits<int>::max();
    const int64_t small = std::numeric_limits<int>::min();
    EXPECT_EQ(ClampToInt(big + 1), big);
    EXPECT_EQ(ClampToInt(small - 1), small);
    EXPECT_EQ(ClampToInt(int64_t{1} << 40), big);
    EXPECT_EQ(ClampToInt(-42), -42);
}

// Rectangles read from a damaged file can reach past the int range; their far edges saturate
// and containment is decided exactly.
TEST(Rect, FarEdgesOfRectanglesBeyondTheIntRange)
{
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    struct Case {
        Rect rect;
        int right;
        int bottom;
    };
    const Case cases[] = {
        {Rect(big - 5, big - 1, 100, 2), big, big},
        {Rect(small, small, -10, -1), small, small},
        {Rect(big, small, big, big), big, -1},
        {Rect(-5, 3, 10, 4), 5, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Right(), c.right);
        EXPECT_EQ(c.rect.Bottom(), c.bottom);
        EXPECT_EQ(c.rect.ToRECT(), (RECT{c.rect.x, c.rect.y, c.right, c.bottom}));
    }

    const Rect edge(big - 5, 0, 100, 10);
    // The rectangle really reaches to big + 95. Comparing with the saturated Right(), which is big
    // itself and exclusive, would wrongly leave this point out.
    EXPECT_TRUE(edge.Contains(Point(big, 9)));
    EXPECT_TRUE(edge.Contains(Point(big - 5, 0)));
    EXPECT_FALSE(edge.Contains(Point(big - 6, 0)));
    EXPECT_FALSE(Rect(small, 0, -1, 10).Contains(Point(small, 0)));
    EXPECT_TRUE(edge.Intersects(Rect(big - 1, 5, 1, 1)));

    EXPECT_EQ(Rect::FromRECT(RECT{small, small, big, big}), Rect(small, small, big, big));
    // The difference small - big is far below the int range, so the width saturates at small.
    EXPECT_EQ(Rect::FromRECT(RECT{big, 0, small, 1}), Rect(big, 0, small, 1));
}

TEST(Rect, HandleSquaresAndMidpointsAtTheEndsOfTheRange)
{
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    EXPECT_EQ(SquareAround(Point(10, 20), 8), Rect(6, 16, 8, 8));
    EXPECT_EQ(SquareAround(Point(10, 20), 6), Rect(7, 17, 6, 6));
    // The left edge would be small - 4 and stops at small, while the size stays 8.
    EXPECT_EQ(SquareAround(Point(small, big), 8), Rect(small, big - 4, 8, 8));
    // The x values add up to -1, and half of that rounds down to -1; 7 / 2 rounds down to 3.
    EXPECT_EQ(Midpoint(Point(small, 3), Point(big, 4)), Point(-1, 3));
    EXPECT_EQ(Midpoint(Point(-3, 0), Point(0, -3)), Point(-2, -2)) << "halves round towards the smaller";
    EXPECT_EQ(OffsetPoint(Point(big - 50, small + 1), 100, -2), Point(big, small));
}
