// The packed layout of markings: field widths, and the firing rule on packed markings against
// the analysis net's own rule on plain counts.
#include "AnalysisTestNet.h"

#include "analysis/CKMarkingLayout.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

// Random small nets with every kind of arc, several arcs between one place and one transition,
// capacities and weights; the packed rule must agree with the plain one on every marking tried.
TEST(MarkingLayout, PackedFiringAgreesWithThePlainRule)
{
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        AnalysisTestNet n;
        const int places = 1 + int(random() % 9);
        std::vector<CKPosition*> place;
        for (int p = 0; p < places; ++p)
            place.push_back(n.Place(QStringLiteral("P%1").arg(p), int(random() % 4) - (round % 7 == 0 ? 1 : 0),
                                    1 + int(random() % 12)));
        for (int t = 0; t < 6; ++t) {
            CKTransition* transition = n.Transition(QStringLiteral("T%1").arg(t));
            for (int a = int(random() % 5); a > 0; --a) {
                const int kind = int(random() % 3);
                const int weight = 1 + int(random() % 3);
                if (random() % 2)
                    n.Arc(place[random() % places], transition, weight, kind);
                else
                    n.Arc(transition, place[random() % places], weight, kind);
            }
        }
        const CKAnalysisNet net = n.Net();
        for (int bits : {0, 2, 5}) {
            const CKMarkingLayout layout(net, bits);
            std::vector<uint64_t> words(static_cast<size_t>(layout.Words()));
            std::vector<uint64_t> fired(words.size());
            for (int trial = 0; trial < 40; ++trial) {
                std::vector<int64_t> marking(static_cast<size_t>(places));
                for (int p = 0; p < places; ++p) {
                    // Any count the field holds: from the place's lowest up to the field's top.
                    const int64_t room = int64_t(1) << std::min(layout.Bits(), 5);
                    marking[size_t(p)] = net.LowestTokens(p) + int64_t(random() % uint64_t(room));
                }
                layout.Pack(marking.data(), words.data());
                // Counts that do not fit a narrow field of a place that gains nothing are skipped.
                if (layout.Unpack(words.data()) != marking)
                    continue;
                for (int t = 0; t < net.TransitionCount(); ++t) {
                    const bool enabled = net.Enabled(t, marking.data());
                    ASSERT_EQ(layout.Enabled(t, words.data()), enabled) << "round " << round << " t " << t;
                    if (!enabled)
                        continue;
                    std::vector<int64_t> after(marking);
                    net.Fire(t, marking.data(), after.data());
                    if (!layout.Fits(t, words.data())) {
                        // The width asked for is that of the largest count the firing raises.
                        int widest = 0;
                        for (int p = 0; p < places; ++p)
                            if (after[size_t(p)] > marking[size_t(p)])
                                widest = std::max(widest, int(std::bit_width(uint64_t(after[size_t(p)] - net.LowestTokens(p)))));
                        EXPECT_EQ(layout.BitsAfter(t, words.data()), widest);
                        EXPECT_GT(widest, layout.Bits());
                        continue;
                    }
                    fired = words;
                    layout.Fire(t, fired.data());
                    ASSERT_EQ(layout.Unpack(fired.data()), after) << "round " << round << " t " << t;
                }
            }
        }
    }
}

// Places of at most one token take a bit each; a place that only loses tokens keeps the width of
// its initial count without widening the others; a place that can go below zero counts from
// its lowest value.
TEST(MarkingLayout, FieldWidthsFollowTheNet)
{
    AnalysisTestNet safe;
    safe.TwoPlaceCycles(32);
    const CKMarkingLayout safeLayout(safe.Net());
    EXPECT_EQ(safeLayout.Bits(), 1);
    EXPECT_EQ(safeLayout.Words(), 1);
    auto* extra = safe.Place("c", 0);
    safe.Fire("fill", {}, {extra});
    EXPECT_EQ(CKMarkingLayout(safe.Net()).Words(), 2); // 65 bits

    AnalysisTestNet source;
    auto* pool = source.Place("pool", 300);
    auto* out = source.Place("out", 0);
    source.Fire("take", {pool}, {out});
    const CKMarkingLayout sourceLayout(source.Net());
    EXPECT_EQ(sourceLayout.Bits(), 1); // "out" widens when it reaches 2; "pool" has 9 bits from the start
    const int64_t counts[] = {300, 1};
    std::vector<uint64_t> words(static_cast<size_t>(sourceLayout.Words()));
    sourceLayout.Pack(counts, words.data());
    EXPECT_EQ(sourceLayout.Unpack(words.data()), (std::vector<int64_t>{300, 1}));
    EXPECT_FALSE(sourceLayout.Fits(0, words.data()));
    EXPECT_EQ(sourceLayout.BitsAfter(0, words.data()), 2);
    EXPECT_TRUE(CKMarkingLayout(source.Net(), 2).Fits(0, words.data()));

    // Two input arcs from one place each need 1 token but take 2 together.
    AnalysisTestNet below;
    auto* p = below.Place("P", 1);
    auto* t = below.Transition("T");
    below.Arc(p, t);
    below.Arc(p, t);
    const CKAnalysisNet belowNet = below.Net();
    EXPECT_EQ(belowNet.LowestTokens(0), -1);
    const CKMarkingLayout belowLayout(belowNet);
    const int64_t minusOne[] = {-1};
    std::vector<uint64_t> packed(static_cast<size_t>(belowLayout.Words()));
    belowLayout.Pack(minusOne, packed.data());
    EXPECT_EQ(belowLayout.Value(packed.data(), 0), -1);
}

} // namespace
