// The rank test by row echelon form modulo a prime.
#include "analysis/CKRowRankTest.h"

#include "analysis/CKPrimeField.h"

#include <bit>
#include <utility>

using namespace CKPrimeField;

bool CKRowRankTest::Minimal(const std::vector<uint64_t>& support, int size)
{
    // Bit b of word w stands for row w * 64 + b, so bit 3 of word 1 gives row 67.
    m_rows.clear();
    for (size_t w = 0; w < support.size(); ++w)
        for (uint64_t bits = support[w]; bits; bits &= bits - 1)
            m_rows.push_back(int(w * 64 + size_t(std::countr_zero(bits))));
    // The done columns these rows touch.
    ++m_round;
    // A stamp equal to the current round marks a column already collected, so the stamps need no
    // clearing between tests.
    m_columns.clear();
    for (int r : m_rows)
        for (int c : m_touches[size_t(r)])
            if (m_done[size_t(c)] && m_stamp[size_t(c)] != m_round) {
                m_stamp[size_t(c)] = m_round;
                m_columns.push_back(c);
            }
    const int target = size - 1;
    // The rank cannot exceed the number of columns.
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
        // Left of k both rows are already zero, so the swap can start there.
        if (pivot != size_t(rank))
            for (size_t x = k; x < width; ++x)
                std::swap(m_cells[pivot * width + x], m_cells[size_t(rank) * width + x]);
        uint64_t* top = &m_cells[size_t(rank) * width];
        // By Fermat's little theorem a^(p - 2) is the inverse of a nonzero a modulo the prime p.
        const uint64_t inverse = PowMod(top[k], kPrime - 2);
        for (size_t i = size_t(rank) + 1; i < height; ++i) {
            uint64_t* row = &m_cells[i * width];
            if (row[k] == 0)
                continue;
            // The negated quotient: adding factor times the top row clears column k. Both summands
            // stay below kPrime, so one subtraction reduces the sum.
            const uint64_t factor = kPrime - MulMod(row[k], inverse);
            for (size_t x = k; x < width; ++x) {
                uint64_t v = row[x] + MulMod(factor, top[x]);
                row[x] = v >= kPrime ? v - kPrime : v;
            }
        }
        ++rank;
    }
    // The loop stops at target, so this means a rank of at least size - 1; size rows that are
    // dependent in the done columns cannot have more.
    return rank == target;
}
