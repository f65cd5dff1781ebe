// Invariants beyond the hand-worked nets: the cap on their number, and weighted solutions.
#include "AnalysisTestNet.h"

namespace {

bool IsPlaceInvariant(const CKInvariants::Invariant& invariant, const std::vector<std::vector<int64_t>>& incidence)
{
    for (size_t t = 0; t < (incidence.empty() ? 0 : incidence[0].size()); ++t) {
        int64_t sum = 0;
        for (const auto& [p, weight] : invariant)
            sum += weight * incidence[size_t(p)][t];
        if (sum != 0)
            return false;
    }
    return !invariant.empty();
}

} // namespace

// One transition moving a token from any of n places to any of n others has n * n minimal
// P-invariants {in_i, out_j}; a small cap stops the search with the ones finished so far.
TEST(Invariants, CapEndsTheSearchWithValidInvariants)
{
    AnalysisTestNet wide;
    auto* t = wide.Transition("T");
    for (int i = 0; i < 6; ++i) {
        wide.Arc(wide.Place(QStringLiteral("in%1").arg(i), 1), t);
        wide.Arc(t, wide.Place(QStringLiteral("out%1").arg(i), 0));
    }
    const CKAnalysisNet wideNet = wide.Net();
    const auto wideIncidence = CKInvariants::Incidence(wideNet);
    const CKInvariants::Result all36 = CKInvariants::PlaceInvariants(wideNet, {});
    EXPECT_TRUE(all36.complete);
    EXPECT_EQ(all36.invariants.size(), 36u);

    CKInvariants::Limits limits;
    limits.maxRows = 10;
    const CKInvariants::Result capped = CKInvariants::PlaceInvariants(wideNet, limits);
    EXPECT_FALSE(capped.complete);
    EXPECT_LT(capped.invariants.size(), 36u);
    for (const auto& invariant : capped.invariants)
        EXPECT_TRUE(IsPlaceInvariant(invariant, wideIncidence));
}

TEST(Invariants, OverflowIsDroppedAndReported)
{
    // Weights near 2^62 make the combination of the two rows overflow 64 bits.
    const std::vector<std::vector<int64_t>> matrix = {{int64_t(1) << 62}, {-((int64_t(1) << 62) - 1)}};
    const CKInvariants::Result result = CKInvariants::Solve(matrix, 1, {});
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.invariants.empty());
}
