// The Farkas algorithm: start from the matrix beside an identity, and for each column combine
// every pair of rows with opposite signs there into a row with zero in it, then drop the rows
// that were not zero. Rows whose support holds another row's support are not minimal and go at
// once, which keeps the row count down on most nets.
#include "analysis/CKInvariants.h"

#include <QElapsedTimer>

#include <algorithm>
#include <numeric>

namespace {

struct Row {
    std::vector<int64_t> values;  // the matrix part, one value per column
    std::vector<int64_t> weights; // the combination of the original rows
    std::vector<uint64_t> support; // bit set of the original rows with nonzero weight
};

bool SupportContains(const std::vector<uint64_t>& outer, const std::vector<uint64_t>& inner)
{
    for (size_t i = 0; i < outer.size(); ++i)
        if ((inner[i] & ~outer[i]) != 0)
            return false;
    return true;
}

// a * x + b * y into out, false on overflow.
bool Combine(int64_t a, const std::vector<int64_t>& x, int64_t b, const std::vector<int64_t>& y,
             std::vector<int64_t>& out)
{
    out.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        int64_t left = 0;
        int64_t right = 0;
        if (__builtin_mul_overflow(a, x[i], &left) || __builtin_mul_overflow(b, y[i], &right) ||
            __builtin_add_overflow(left, right, &out[i]))
            return false;
    }
    return true;
}

void DivideByGcd(Row& row)
{
    int64_t g = 0;
    for (int64_t v : row.values)
        g = std::gcd(g, v < 0 ? -v : v);
    for (int64_t v : row.weights)
        g = std::gcd(g, v);
    if (g > 1) {
        for (int64_t& v : row.values)
            v /= g;
        for (int64_t& v : row.weights)
            v /= g;
    }
}

// Drops every row whose support strictly holds another's, and duplicates of a support.
void KeepMinimal(std::vector<Row>& rows)
{
    std::vector<bool> drop(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (drop[i])
            continue;
        for (size_t j = 0; j < rows.size(); ++j) {
            if (i == j || drop[j])
                continue;
            if (SupportContains(rows[i].support, rows[j].support)) {
                // j's support lies in i's: i is not minimal, unless they are equal and i comes first.
                if (rows[i].support == rows[j].support && i < j)
                    continue;
                drop[i] = true;
                break;
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (drop[i])
            continue;
        if (kept != i)
            rows[kept] = std::move(rows[i]);
        ++kept;
    }
    rows.resize(kept);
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

CKInvariants::Result CKInvariants::Solve(const std::vector<std::vector<int64_t>>& matrix, size_t columns,
                                         const Limits& limits)
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    const size_t n = matrix.size();
    const size_t words = (n + 63) / 64;
    std::vector<Row> rows;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Row row{matrix[i], std::vector<int64_t>(n, 0), std::vector<uint64_t>(words, 0)};
        row.weights[i] = 1;
        row.support[i / 64] |= uint64_t(1) << (i % 64);
        rows.push_back(std::move(row));
    }

    auto stopped = [&] {
        return rows.size() > limits.maxRows || timer.elapsed() > limits.maxMilliseconds ||
               (limits.cancel && limits.cancel->load(std::memory_order_relaxed));
    };

    size_t column = 0;
    bool interrupted = false;
    for (; column < columns && !interrupted; ++column) {
        std::vector<Row> next;
        std::vector<size_t> positive;
        std::vector<size_t> negative;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int64_t v = rows[i].values[column];
            if (v == 0)
                next.push_back(rows[i]);
            else
                (v > 0 ? positive : negative).push_back(i);
        }
        for (size_t i : positive) {
            for (size_t j : negative) {
                if (stopped() || next.size() > limits.maxRows) {
                    interrupted = true;
                    break;
                }
                const Row& a = rows[i];
                const Row& b = rows[j];
                const int64_t fa = -b.values[column];
                const int64_t fb = a.values[column];
                Row row;
                if (!Combine(fa, a.values, fb, b.values, row.values) ||
                    !Combine(fa, a.weights, fb, b.weights, row.weights)) {
                    result.complete = false;
                    continue;
                }
                row.support.resize(words);
                for (size_t w = 0; w < words; ++w)
                    row.support[w] = a.support[w] | b.support[w];
                // A combination whose support holds a row already kept is not minimal.
                bool redundant = false;
                for (const Row& kept : next)
                    if (SupportContains(row.support, kept.support)) {
                        redundant = true;
                        break;
                    }
                if (redundant)
                    continue;
                DivideByGcd(row);
                next.push_back(std::move(row));
            }
            if (interrupted)
                break;
        }
        if (interrupted) {
            // The rows already zero in every column left are invariants; the others are unknown.
            result.complete = false;
            rows.swap(next);
            break;
        }
        KeepMinimal(next);
        rows.swap(next);
    }

    for (const Row& row : rows) {
        bool zero = true;
        for (size_t c = 0; c < columns && zero; ++c)
            zero = row.values[c] == 0;
        if (!zero)
            continue;
        Invariant invariant;
        for (size_t i = 0; i < n; ++i)
            if (row.weights[i] != 0)
                invariant.emplace_back(int(i), row.weights[i]);
        if (!invariant.empty())
            result.invariants.push_back(std::move(invariant));
    }
    // A run stopped early can still hold rows that are not minimal among the finished ones.
    if (!result.complete) {
        std::vector<Row> finished;
        for (const Invariant& invariant : result.invariants) {
            Row row{{}, {}, std::vector<uint64_t>(words, 0)};
            for (const auto& [i, w] : invariant)
                row.support[size_t(i) / 64] |= uint64_t(1) << (size_t(i) % 64);
            finished.push_back(std::move(row));
        }
        std::vector<Invariant> invariants = std::move(result.invariants);
        result.invariants.clear();
        std::vector<bool> drop(finished.size(), false);
        for (size_t i = 0; i < finished.size(); ++i)
            for (size_t j = 0; j < finished.size() && !drop[i]; ++j)
                if (i != j && !drop[j] && SupportContains(finished[i].support, finished[j].support) &&
                    (finished[i].support != finished[j].support || j < i))
                    drop[i] = true;
        for (size_t i = 0; i < invariants.size(); ++i)
            if (!drop[i])
                result.invariants.push_back(std::move(invariants[i]));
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
