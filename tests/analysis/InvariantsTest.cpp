// Invariants beyond the hand-worked nets: the cap on their number, and weighted solutions.
#include "AnalysisTestNet.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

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

namespace {

// The plain Farkas algorithm: every pair of rows of opposite sign combined, each column in turn,
// rows whose support holds another's dropped after every column.
std::set<CKInvariants::Invariant> PlainFarkas(const std::vector<std::vector<int64_t>>& matrix, size_t columns)
{
    struct Row {
        std::vector<int64_t> values; // matrix part, then one weight per original row
        std::set<size_t> support;
    };
    const size_t n = matrix.size();
    std::vector<Row> rows;
    for (size_t i = 0; i < n; ++i) {
        Row row{matrix[i], {i}};
        row.values.resize(columns + n, 0);
        row.values[columns + i] = 1;
        rows.push_back(row);
    }
    for (size_t c = 0; c < columns; ++c) {
        std::vector<Row> next;
        for (const Row& row : rows)
            if (row.values[c] == 0)
                next.push_back(row);
        for (const Row& a : rows)
            for (const Row& b : rows) {
                if (a.values[c] <= 0 || b.values[c] >= 0)
                    continue;
                Row row{std::vector<int64_t>(columns + n), a.support};
                row.support.insert(b.support.begin(), b.support.end());
                int64_t g = 0;
                for (size_t k = 0; k < columns + n; ++k) {
                    row.values[k] = -b.values[c] * a.values[k] + a.values[c] * b.values[k];
                    g = std::gcd(g, row.values[k]);
                }
                for (int64_t& v : row.values)
                    v /= std::abs(g);
                next.push_back(row);
            }
        std::vector<Row> kept;
        for (size_t i = 0; i < next.size(); ++i) {
            bool minimal = true;
            for (size_t j = 0; j < next.size() && minimal; ++j) {
                const bool inside = std::includes(next[i].support.begin(), next[i].support.end(),
                                                  next[j].support.begin(), next[j].support.end());
                if (i != j && inside && (next[i].support != next[j].support || j < i))
                    minimal = false;
            }
            if (minimal)
                kept.push_back(next[i]);
        }
        rows = kept;
    }
    std::set<CKInvariants::Invariant> invariants;
    for (const Row& row : rows) {
        CKInvariants::Invariant invariant;
        for (size_t i = 0; i < n; ++i)
            if (row.values[columns + i] != 0)
                invariant.emplace_back(int(i), row.values[columns + i]);
        invariants.insert(invariant);
    }
    return invariants;
}

} // namespace

// Small random matrices, with repeated rows and zero rows among them: the same minimal
// invariants as the plain algorithm finds.
TEST(Invariants, SameAsThePlainAlgorithm)
{
    std::mt19937 random(19);
    for (int round = 0; round < 300; ++round) {
        const size_t rows = 2 + random() % 7;
        const size_t columns = 1 + random() % 5;
        std::vector<std::vector<int64_t>> matrix(rows, std::vector<int64_t>(columns));
        for (auto& row : matrix)
            for (int64_t& v : row)
                v = int64_t(random() % 5) - 2;
        if (rows > 3)
            matrix[rows - 1] = matrix[0]; // a repeated row
        if (round % 7 == 0)
            std::fill(matrix[1].begin(), matrix[1].end(), 0);
        SCOPED_TRACE(round);
        const CKInvariants::Result result = CKInvariants::Solve(matrix, columns, {});
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(std::set<CKInvariants::Invariant>(result.invariants.begin(), result.invariants.end()),
                  PlainFarkas(matrix, columns));
    }
}
