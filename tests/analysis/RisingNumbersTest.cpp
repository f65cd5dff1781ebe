// The compact store of rising numbers reads back every number it was given, whether a group's
// numbers fit its two-byte rises or the group has to be kept in full.
#include "analysis/CKRisingNumbers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RisingNumbers, ReadsBackWhatWasAppended)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> numbers;
    };
    std::vector<Case> cases;
    // Steady small rises across many groups.
    Case steady{"steady", {}};
    for (uint32_t i = 0; i < 1000; ++i)
        steady.numbers.push_back(i * 64 + i % 7);
    cases.push_back(steady);
    // A rise past two bytes in the middle of a group, one at a group's first number (which needs
    // nothing kept in full), and one on the last number of a group.
    Case jumps{"jumps", {}};
    for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t base = i < 40 ? 0 : i < 64 ? 100'000 : i < 95 ? 300'000 : 0x7FFF0000u;
        jumps.numbers.push_back(base + i);
    }
    cases.push_back(jumps);
    // Numbers that fall, and the largest there may be.
    cases.push_back({"falling", {50, 40, 30, 0x7FFFFFFFu, 0, 7, 7, 7}});
    for (const Case& c : cases) {
        CKRisingNumbers numbers;
        for (uint32_t value : c.numbers)
            numbers.push_back(value);
        ASSERT_EQ(numbers.size(), c.numbers.size()) << c.name;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            ASSERT_EQ(numbers[i], c.numbers[i]) << c.name << " at " << i;
    }
}

TEST(RisingNumbers, SlowRisesTakeAboutTwoBytesEach)
{
    CKRisingNumbers numbers;
    for (uint32_t i = 0; i < 100'000; ++i)
        numbers.push_back(1'000'000 + i * 64);
    EXPECT_LT(numbers.MemoryBytes(), 100'000u * 3);
}
