// The rank test by row echelon form modulo a prime, over the done columns the rows touch.
#include "analysis/CKRowRankTest.h"

#include "analysis/CKPrimeField.h"

#include <algorithm>
#include <utility>

using namespace CKPrimeField;

// Gathers the done columns that the given rows touch, copies those entries into a dense matrix in
// m_cells, and eliminates until the rank reaches rows.size() - 1 or the columns run out.
// Elimination stops at that target, so true means a rank of at least rows.size() - 1; a single row
// has target 0 and passes without elimination.
std::optional<bool> CKRowRankTest::Minimal(const std::vector<int>& rows, size_t maxCells)
{
    // The done columns these rows touch.
    if (++m_round == 0) {
        // After the counter wraps, old stamps could equal a reused round and pass for current
        // ones; 0 stays reserved for columns never stamped.
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        m_round = 1;
    }
    m_columns.clear();
    for (int r : rows)
        for (const auto& [c, value] : m_matrix.Row(size_t(r)))
            if (m_done[size_t(c)] && m_stamp[size_t(c)] != m_round) {
                m_stamp[size_t(c)] = m_round;
                // Valid only while the column's stamp equals m_round, so old positions need no
                // clearing.
                m_position[size_t(c)] = uint32_t(m_columns.size());
                m_columns.push_back(c);
            }
    const int target = int(rows.size()) - 1;
    // The rank can't exceed the number of columns.
    if (int(m_columns.size()) < target)
        return false;
    const size_t width = m_columns.size();
    const size_t height = rows.size();
    if (height * width > maxCells)
        return std::nullopt;
    m_cells.assign(height * width, 0);
    for (size_t i = 0; i < height; ++i)
        for (const auto& [c, value] : m_matrix.Row(size_t(rows[i])))
            if (m_stamp[size_t(c)] == m_round)
                m_cells[i * width + m_position[size_t(c)]] = ToMod(value);
    // Row echelon form, column by column; the rows above `rank` are done.
    int rank = 0;
    for (size_t k = 0; k < width && rank < target; ++k) {
        size_t pivot = size_t(rank);
        while (pivot < height && m_cells[pivot * width + k] == 0)
            ++pivot;
        // No pivot here: the rank stays, and the next column tries the same row.
        if (pivot == height)
            continue;
        if (pivot != size_t(rank))
            for (size_t x = k; x < width; ++x)
                std::swap(m_cells[pivot * width + x], m_cells[size_t(rank) * width + x]);
        uint64_t* top = &m_cells[size_t(rank) * width];
        // By Fermat's little theorem a^(p-2) inverts a nonzero a modulo p.
        const uint64_t inverse = PowMod(top[k], kPrime - 2);
        for (size_t i = size_t(rank) + 1; i < height; ++i) {
            uint64_t* row = &m_cells[i * width];
            if (row[k] == 0)
                continue;
            // The negated quotient: with top[k] = 2 and row[k] = 6 it is p - 3, and 6 + (p - 3) *
            // 2 is 0 modulo p.
            const uint64_t factor = kPrime - MulMod(row[k], inverse);
            for (size_t x = k; x < width; ++x) {
                // Both terms are below 2^61, so the sum fits and one subtraction reduces it.
                uint64_t v = row[x] + MulMod(factor, top[x]);
                row[x] = v >= kPrime ? v - kPrime : v;
            }
        }
        ++rank;
    }
    return rank == target;
}
