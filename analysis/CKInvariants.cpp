// The Farkas algorithm: start from the matrix beside an identity, and for each column combine
// every pair of rows with opposite signs there into a row with zero in it, then drop the rows
// that were not zero.
//
// Only combinations that are minimal (whose support holds no other solution's support) are kept.
// After each column the rows are exactly the minimal solutions over the columns done, so a
// combination of rows a and b is minimal exactly when no third row's support lies within the
// union of theirs; that test runs on bit sets, over only the rows whose support reaches at most
// a few entries beyond a's. It needs every minimal row present: once a combination is lost to
// overflow, a rank test decides instead (the solutions over the columns done whose support lies
// in a set S of rows form a space of dimension |S| minus the rank of the rows S in those
// columns, so a combination with support S is minimal exactly when that rank is |S| - 1). Both
// come after the cheaper necessary test |S| <= rank of the columns done + 1.
//
// The matrix is split first into blocks of rows that share no column, solved one by one. Columns
// with one sign are done first (they only drop rows), then always the column with the fewest
// pairs to combine for each row it removes. The rows' weights are kept sparse. The rows under work and the invariants
// found are held to a count and a memory figure; past either the search ends, marked incomplete.
#include "analysis/CKInvariants.h"

#include "analysis/CKColumnRank.h"
#include "analysis/CKRowRankTest.h"
#include "analysis/CKSupportWitnesses.h"
#include "analysis/CKWordsHash.h"

#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>
#include <unordered_map>

namespace {

struct Row {
    std::vector<int64_t> values;                  // the matrix part, one value per column
    std::vector<std::pair<int, int64_t>> weights; // the combination of the original rows, by index
    std::vector<uint64_t> support;                // bit set of the original rows with nonzero weight
};

bool MulAdd(int64_t a, int64_t x, int64_t b, int64_t y, int64_t& out)
{
    int64_t left = 0;
    int64_t right = 0;
    return !__builtin_mul_overflow(a, x, &left) && !__builtin_mul_overflow(b, y, &right) &&
           !__builtin_add_overflow(left, right, &out);
}

// a * x + b * y into out, false on overflow.
bool Combine(int64_t a, const Row& x, int64_t b, const Row& y, Row& out)
{
    out.values.resize(x.values.size());
    for (size_t i = 0; i < x.values.size(); ++i)
        if (!MulAdd(a, x.values[i], b, y.values[i], out.values[i]))
            return false;
    out.weights.clear();
    out.weights.reserve(x.weights.size() + y.weights.size());
    size_t i = 0;
    size_t j = 0;
    while (i < x.weights.size() || j < y.weights.size()) {
        const int xi = i < x.weights.size() ? x.weights[i].first : INT32_MAX;
        const int yj = j < y.weights.size() ? y.weights[j].first : INT32_MAX;
        int64_t value = 0;
        if (xi == yj) {
            if (!MulAdd(a, x.weights[i].second, b, y.weights[j].second, value))
                return false;
            out.weights.emplace_back(xi, value);
            ++i;
            ++j;
        } else if (xi < yj) {
            if (__builtin_mul_overflow(a, x.weights[i].second, &value))
                return false;
            out.weights.emplace_back(xi, value);
            ++i;
        } else {
            if (__builtin_mul_overflow(b, y.weights[j].second, &value))
                return false;
            out.weights.emplace_back(yj, value);
            ++j;
        }
    }
    return true;
}

void DivideByGcd(Row& row)
{
    int64_t g = 0;
    for (int64_t v : row.values)
        g = std::gcd(g, v < 0 ? -v : v);
    for (const auto& [index, v] : row.weights)
        g = std::gcd(g, v);
    if (g > 1) {
        for (int64_t& v : row.values)
            v /= g;
        for (auto& [index, v] : row.weights)
            v /= g;
    }
}

} // namespace

std::vector<std::vector<int64_t>> CKInvariants::Incidence(const CKAnalysisNet& net)
{
    std::vector<std::vector<int64_t>> matrix(size_t(net.PlaceCount()), std::vector<int64_t>(size_t(net.TransitionCount()), 0));
    for (int t = 0; t < net.TransitionCount(); ++t)
        for (int i = net.m_deltaBegin[t]; i < net.m_deltaBegin[t + 1]; ++i)
            matrix[size_t(net.m_deltas[i].place)][size_t(t)] += net.m_deltas[i].weight;
    return matrix;
}

namespace {

using Matrix = std::vector<std::vector<int64_t>>;

// What the rows of the algorithm hold in memory, the allocator's own share included.
size_t RowBytes(const Row& row)
{
    constexpr size_t kBlock = 16; // the allocator's overhead per block
    return sizeof(Row) + 3 * kBlock + row.values.capacity() * sizeof(int64_t) +
           row.weights.capacity() * sizeof(std::pair<int, int64_t>) + row.support.capacity() * sizeof(uint64_t);
}

size_t InvariantBytes(const CKInvariants::Invariant& invariant)
{
    return sizeof(CKInvariants::Invariant) + 16 + invariant.capacity() * sizeof(std::pair<int, int64_t>);
}

// The state shared by the blocks of one solution: the caps, the clock and the memory the
// invariants found so far take.
struct Run {
    const CKInvariants::Limits& limits;
    QElapsedTimer& timer;
    size_t keptBytes = 0;   // the invariants found so far
    size_t keptCount = 0;
    bool stopped = false;   // time or cancel: no further block is started
    bool complete = true;

    bool OutOfTime() const
    {
        return timer.elapsed() > limits.maxMilliseconds ||
               (limits.cancel && limits.cancel->load(std::memory_order_relaxed));
    }
};

constexpr int64_t kOneSign = int64_t(1) << 62;

// The algorithm on one block: rows that share no column with rows outside it. `global` names
// each row's index in the whole matrix; the invariants found go into `out` by those indexes.
void SolveBlock(const Matrix& matrix, const std::vector<int>& global, Run& run,
                std::vector<CKInvariants::Invariant>& out)
{
    const CKInvariants::Limits& limits = run.limits;
    const size_t n = matrix.size();
    const size_t columns = n == 0 ? 0 : matrix[0].size();
    const size_t words = (n + 63) / 64;
    std::vector<Row> rows;
    size_t rowsBytes = 0;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Row row{matrix[i], {{int(i), 1}}, std::vector<uint64_t>(words, 0)};
        row.support[i / 64] |= uint64_t(1) << (i % 64);
        rowsBytes += RowBytes(row);
        rows.push_back(std::move(row));
    }
    // The rows as given are as large as the matrix the caller holds already: the memory cap
    // bounds what the search adds to them. Rows passed on to the next column count in both
    // generations, hence twice the start.
    const size_t budget = limits.maxBytes + 2 * rowsBytes;
    CKRowRankTest rank(matrix, columns);
    CKColumnRank doneRank(n);
    // Once a combination was lost to overflow the rows are no longer every minimal solution,
    // and only the rank test still tells a minimal combination.
    bool everyRow = true;
    std::vector<uint64_t> supports;
    std::vector<bool> done(columns, false);
    uint64_t steps = 0;
    bool interrupted = false;
    size_t remaining = columns;
    while (remaining > 0 && !interrupted) {
        if (run.OutOfTime()) {
            run.stopped = true;
            interrupted = true;
            break;
        }
        // Columns with one sign only remove rows and come first, the most rows first; then the
        // column whose pairs to combine are fewest for each row it removes. A column already
        // zero in every row needs no work and is done on the spot.
        size_t column = columns;
        int64_t best = 0;
        for (size_t c = 0; c < columns; ++c) {
            if (done[c])
                continue;
            int64_t positive = 0;
            int64_t negative = 0;
            for (const Row& row : rows) {
                positive += row.values[c] > 0;
                negative += row.values[c] < 0;
            }
            if (positive == 0 && negative == 0) {
                done[c] = true;
                rank.Done(c);
                doneRank.Add(matrix, c);
                --remaining;
                continue;
            }
            const int64_t growth = positive == 0 || negative == 0
                                       ? -positive - negative - kOneSign
                                       : positive * negative * 1024 / (positive + negative);
            if (column == columns || growth < best) {
                column = c;
                best = growth;
            }
        }
        if (column == columns)
            break;
        done[column] = true;
        rank.Done(column);
        doneRank.Add(matrix, column);
        --remaining;

        supports.clear();
        if (everyRow)
            for (const Row& row : rows)
                supports.insert(supports.end(), row.support.begin(), row.support.end());
        std::vector<Row> next;
        size_t nextBytes = 0;
        std::vector<size_t> positive;
        std::vector<size_t> negative;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int64_t v = rows[i].values[column];
            if (v == 0) {
                nextBytes += RowBytes(rows[i]);
                next.push_back(std::move(rows[i]));
            } else {
                (v > 0 ? positive : negative).push_back(i);
            }
        }
        // A minimal solution with support S over the columns done has |S| - 1 <= their rank.
        // Two combinations with the same support that both pass the tests below would span a
        // space of dimension one, so every combination kept is new.
        const int limit = doneRank.Rank() + 1;
        std::vector<uint64_t> support(words, 0);
        CKSupportWitnesses witnesses;
        for (size_t i : positive) {
            if (everyRow) {
                int own = 0;
                for (uint64_t word : rows[i].support)
                    own += std::popcount(word);
                witnesses.Collect(supports, words, i, limit - own);
            }
            for (size_t j : negative) {
                if ((++steps & 63) == 0 && run.OutOfTime()) {
                    run.stopped = true;
                    interrupted = true;
                    break;
                }
                const Row& a = rows[i];
                const Row& b = rows[j];
                int size = 0;
                for (size_t w = 0; w < words; ++w) {
                    support[w] = a.support[w] | b.support[w];
                    size += std::popcount(support[w]);
                }
                if (size > limit)
                    continue;
                if (everyRow ? witnesses.AnyWithin(b.support.data(), j) : !rank.Minimal(support, size))
                    continue;
                Row row;
                if (!Combine(-b.values[column], a, a.values[column], b, row)) {
                    run.complete = false;
                    everyRow = false;
                    continue;
                }
                row.support = support;
                DivideByGcd(row);
                nextBytes += RowBytes(row);
                next.push_back(std::move(row));
                // The supports' bit sets and the witnesses' copy of them count as well.
                if (next.size() > limits.maxRows ||
                    rowsBytes + nextBytes + 2 * supports.capacity() * sizeof(uint64_t) + run.keptBytes > budget) {
                    interrupted = true;
                    break;
                }
            }
            if (interrupted)
                break;
        }
        rows.swap(next);
        rowsBytes = nextBytes;
    }
    if (interrupted)
        run.complete = false;

    // The rows zero in every column are invariants, and minimal even when the search stopped
    // early: they were tested minimal among the solutions of the columns done, which include
    // every invariant.
    for (const Row& row : rows) {
        bool zero = true;
        for (size_t c = 0; c < columns && zero; ++c)
            zero = row.values[c] == 0;
        if (!zero)
            continue;
        CKInvariants::Invariant invariant;
        for (const auto& [i, w] : row.weights)
            if (w != 0)
                invariant.emplace_back(global[size_t(i)], w);
        if (invariant.empty())
            continue;
        std::sort(invariant.begin(), invariant.end());
        run.keptBytes += InvariantBytes(invariant);
        ++run.keptCount;
        out.push_back(std::move(invariant));
    }
}

// The algorithm on a matrix without repeated rows. Rows linked through a column they both use
// form a block; an invariant of the whole matrix restricted to one block is an invariant of it,
// so every minimal invariant lies inside one block and each block is solved alone. A row of
// zeros is an invariant by itself.
CKInvariants::Result SolveDistinct(const Matrix& matrix, size_t columns, const CKInvariants::Limits& limits,
                                   QElapsedTimer& timer)
{
    CKInvariants::Result result;
    Run run{limits, timer};
    try {
        const size_t n = matrix.size();
        // Blocks by union-find over the rows, through the first row seen in each column.
        std::vector<int> parent(n);
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int x) {
            while (parent[size_t(x)] != x)
                x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            return x;
        };
        std::vector<int> first(columns, -1);
        for (size_t r = 0; r < n; ++r)
            for (size_t c = 0; c < columns; ++c) {
                if (matrix[r][c] == 0)
                    continue;
                if (first[c] < 0)
                    first[c] = int(r);
                else
                    parent[size_t(find(int(r)))] = find(first[c]);
            }
        // Per block its rows and the columns they use, in the order of their first row.
        std::vector<std::vector<int>> blocks;
        std::vector<std::vector<size_t>> blockColumns;
        std::vector<int> blockOf(n, -1);
        for (size_t r = 0; r < n; ++r) {
            const int root = find(int(r));
            if (blockOf[size_t(root)] < 0) {
                blockOf[size_t(root)] = int(blocks.size());
                blocks.emplace_back();
                blockColumns.emplace_back();
            }
            blocks[size_t(blockOf[size_t(root)])].push_back(int(r));
        }
        for (size_t c = 0; c < columns; ++c)
            if (first[c] >= 0)
                blockColumns[size_t(blockOf[size_t(find(first[c]))])].push_back(c);
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (run.stopped || run.keptCount >= limits.maxRows) {
                run.complete = false;
                break;
            }
            const std::vector<int>& block = blocks[b];
            const std::vector<size_t>& used = blockColumns[b];
            if (used.empty()) {
                const CKInvariants::Invariant alone{{block[0], 1}};
                run.keptBytes += InvariantBytes(alone);
                ++run.keptCount;
                result.invariants.push_back(alone);
                continue;
            }
            Matrix local;
            local.reserve(block.size());
            for (int r : block)
                local.push_back(matrix[size_t(r)]);
            for (std::vector<int64_t>& row : local) {
                std::vector<int64_t> kept;
                kept.reserve(used.size());
                for (size_t c : used)
                    kept.push_back(row[c]);
                row = std::move(kept);
            }
            SolveBlock(local, block, run, result.invariants);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the invariants finished so far are kept.
        run.complete = false;
    }
    result.complete = run.complete && !run.stopped;
    return result;
}

} // namespace

// Rows that repeat (transitions with the same token changes, places with the same arcs) are
// solved once: a minimal invariant holds at most one row of each repeated set, as any other of
// the set could stand in for it with a smaller support, so each invariant of the distinct rows
// stands for one invariant per choice of a row from each set it holds.
CKInvariants::Result CKInvariants::Solve(const std::vector<std::vector<int64_t>>& matrix, size_t columns,
                                         const Limits& limits)
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    try {
        std::vector<std::vector<int64_t>> distinct;
        std::vector<std::vector<int>> copies; // per distinct row, the rows equal to it
        std::unordered_map<std::vector<int64_t>, int, CKWordsHash<int64_t>> index;
        for (size_t r = 0; r < matrix.size(); ++r) {
            const std::vector<int64_t> row(matrix[r].begin(), matrix[r].begin() + std::ptrdiff_t(columns));
            auto [it, added] = index.emplace(row, int(distinct.size()));
            if (added) {
                distinct.push_back(row);
                copies.emplace_back();
            }
            copies[size_t(it->second)].push_back(int(r));
        }
        const Result reduced = SolveDistinct(distinct, columns, limits, timer);
        result.complete = reduced.complete;
        // The expanded invariants are held beside the distinct ones, and both count against
        // the memory cap.
        size_t bytes = 0;
        for (const Invariant& invariant : reduced.invariants)
            bytes += InvariantBytes(invariant);
        bool full = false;
        for (const Invariant& invariant : reduced.invariants) {
            // Every choice of one copy per distinct row, like counting with mixed digits.
            std::vector<size_t> choice(invariant.size(), 0);
            for (;;) {
                Invariant expanded;
                expanded.reserve(invariant.size());
                for (size_t i = 0; i < invariant.size(); ++i)
                    expanded.emplace_back(copies[size_t(invariant[i].first)][choice[i]], invariant[i].second);
                bytes += InvariantBytes(expanded);
                if (result.invariants.size() >= limits.maxRows || bytes > limits.maxBytes) {
                    full = true;
                    break;
                }
                std::sort(expanded.begin(), expanded.end());
                result.invariants.push_back(std::move(expanded));
                size_t i = 0;
                while (i < choice.size() && ++choice[i] == copies[size_t(invariant[i].first)].size())
                    choice[i++] = 0;
                if (i == choice.size())
                    break;
            }
            if (full) {
                result.complete = false;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        result.complete = false;
    }
    std::sort(result.invariants.begin(), result.invariants.end());
    return result;
}

CKInvariants::Result CKInvariants::PlaceInvariants(const CKAnalysisNet& net, const Limits& limits)
{
    return Solve(Incidence(net), size_t(net.TransitionCount()), limits);
}

CKInvariants::Result CKInvariants::TransitionInvariants(const CKAnalysisNet& net, const Limits& limits)
{
    const std::vector<std::vector<int64_t>> incidence = Incidence(net);
    std::vector<std::vector<int64_t>> transposed(size_t(net.TransitionCount()),
                                                 std::vector<int64_t>(size_t(net.PlaceCount()), 0));
    for (size_t p = 0; p < incidence.size(); ++p)
        for (size_t t = 0; t < incidence[p].size(); ++t)
            transposed[t][p] = incidence[p][t];
    return Solve(transposed, size_t(net.PlaceCount()), limits);
}

std::vector<bool> CKInvariants::Covered(const Result& result, int count)
{
    std::vector<bool> covered(size_t(count), false);
    for (const Invariant& invariant : result.invariants)
        for (const auto& [index, weight] : invariant)
            covered[size_t(index)] = true;
    return covered;
}
