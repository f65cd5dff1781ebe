// Invariants beyond the hand-worked nets: the caps on their number and memory, weighted
// solutions, independent blocks, and agreement with the plain algorithm.
#include "AnalysisTestNet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <map>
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
    const auto wideIncidence = CKInvariants::Incidence(wideNet).ToDense();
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
    const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, 1), {});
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

// Random matrices, with repeated rows and zero rows among them, and every third one split into
// two blocks that share no column: the same minimal invariants as the plain algorithm finds.
TEST(Invariants, SameAsThePlainAlgorithm)
{
    std::mt19937 random(19);
    for (int round = 0; round < 300; ++round) {
        // Every other round larger and sparse, as incidence matrices are.
        const bool sparse = round % 2 == 0;
        const size_t rows = sparse ? 8 + random() % 9 : 2 + random() % 9;
        const size_t columns = 1 + random() % 6;
        std::vector<std::vector<int64_t>> matrix(rows, std::vector<int64_t>(columns));
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns; ++c) {
                const bool otherBlock = round % 3 == 1 && (r < rows / 2) != (c < columns / 2);
                const bool zero = otherBlock || (sparse && random() % 2 == 0);
                matrix[r][c] = zero ? 0 : int64_t(random() % 5) - 2;
            }
        if (rows > 3)
            matrix[rows - 1] = matrix[0]; // a repeated row
        if (round % 7 == 0)
            std::fill(matrix[1].begin(), matrix[1].end(), 0);
        SCOPED_TRACE(round);
        const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, columns), {});
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(std::set<CKInvariants::Invariant>(result.invariants.begin(), result.invariants.end()),
                  PlainFarkas(matrix, columns));
    }
}

namespace {

using Matrix = std::vector<std::vector<int64_t>>;

// Whether the invariant zeroes every column, in 128 bits so that large weights cannot overflow.
bool Solves(const CKInvariants::Invariant& invariant, const Matrix& matrix)
{
    for (size_t c = 0; c < (matrix.empty() ? 0 : matrix[0].size()); ++c) {
        __int128 sum = 0;
        for (const auto& [r, weight] : invariant)
            sum += __int128(weight) * matrix[size_t(r)][c];
        if (sum != 0)
            return false;
    }
    return !invariant.empty();
}

// Every invariant solves the matrix and no invariant's support holds another's.
void ExpectValidAndMinimal(const CKInvariants::Result& result, const Matrix& matrix)
{
    const size_t words = (matrix.size() + 63) / 64;
    std::vector<std::vector<uint64_t>> supports;
    for (const CKInvariants::Invariant& invariant : result.invariants) {
        EXPECT_TRUE(Solves(invariant, matrix));
        std::vector<uint64_t> support(words, 0);
        for (const auto& [r, weight] : invariant) {
            EXPECT_GT(weight, 0);
            support[size_t(r) / 64] |= uint64_t(1) << (size_t(r) % 64);
        }
        supports.push_back(support);
    }
    // Only a smaller support can lie within another; equal ones would repeat it.
    EXPECT_EQ(std::set<std::vector<uint64_t>>(supports.begin(), supports.end()).size(), supports.size());
    std::map<int, std::vector<size_t>> bySize;
    for (size_t i = 0; i < supports.size(); ++i) {
        int size = 0;
        for (uint64_t word : supports[i])
            size += std::popcount(word);
        bySize[size].push_back(i);
    }
    for (auto outer = bySize.begin(); outer != bySize.end(); ++outer)
        for (auto inner = bySize.begin(); inner != outer; ++inner)
            for (size_t i : outer->second)
                for (size_t j : inner->second) {
                    bool inside = true;
                    for (size_t w = 0; w < words && inside; ++w)
                        inside = (supports[j][w] & ~supports[i][w]) == 0;
                    EXPECT_FALSE(inside) << i << " holds " << j;
                }
}

// The T-invariant matrix of a state machine with a transition between every two places: its
// minimal T-invariants are the simple cycles of the complete directed graph, sum over k >= 2 of
// C(n, k) * (k - 1)!: 20 for 4 places, 84 for 5, 409 for 6.
Matrix CompleteGraph(int places)
{
    Matrix matrix;
    for (int from = 0; from < places; ++from)
        for (int to = 0; to < places; ++to)
            if (from != to) {
                std::vector<int64_t> row(size_t(places), 0);
                row[size_t(from)] = -1;
                row[size_t(to)] = 1;
                matrix.push_back(row);
            }
    return matrix;
}

// The T-invariant matrix (a row per transition, a column per place) of a ring of `stages` places
// where each stage goes on to the next along one of `routes` routes, each through a place of its
// own. Every choice of one route per stage is a minimal T-invariant: routes^stages of them, each
// of 2 * stages transitions, none of them repeating another's row.
Matrix ChoiceRing(int stages, int routes)
{
    const size_t places = size_t(stages) * size_t(routes + 1);
    Matrix matrix;
    for (int s = 0; s < stages; ++s)
        for (int r = 0; r < routes; ++r) {
            const size_t route = size_t(stages) + size_t(s * routes + r);
            std::vector<int64_t> in(places, 0);
            in[size_t(s)] = -1;
            in[route] = 1;
            std::vector<int64_t> out(places, 0);
            out[route] = -1;
            out[size_t((s + 1) % stages)] = 1;
            matrix.push_back(in);
            matrix.push_back(out);
        }
    return matrix;
}

} // namespace

TEST(Invariants, SmallMatrices)
{
    using Invariant = CKInvariants::Invariant;
    const int64_t big = int64_t(1) << 20;
    const struct {
        const char* name;
        Matrix matrix;
        std::vector<Invariant> expected;
    } cases[] = {
        {"two blocks sharing no column", {{1, 0}, {0, 2}, {-1, 0}, {0, -1}}, {{{0, 1}, {2, 1}}, {{1, 1}, {3, 2}}}},
        {"a row of zeros is an invariant alone", {{0}, {1}, {-1}}, {{{0, 1}}, {{1, 1}, {2, 1}}}},
        {"a column of one sign rules its rows out", {{1, 1}, {-1, 0}, {1, 0}, {-1, 0}}, {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}}},
        {"a column twice another adds nothing", {{1, 2}, {-1, -2}, {2, 4}}, {{{0, 1}, {1, 1}}, {{1, 2}, {2, 1}}}},
        {"weights by the least common multiple", {{2, 0}, {-3, 0}, {0, 0}}, {{{0, 3}, {1, 2}}, {{2, 1}}}},
        {"repeated rows, one invariant each", {{1}, {1}, {-1}}, {{{0, 1}, {2, 1}}, {{1, 1}, {2, 1}}}},
        {"no invariant at all", {{1, -1}, {1, 1}}, {}},
        {"large weights stay exact", {{big}, {-(big + 1)}}, {{{0, big + 1}, {1, big}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(c.matrix, c.matrix[0].size()), {});
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.invariants, c.expected);
    }
}

TEST(Invariants, EverySimpleCycleOfACompleteGraph)
{
    for (const auto& [places, cycles] : {std::pair{4, 20u}, {5, 84u}, {6, 409u}}) {
        const Matrix matrix = CompleteGraph(places);
        const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, size_t(places)), {});
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.invariants.size(), cycles);
        ExpectValidAndMinimal(result, matrix);
    }
}

// 160 rows, so supports span three words: all 40 * 40 choices, each of four transitions.
TEST(Invariants, EveryChoiceOfAWideRing)
{
    const Matrix matrix = ChoiceRing(2, 40);
    const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, matrix[0].size()), {});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.invariants.size(), 1600u);
    for (const CKInvariants::Invariant& invariant : result.invariants)
        EXPECT_EQ(invariant.size(), 4u);
    ExpectValidAndMinimal(result, matrix);
}

// Each cap ends the search marked incomplete, keeping only invariants that are valid and minimal:
// the 3^10 = 59 049 invariants of the deep ring meet the caps on rows and memory, the default
// ones too, before they could all be held.
TEST(Invariants, EveryCapEndsTheSearchIncomplete)
{
    const Matrix wide = ChoiceRing(2, 40);
    const Matrix deep = ChoiceRing(10, 3);
    std::atomic<bool> cancelled{true};
    const struct {
        const char* name;
        const Matrix& matrix;
        CKInvariants::Limits limits;
    } cases[] = {
        {"rows", deep, {.maxRows = 5000}},
        {"memory", deep, {.maxBytes = 2 << 20}},
        {"time", wide, {.maxMilliseconds = -1}},
        {"cancel", wide, {.cancel = &cancelled}},
        {"default caps", deep, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(c.matrix, c.matrix[0].size()), c.limits);
        EXPECT_FALSE(result.complete);
        EXPECT_LE(result.invariants.size(), c.limits.maxRows);
        EXPECT_LE(result.peakBytes, c.limits.maxBytes);
        ExpectValidAndMinimal(result, c.matrix);
    }
}

// The memory cap bounds what the search adds, not the matrix it is given: the rows of a ring of
// 300 places alone take more than the cap here, and its one T-invariant is still found.
TEST(Invariants, MemoryCapLeavesTheMatrixAsGiven)
{
    const int places = 300;
    Matrix matrix;
    for (int t = 0; t < places; ++t) {
        std::vector<int64_t> row(size_t(places), 0);
        row[size_t(t)] = -1;
        row[size_t((t + 1) % places)] = 1;
        matrix.push_back(row);
    }
    CKInvariants::Limits limits;
    limits.maxBytes = 64 << 10;
    const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, size_t(places)), limits);
    EXPECT_TRUE(result.complete);
    ASSERT_EQ(result.invariants.size(), 1u);
    EXPECT_EQ(result.invariants[0].size(), size_t(places));
}

// A block too large for the cap stops alone: the small block after it is still solved.
TEST(Invariants, BlocksMeetTheCapApart)
{
    Matrix matrix = ChoiceRing(3, 8); // 512 invariants
    const size_t columns = matrix[0].size() + 1;
    for (auto& row : matrix)
        row.push_back(0);
    std::vector<int64_t> give(columns, 0);
    give[columns - 1] = 1;
    std::vector<int64_t> take(columns, 0);
    take[columns - 1] = -1;
    matrix.push_back(give);
    matrix.push_back(take);
    const int small = int(matrix.size()) - 2;

    CKInvariants::Limits limits;
    limits.maxRows = 40;
    const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, columns), limits);
    EXPECT_FALSE(result.complete);
    const CKInvariants::Invariant smallOne{{small, 1}, {small + 1, 1}};
    EXPECT_NE(std::find(result.invariants.begin(), result.invariants.end(), smallOne), result.invariants.end());
    ExpectValidAndMinimal(result, matrix);
}

// Once a combination overflows, the rows left are no longer every minimal solution; the search
// goes on with the rank test and still finds exactly the minimal invariants. Two transitions
// between places 0 and 1 that also move huge weights in a column of their own overflow when
// combined (that column, with a single pair, is done first); the cycles of the rest remain.
TEST(Invariants, OverflowLeavesOnlyMinimalInvariants)
{
    const int64_t huge = int64_t(1) << 62;
    Matrix matrix = CompleteGraph(5);
    for (auto& row : matrix)
        row.push_back(0);
    matrix.push_back({-1, 1, 0, 0, 0, huge});
    matrix.push_back({1, -1, 0, 0, 0, -(huge - 1)});
    const CKInvariants::Result result = CKInvariants::Solve(CKSparseMatrix::FromDense(matrix, 6), {});
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.invariants.size(), 84u);
    ExpectValidAndMinimal(result, matrix);
}

// Rings as large as a net may be: the incidence matrix is built from the arcs and the search keeps
// to a small memory cap on its own count. The ring of 10 000 places is solved within it; the ring
// of 62 500 ends, complete or at the time cap, with nothing but the one invariant of the whole
// ring. A dense matrix of the larger ring alone would take 31 GB.
TEST(Invariants, LargeRingsKeepToTheMemoryCap)
{
    const struct {
        int places;
        bool mustComplete;
        int64_t milliseconds;
    } cases[] = {{10000, true, 600'000}, {62500, false, 500}}; // the first cap only stops a hung search
    for (const auto& c : cases) {
        SCOPED_TRACE(c.places);
        AnalysisTestNet ring;
        std::vector<CKPosition*> places;
        for (int i = 0; i < c.places; ++i)
            places.push_back(ring.Place(QStringLiteral("p%1").arg(i), i == 0 ? 1 : 0));
        for (int i = 0; i < c.places; ++i)
            ring.Fire(QStringLiteral("t%1").arg(i), {places[size_t(i)]}, {places[size_t((i + 1) % c.places)]});
        const CKAnalysisNet net = ring.Net();
        EXPECT_EQ(CKInvariants::Incidence(net).Entries(), size_t(2 * c.places));

        CKInvariants::Limits limits;
        limits.maxBytes = 1 << 20;
        limits.maxMilliseconds = c.milliseconds;
        for (const CKInvariants::Result& result :
             {CKInvariants::PlaceInvariants(net, limits), CKInvariants::TransitionInvariants(net, limits)}) {
            EXPECT_LE(result.peakBytes, limits.maxBytes);
            EXPECT_TRUE(result.complete || !c.mustComplete);
            EXPECT_EQ(result.invariants.size(), result.complete ? 1u : result.invariants.size());
            for (const CKInvariants::Invariant& invariant : result.invariants) {
                ASSERT_EQ(invariant.size(), size_t(c.places));
                EXPECT_TRUE(std::all_of(invariant.begin(), invariant.end(), [](const auto& e) { return e.second == 1; }));
            }
        }
    }
}

// The analysis's memory limit holds the invariants too, both kinds together: here the 3^8
// T-invariants of a ring of choices do not fit, and the search stops within the limit.
TEST(Invariants, AnalysisMemoryLimitHoldsTheInvariants)
{
    AnalysisTestNet net;
    const int stages = 8;
    std::vector<CKPosition*> stage;
    for (int s = 0; s < stages; ++s)
        stage.push_back(net.Place(QStringLiteral("s%1").arg(s), s == 0 ? 1 : 0));
    for (int s = 0; s < stages; ++s)
        for (int r = 0; r < 3; ++r) {
            CKPosition* route = net.Place(QStringLiteral("r%1_%2").arg(s).arg(r), 0);
            net.Fire(QStringLiteral("in%1_%2").arg(s).arg(r), {stage[size_t(s)]}, {route});
            net.Fire(QStringLiteral("out%1_%2").arg(s).arg(r), {route}, {stage[size_t((s + 1) % stages)]});
        }
    const CKAnalysisNet analysisNet = net.Net();
    CKAnalysis::Options options;
    const CKAnalysis::Result free = CKAnalysis::Run(analysisNet, options);
    EXPECT_TRUE(free.transitionInvariants.complete);
    EXPECT_EQ(free.transitionInvariants.invariants.size(), 6561u);

    options.stateSpace.maxMemory = 256 << 10;
    const CKAnalysis::Result held = CKAnalysis::Run(analysisNet, options);
    EXPECT_TRUE(held.placeInvariants.complete);
    EXPECT_FALSE(held.transitionInvariants.complete);
    EXPECT_LE(CKInvariants::Bytes(held.placeInvariants) + held.transitionInvariants.peakBytes,
              options.stateSpace.maxMemory);
}
