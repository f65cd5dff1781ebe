// Reducing a column against the basis kept so far.
#include "analysis/CKColumnRank.h"

#include "analysis/CKPrimeField.h"

using namespace CKPrimeField;

// Gaussian elimination modulo a prime: a new column is reduced by the kept ones and joins them,
// scaled to 1 at its pivot, only if something nonzero remains.
void CKColumnRank::Add(const std::vector<std::vector<int64_t>>& matrix, size_t column)
{
    std::vector<uint64_t> v(m_height);
    for (size_t r = 0; r < m_height; ++r)
        v[r] = ToMod(matrix[r][column]);
    // Oldest first: a later basis column is already zero at earlier pivots, so it cannot undo
    // their elimination.
    for (size_t b = 0; b < m_basis.size(); ++b) {
        const uint64_t factor = v[m_pivots[b]];
        if (factor == 0)
            continue;
        const uint64_t negated = kPrime - factor;
        for (size_t r = 0; r < m_height; ++r) {
            const uint64_t x = v[r] + MulMod(negated, m_basis[b][r]);
            v[r] = x >= kPrime ? x - kPrime : x;
        }
    }
    size_t pivot = 0;
    while (pivot < m_height && v[pivot] == 0)
        ++pivot;
    if (pivot == m_height)
        return;
    // Fermat's little theorem gives the inverse: modulo 7, 3^5 is 5, and 3 * 5 is 1.
    const uint64_t inverse = PowMod(v[pivot], kPrime - 2);
    for (uint64_t& x : v)
        x = MulMod(x, inverse);
    m_basis.push_back(std::move(v));
    m_pivots.push_back(pivot);
}
