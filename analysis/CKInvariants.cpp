// The Farkas algorithm: start from the matrix beside an identity, and for each column combine
// every pair of rows with opposite signs there into a row with zero in it, then drop the rows
// that were not zero.
//
// Only combinations that are minimal (whose support holds no other solution's support) are kept.
// After each column the rows are exactly the minimal solutions over the columns done, so a
// combination of rows a and b is minimal exactly when no third row's support lies within the
// union of theirs; that test runs over only the rows whose support reaches at most
// a few entries beyond a's. It needs every minimal row present: once a combination is lost to
// overflow, a rank test decides instead (the solutions over the columns done whose support lies
// in a set S of rows form a space of dimension |S| minus the rank of the rows S in those
// columns, so a combination with support S is minimal exactly when that rank is |S| - 1). Both
// come after the cheaper necessary test |S| <= rank of the columns done + 1.
//
// The matrix is split first into blocks of rows that share no column, solved one by one. Columns
// with one sign are done first (they only drop rows), then always the column with the fewest
// pairs to combine for each row it removes. The rows' values and weights are kept sparse, and
// per column the rows positive and negative there are counted as rows come and go, so that a
// step costs in proportion to the rows rather than to rows times columns. The rows under work,
// the scratch room of the tests and the invariants found are held to a count and a memory
// figure, checked before each row is kept; past either the search ends, marked incomplete.
#include "analysis/CKInvariants.h"

#include "analysis/CKColumnRank.h"
#include "analysis/CKRowRankTest.h"
#include "analysis/CKSupportWitnesses.h"
#include "analysis/CKWordsHash.h"

#include <QElapsedTimer>

#include <algorithm>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>

namespace {

using Entries = std::vector<CKSparseMatrix::Entry>;

struct Row {
    Entries values;  // the matrix part: nonzero entries (column, value) by ascending column
    Entries weights; // the combination of the original rows, by index; every weight positive
};

bool MulAdd(int64_t a, int64_t x, int64_t b, int64_t y, int64_t& out)
{
    int64_t left = 0;
    int64_t right = 0;
    return !__builtin_mul_overflow(a, x, &left) && !__builtin_mul_overflow(b, y, &right) &&
           !__builtin_add_overflow(left, right, &out);
}

// a * x + b * y of two sparse lists into out, zeros dropped; false on overflow.
bool CombineEntries(int64_t a, const Entries& x, int64_t b, const Entries& y, Entries& out)
{
    out.clear();
    out.reserve(x.size() + y.size());
    size_t i = 0;
    size_t j = 0;
    while (i < x.size() || j < y.size()) {
        const int xi = i < x.size() ? x[i].first : INT32_MAX;
        const int yj = j < y.size() ? y[j].first : INT32_MAX;
        int64_t value = 0;
        int index = 0;
        if (xi == yj) {
            if (!MulAdd(a, x[i].second, b, y[j].second, value))
                return false;
            index = xi;
            ++i;
            ++j;
        } else if (xi < yj) {
            if (__builtin_mul_overflow(a, x[i].second, &value))
                return false;
            index = xi;
            ++i;
        } else {
            if (__builtin_mul_overflow(b, y[j].second, &value))
                return false;
            index = yj;
            ++j;
        }
        if (value != 0)
            out.emplace_back(index, value);
    }
    out.shrink_to_fit();
    return true;
}

// a * x + b * y into out, false on overflow.
bool Combine(int64_t a, const Row& x, int64_t b, const Row& y, Row& out)
{
    return CombineEntries(a, x.values, b, y.values, out.values) &&
           CombineEntries(a, x.weights, b, y.weights, out.weights);
}

int64_t ValueAt(const Row& row, size_t column)
{
    const auto it = std::lower_bound(row.values.begin(), row.values.end(), int(column),
                                     [](const CKSparseMatrix::Entry& entry, int c) { return entry.first < c; });
    return it != row.values.end() && it->first == int(column) ? it->second : 0;
}

// The size of the union of two supports, or limit + 1 once it is past the limit.
int UnionSize(const Entries& a, const Entries& b, int limit)
{
    int size = 0;
    size_t i = 0;
    size_t j = 0;
    while ((i < a.size() || j < b.size()) && size <= limit) {
        const int ai = i < a.size() ? a[i].first : INT32_MAX;
        const int bj = j < b.size() ? b[j].first : INT32_MAX;
        i += ai <= bj;
        j += bj <= ai;
        ++size;
    }
    return size;
}

std::vector<int> UnionOf(const Entries& a, const Entries& b)
{
    std::vector<int> rows;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const int ai = i < a.size() ? a[i].first : INT32_MAX;
        const int bj = j < b.size() ? b[j].first : INT32_MAX;
        rows.push_back(std::min(ai, bj));
        i += ai <= bj;
        j += bj <= ai;
    }
    return rows;
}

void DivideByGcd(Row& row)
{
    int64_t g = 0;
    for (const auto& [column, v] : row.values)
        g = std::gcd(g, v < 0 ? -v : v);
    for (const auto& [index, v] : row.weights)
        g = std::gcd(g, v);
    if (g > 1) {
        for (auto& [column, v] : row.values)
            v /= g;
        for (auto& [index, v] : row.weights)
            v /= g;
    }
}

} // namespace

CKSparseMatrix CKInvariants::TransitionIncidence(const CKAnalysisNet& net)
{
    CKSparseMatrix matrix(size_t(net.PlaceCount()));
    for (int t = 0; t < net.TransitionCount(); ++t) {
        std::vector<CKSparseMatrix::Entry> row;
        for (int i = net.m_deltaBegin[t]; i < net.m_deltaBegin[t + 1]; ++i)
            row.emplace_back(net.m_deltas[i].place, net.m_deltas[i].weight);
        matrix.AddRow(std::move(row));
    }
    return matrix;
}

CKSparseMatrix CKInvariants::Incidence(const CKAnalysisNet& net)
{
    return TransitionIncidence(net).Transposed();
}

namespace {

// What the rows of the algorithm hold in memory, the allocator's own share included.
size_t RowBytes(const Row& row)
{
    constexpr size_t kBlock = 16; // the allocator's overhead per block
    return sizeof(Row) + 2 * kBlock + (row.values.capacity() + row.weights.capacity()) * sizeof(CKSparseMatrix::Entry);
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
    size_t peakBytes = 0;   // the most any block held beyond its allowance
    bool stopped = false;   // time or cancel: no further block is started
    bool complete = true;

    bool OutOfTime() const
    {
        return timer.elapsed() > limits.maxMilliseconds ||
               (limits.cancel && limits.cancel->load(std::memory_order_relaxed));
    }
};

constexpr int64_t kOneSign = int64_t(1) << 62;

// Per column, how many rows are positive and negative there.
struct SignCounts {
    std::vector<int64_t> positive;
    std::vector<int64_t> negative;

    explicit SignCounts(size_t columns) : positive(columns, 0), negative(columns, 0) {}
    void Add(const Row& row, int64_t sign)
    {
        for (const auto& [c, v] : row.values)
            (v > 0 ? positive : negative)[size_t(c)] += sign;
    }
};

// The supports of all rows of one step, one list of original rows after another.
struct Supports {
    std::vector<int> indexes;
    std::vector<size_t> begin;

    void Build(const std::vector<Row>& rows)
    {
        indexes.clear();
        begin.assign(1, 0);
        for (const Row& row : rows) {
            for (const auto& [index, weight] : row.weights)
                indexes.push_back(index);
            begin.push_back(indexes.size());
        }
    }
    std::span<const int> Of(size_t r) const { return {indexes.data() + begin[r], indexes.data() + begin[r + 1]}; }
    size_t Bytes() const { return indexes.capacity() * sizeof(int) + begin.capacity() * sizeof(size_t); }
};

// The algorithm on one block: rows that share no column with rows outside it. `global` names
// each row's index in the whole matrix; the invariants found go into `out` by those indexes.
void SolveBlock(const CKSparseMatrix& matrix, const std::vector<int>& global, Run& run,
                std::vector<CKInvariants::Invariant>& out)
{
    const CKInvariants::Limits& limits = run.limits;
    const size_t n = matrix.Rows();
    const size_t columns = matrix.Columns();
    const CKSparseMatrix byColumn = matrix.Transposed();
    std::vector<Row> rows;
    size_t rowsBytes = 0;
    rows.reserve(n);
    SignCounts counts(columns);
    for (size_t i = 0; i < n; ++i) {
        const std::span<const CKSparseMatrix::Entry> values = matrix.Row(i);
        Row row{Entries(values.begin(), values.end()), {{int(i), 1}}};
        rowsBytes += RowBytes(row);
        counts.Add(row, 1);
        rows.push_back(std::move(row));
    }
    // The rows as given are as large as the matrix the caller holds already, and the list of
    // their supports that each step makes is smaller than they are: the memory cap bounds what
    // the search adds beyond twice the rows as given. Scratch room of a few bytes per row or
    // column (the tests' marks, the column rank's work column) is likewise in proportion to the
    // matrix and not counted. The cap on rows under work leaves out the rows as given too.
    const size_t allowance = 2 * rowsBytes;
    const size_t budget = limits.maxBytes + allowance;
    const size_t maxRows = std::max(limits.maxRows, n);
    CKRowRankTest rank(matrix);
    CKColumnRank doneRank(n);
    // Once a combination was lost to overflow the rows are no longer every minimal solution,
    // and only the rank test still tells a minimal combination.
    bool everyRow = true;
    Supports supports;
    CKSupportWitnesses witnesses;
    size_t addedBytes = 0; // the combinations of the step, held beside the rows
    // What the search holds, as the cap counts it; the rank test's scratch room is left out
    // when its next test is to be given what remains.
    auto held = [&](bool rankTest) {
        return rowsBytes + addedBytes + supports.Bytes() + witnesses.Bytes() + doneRank.Bytes() +
               (rankTest ? rank.Bytes() : 0) + run.keptBytes;
    };
    // Whether `more` bytes would take the search past its cap; the most it held is kept for
    // the result.
    auto over = [&](size_t more = 0) {
        const size_t now = held(true);
        run.peakBytes = std::max(run.peakBytes, now - std::min(now, allowance));
        return now + more > budget;
    };
    auto markDone = [&](std::vector<bool>& done, size_t c) {
        done[c] = true;
        rank.Done(c);
        doneRank.Add(byColumn.Row(c));
    };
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
            const int64_t positive = counts.positive[c];
            const int64_t negative = counts.negative[c];
            if (positive == 0 && negative == 0) {
                markDone(done, c);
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
        markDone(done, column);
        --remaining;

        supports = {};
        if (everyRow)
            supports.Build(rows);
        std::vector<Row> next;
        size_t nextBytes = 0; // the rows passed on to the next column
        addedBytes = 0;
        std::vector<size_t> positive;
        std::vector<size_t> negative;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int64_t v = ValueAt(rows[i], column);
            if (v == 0)
                nextBytes += RowBytes(rows[i]);
            else
                (v > 0 ? positive : negative).push_back(i);
        }
        if (over()) {
            interrupted = true;
            break;
        }
        // A minimal solution with support S over the columns done has |S| - 1 <= their rank.
        // Two combinations with the same support that both pass the tests below would span a
        // space of dimension one, so every combination kept is new.
        const int limit = doneRank.Rank() + 1;
        std::vector<Row> added;
        for (size_t i : positive) {
            if (everyRow) {
                witnesses.Collect(supports.indexes, supports.begin, n, i, limit - int(rows[i].weights.size()));
                if (over()) {
                    interrupted = true;
                    break;
                }
            }
            for (size_t j : negative) {
                if ((++steps & 63) == 0 && run.OutOfTime()) {
                    run.stopped = true;
                    interrupted = true;
                    break;
                }
                const Row& a = rows[i];
                const Row& b = rows[j];
                if (UnionSize(a.weights, b.weights, limit) > limit)
                    continue;
                if (everyRow) {
                    if (witnesses.AnyWithin(supports.Of(j), j))
                        continue;
                } else {
                    // The test's scratch room counts against the cap like everything else.
                    const size_t room = budget - std::min(budget, held(false));
                    const std::optional<bool> minimal = rank.Minimal(UnionOf(a.weights, b.weights), room / 8);
                    over();
                    if (!minimal) {
                        interrupted = true;
                        break;
                    }
                    if (!*minimal)
                        continue;
                }
                Row row;
                if (!Combine(-ValueAt(b, column), a, ValueAt(a, column), b, row)) {
                    run.complete = false;
                    everyRow = false;
                    continue;
                }
                DivideByGcd(row);
                const size_t bytes = RowBytes(row);
                if (rows.size() - positive.size() - negative.size() + added.size() >= maxRows || over(bytes)) {
                    interrupted = true;
                    break;
                }
                addedBytes += bytes;
                added.push_back(std::move(row));
            }
            if (interrupted)
                break;
        }
        // The rows zero in the column go on, beside the combinations.
        for (size_t i : positive)
            counts.Add(rows[i], -1);
        for (size_t i : negative)
            counts.Add(rows[i], -1);
        next.reserve(rows.size() - positive.size() - negative.size() + added.size());
        for (size_t i = 0, p = 0, q = 0; i < rows.size(); ++i) {
            if (p < positive.size() && positive[p] == i) {
                ++p;
                continue;
            }
            if (q < negative.size() && negative[q] == i) {
                ++q;
                continue;
            }
            next.push_back(std::move(rows[i]));
        }
        for (Row& row : added) {
            counts.Add(row, 1);
            next.push_back(std::move(row));
        }
        rows.swap(next);
        rowsBytes = nextBytes + addedBytes;
        addedBytes = 0;
    }
    if (interrupted)
        run.complete = false;

    // The rows zero in every column are invariants, and minimal even when the search stopped
    // early: they were tested minimal among the solutions of the columns done, which include
    // every invariant.
    for (const Row& row : rows) {
        if (!row.values.empty())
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
CKInvariants::Result SolveDistinct(const CKSparseMatrix& matrix, const CKInvariants::Limits& limits,
                                   QElapsedTimer& timer)
{
    CKInvariants::Result result;
    Run run{limits, timer};
    try {
        const size_t n = matrix.Rows();
        const size_t columns = matrix.Columns();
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
            for (const auto& [c, value] : matrix.Row(r)) {
                if (first[size_t(c)] < 0)
                    first[size_t(c)] = int(r);
                else
                    parent[size_t(find(int(r)))] = find(first[size_t(c)]);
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
        // Each column belongs to one block; its number there, in the order of the whole matrix,
        // keeps every local row's entries in ascending order.
        std::vector<int> local(columns, -1);
        for (const std::vector<size_t>& used : blockColumns)
            for (size_t k = 0; k < used.size(); ++k)
                local[used[k]] = int(k);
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
            CKSparseMatrix part(used.size());
            for (int r : block) {
                std::vector<CKSparseMatrix::Entry> entries;
                for (const auto& [c, value] : matrix.Row(size_t(r)))
                    entries.emplace_back(local[size_t(c)], value);
                part.AddRow(std::move(entries));
            }
            SolveBlock(part, block, run, result.invariants);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the invariants finished so far are kept.
        run.complete = false;
    }
    result.complete = run.complete && !run.stopped;
    result.peakBytes = run.peakBytes;
    return result;
}

} // namespace

// Rows that repeat (transitions with the same token changes, places with the same arcs) are
// solved once: a minimal invariant holds at most one row of each repeated set, as any other of
// the set could stand in for it with a smaller support, so each invariant of the distinct rows
// stands for one invariant per choice of a row from each set it holds.
CKInvariants::Result CKInvariants::Solve(const CKSparseMatrix& matrix, const Limits& limits)
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    try {
        CKSparseMatrix distinct(matrix.Columns());
        std::vector<std::vector<int>> copies; // per distinct row, the rows equal to it
        // A row's key: its columns and values one after another.
        std::unordered_map<std::vector<int64_t>, int, CKWordsHash<int64_t>> index;
        for (size_t r = 0; r < matrix.Rows(); ++r) {
            std::vector<int64_t> key;
            for (const auto& [c, value] : matrix.Row(r)) {
                key.push_back(c);
                key.push_back(value);
            }
            auto [it, added] = index.emplace(std::move(key), int(distinct.Rows()));
            if (added) {
                const std::span<const CKSparseMatrix::Entry> row = matrix.Row(r);
                distinct.AddRow(std::vector<CKSparseMatrix::Entry>(row.begin(), row.end()));
                copies.emplace_back();
            }
            copies[size_t(it->second)].push_back(int(r));
        }
        index.clear();
        const Result reduced = SolveDistinct(distinct, limits, timer);
        result.complete = reduced.complete;
        result.peakBytes = reduced.peakBytes;
        // The expanded invariants are held beside the distinct ones, and both count against
        // the memory cap.
        size_t bytes = Bytes(reduced);
        bool full = false;
        for (const Invariant& invariant : reduced.invariants) {
            // Every choice of one copy per distinct row, like counting with mixed digits.
            std::vector<size_t> choice(invariant.size(), 0);
            for (;;) {
                Invariant expanded;
                expanded.reserve(invariant.size());
                for (size_t i = 0; i < invariant.size(); ++i)
                    expanded.emplace_back(copies[size_t(invariant[i].first)][choice[i]], invariant[i].second);
                if (result.invariants.size() >= limits.maxRows || bytes + InvariantBytes(expanded) > limits.maxBytes) {
                    full = true;
                    break;
                }
                bytes += InvariantBytes(expanded);
                result.peakBytes = std::max(result.peakBytes, bytes);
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
    return Solve(Incidence(net), limits);
}

CKInvariants::Result CKInvariants::TransitionInvariants(const CKAnalysisNet& net, const Limits& limits)
{
    return Solve(TransitionIncidence(net), limits);
}

std::vector<bool> CKInvariants::Covered(const Result& result, int count)
{
    std::vector<bool> covered(size_t(count), false);
    for (const Invariant& invariant : result.invariants)
        for (const auto& [index, weight] : invariant)
            covered[size_t(index)] = true;
    return covered;
}

size_t CKInvariants::Bytes(const Result& result)
{
    size_t bytes = 0;
    for (const Invariant& invariant : result.invariants)
        bytes += InvariantBytes(invariant);
    return bytes;
}
