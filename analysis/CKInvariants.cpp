// The Farkas algorithm: start from the matrix beside an identity, and for each column combine
// every pair of rows with opposite signs there into a row with zero in it, then drop the rows
// that were not zero.
//
// Only combinations that are minimal (whose support holds no other solution's support) are kept,
// and minimality is decided for each combination on its own: the solutions over the columns done
// so far whose support lies in a set S of rows form a space of dimension |S| minus the rank of
// the matrix's rows S in those columns, so a combination with support S is minimal exactly when
// that rank is |S| - 1. Most combinations fail the cheaper necessary test |S| <= columns + 1
// first. The next column is always the one whose combinations add the fewest rows, the rows'
// weights are kept sparse, and the rank is taken over the few columns the rows S touch.
#include "analysis/CKInvariants.h"

#include "analysis/CKWordsHash.h"

#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Row {
    std::vector<int64_t> values;                  // the matrix part, one value per column
    std::vector<std::pair<int, int64_t>> weights; // the combination of the original rows, by index
    std::vector<uint64_t> support;                // bit set of the original rows with nonzero weight
};

bool SupportContains(const std::vector<uint64_t>& outer, const std::vector<uint64_t>& inner)
{
    for (size_t i = 0; i < outer.size(); ++i)
        if ((inner[i] & ~outer[i]) != 0)
            return false;
    return true;
}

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

// Ranks are taken modulo the prime 2^61 - 1: the minors of small integer matrices stay far
// below it, so a rank found this way is the rank over the rationals.
constexpr uint64_t kPrime = (uint64_t(1) << 61) - 1;

uint64_t MulMod(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const uint64_t low = uint64_t(product) & kPrime;
    const uint64_t high = uint64_t(product >> 61);
    uint64_t sum = low + high;
    if (sum >= kPrime)
        sum -= kPrime;
    return sum;
}

uint64_t PowMod(uint64_t a, uint64_t e)
{
    uint64_t result = 1;
    for (; e; e >>= 1, a = MulMod(a, a))
        if (e & 1)
            result = MulMod(result, a);
    return result;
}

uint64_t ToMod(int64_t v)
{
    const int64_t r = v % int64_t(kPrime);
    return uint64_t(r < 0 ? r + int64_t(kPrime) : r);
}

// The rank test of the columns done so far, with the scratch room it reuses.
class RankTest {
public:
    RankTest(const std::vector<std::vector<int64_t>>& matrix, size_t columns)
        : m_matrix(matrix), m_done(columns, false), m_stamp(columns, 0)
    {
        m_touches.resize(matrix.size());
        for (size_t r = 0; r < matrix.size(); ++r)
            for (size_t c = 0; c < columns; ++c)
                if (matrix[r][c] != 0)
                    m_touches[r].push_back(int(c));
    }
    void Done(size_t column) { m_done[column] = true; }

    // Whether the original rows in the support have rank |support| - 1 in the columns done.
    bool Minimal(const std::vector<uint64_t>& support, int size)
    {
        m_rows.clear();
        for (size_t w = 0; w < support.size(); ++w)
            for (uint64_t bits = support[w]; bits; bits &= bits - 1)
                m_rows.push_back(int(w * 64 + size_t(std::countr_zero(bits))));
        // The done columns these rows touch.
        ++m_round;
        m_columns.clear();
        for (int r : m_rows)
            for (int c : m_touches[size_t(r)])
                if (m_done[size_t(c)] && m_stamp[size_t(c)] != m_round) {
                    m_stamp[size_t(c)] = m_round;
                    m_columns.push_back(c);
                }
        const int target = size - 1;
        if (int(m_columns.size()) < target)
            return false;
        const size_t width = m_columns.size();
        m_cells.assign(m_rows.size() * width, 0);
        for (size_t i = 0; i < m_rows.size(); ++i)
            for (size_t k = 0; k < width; ++k)
                m_cells[i * width + k] = ToMod(m_matrix[size_t(m_rows[i])][size_t(m_columns[k])]);
        // Row echelon form, column by column; the rows above `rank` are done.
        int rank = 0;
        const size_t height = m_rows.size();
        for (size_t k = 0; k < width && rank < target; ++k) {
            size_t pivot = size_t(rank);
            while (pivot < height && m_cells[pivot * width + k] == 0)
                ++pivot;
            if (pivot == height)
                continue;
            if (pivot != size_t(rank))
                for (size_t x = k; x < width; ++x)
                    std::swap(m_cells[pivot * width + x], m_cells[size_t(rank) * width + x]);
            uint64_t* top = &m_cells[size_t(rank) * width];
            const uint64_t inverse = PowMod(top[k], kPrime - 2);
            for (size_t i = size_t(rank) + 1; i < height; ++i) {
                uint64_t* row = &m_cells[i * width];
                if (row[k] == 0)
                    continue;
                const uint64_t factor = kPrime - MulMod(row[k], inverse);
                for (size_t x = k; x < width; ++x) {
                    uint64_t v = row[x] + MulMod(factor, top[x]);
                    row[x] = v >= kPrime ? v - kPrime : v;
                }
            }
            ++rank;
        }
        return rank == target;
    }

private:
    const std::vector<std::vector<int64_t>>& m_matrix;
    std::vector<std::vector<int>> m_touches; // per original row, the columns where it is nonzero
    std::vector<bool> m_done;
    std::vector<uint32_t> m_stamp;
    uint32_t m_round = 0;
    std::vector<int> m_rows;
    std::vector<int> m_columns;
    std::vector<uint64_t> m_cells;
};

// Drops every invariant whose support strictly holds another's, and repeated supports.
void KeepMinimal(std::vector<CKInvariants::Invariant>& invariants, size_t words)
{
    std::vector<std::vector<uint64_t>> supports;
    for (const CKInvariants::Invariant& invariant : invariants) {
        std::vector<uint64_t> support(words, 0);
        for (const auto& [i, w] : invariant)
            support[size_t(i) / 64] |= uint64_t(1) << (size_t(i) % 64);
        supports.push_back(std::move(support));
    }
    std::vector<bool> drop(supports.size(), false);
    for (size_t i = 0; i < supports.size(); ++i)
        for (size_t j = 0; j < supports.size() && !drop[i]; ++j)
            if (i != j && !drop[j] && SupportContains(supports[i], supports[j]) &&
                (supports[i] != supports[j] || j < i))
                drop[i] = true;
    std::vector<CKInvariants::Invariant> kept;
    for (size_t i = 0; i < invariants.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(invariants[i]));
    invariants = std::move(kept);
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

// The algorithm on a matrix without repeated rows.
CKInvariants::Result SolveDistinct(const std::vector<std::vector<int64_t>>& matrix, size_t columns,
                                   const CKInvariants::Limits& limits, QElapsedTimer& timer)
{
    using Invariant = CKInvariants::Invariant;
    CKInvariants::Result result;
    const size_t n = matrix.size();
    const size_t words = (n + 63) / 64;
    std::vector<Row> rows;
    try {
        rows.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            Row row{matrix[i], {{int(i), 1}}, std::vector<uint64_t>(words, 0)};
            row.support[i / 64] |= uint64_t(1) << (i % 64);
            rows.push_back(std::move(row));
        }
        RankTest rank(matrix, columns);
        std::vector<bool> done(columns, false);
        uint64_t steps = 0;
        auto stopped = [&] {
            return timer.elapsed() > limits.maxMilliseconds ||
                   (limits.cancel && limits.cancel->load(std::memory_order_relaxed));
        };

        bool interrupted = false;
        for (size_t step = 0; step < columns && !interrupted; ++step) {
            if (stopped()) {
                result.complete = false;
                break;
            }
            // The column whose combinations add the fewest rows; columns with one sign only
            // remove rows and come first.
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
                const int64_t growth = positive * negative - positive - negative;
                if (column == columns || growth < best) {
                    column = c;
                    best = growth;
                }
            }
            done[column] = true;
            rank.Done(column);

            std::vector<Row> next;
            std::vector<size_t> positive;
            std::vector<size_t> negative;
            for (size_t i = 0; i < rows.size(); ++i) {
                const int64_t v = rows[i].values[column];
                if (v == 0)
                    next.push_back(std::move(rows[i]));
                else
                    (v > 0 ? positive : negative).push_back(i);
            }
            const int limit = int(step) + 2; // |S| - 1 <= rank <= columns done
            std::unordered_set<std::vector<uint64_t>, CKWordsHash<uint64_t>> supports;
            std::vector<uint64_t> support(words, 0);
            for (size_t i : positive) {
                for (size_t j : negative) {
                    if ((++steps & 63) == 0 && stopped()) {
                        interrupted = true;
                        break;
                    }
                    if (next.size() > limits.maxRows) {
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
                    if (size > limit || supports.contains(support) || !rank.Minimal(support, size))
                        continue;
                    supports.insert(support);
                    Row row;
                    if (!Combine(-b.values[column], a, a.values[column], b, row)) {
                        result.complete = false;
                        continue;
                    }
                    row.support = support;
                    DivideByGcd(row);
                    next.push_back(std::move(row));
                }
                if (interrupted)
                    break;
            }
            if (interrupted) {
                // The rows already zero in every column are invariants; the others are unknown.
                result.complete = false;
            }
            rows.swap(next);
        }
        if (rows.size() > limits.maxRows)
            result.complete = false;

        for (const Row& row : rows) {
            bool zero = true;
            for (size_t c = 0; c < columns && zero; ++c)
                zero = row.values[c] == 0;
            if (!zero)
                continue;
            Invariant invariant;
            for (const auto& [i, w] : row.weights)
                if (w != 0)
                    invariant.emplace_back(i, w);
            if (!invariant.empty())
                result.invariants.push_back(std::move(invariant));
        }
        // A run stopped early can still hold rows that are not minimal among the finished ones.
        if (!result.complete)
            KeepMinimal(result.invariants, words);
    } catch (const std::bad_alloc&) {
        // Out of memory: the invariants finished so far are kept.
        result.complete = false;
    }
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
        for (const Invariant& invariant : reduced.invariants) {
            // Every choice of one copy per distinct row, like counting with mixed digits.
            std::vector<size_t> choice(invariant.size(), 0);
            for (;;) {
                if (result.invariants.size() >= limits.maxRows) {
                    result.complete = false;
                    break;
                }
                Invariant expanded;
                for (size_t i = 0; i < invariant.size(); ++i)
                    expanded.emplace_back(copies[size_t(invariant[i].first)][choice[i]], invariant[i].second);
                std::sort(expanded.begin(), expanded.end());
                result.invariants.push_back(std::move(expanded));
                size_t i = 0;
                while (i < choice.size() && ++choice[i] == copies[size_t(invariant[i].first)].size())
                    choice[i++] = 0;
                if (i == choice.size())
                    break;
            }
            if (!result.complete && result.invariants.size() >= limits.maxRows)
                break;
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
