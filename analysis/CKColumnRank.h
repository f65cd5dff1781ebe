// The rank of a growing set of columns of a matrix, modulo a prime: each column added is
// reduced against the ones before. Columns and the reduced basis are kept sparse, so that the
// rank of an incidence matrix takes room in proportion to its entries rather than to its height
// times its rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class CKColumnRank {
public:
    explicit CKColumnRank(size_t height);
    int Rank() const { return int(m_basis.size()); }

    // Adds a column given by its nonzero entries (row, value); a column the others span adds
    // nothing.
    void Add(std::span<const std::pair<int, int64_t>> column);

    // The memory the basis takes, beside the few bytes a row its scratch room takes.
    size_t Bytes() const { return m_bytes; }

private:
    // Reduced columns: each is 1 in its pivot row and 0 in the pivot rows of the ones before it.
    std::vector<std::vector<std::pair<int, uint64_t>>> m_basis;
    std::vector<int> m_pivots;   // per basis column, its pivot row
    std::vector<int> m_basisAt;  // per row, the basis column pivoting there, or -1
    std::vector<uint64_t> m_work; // the column under reduction, dense; zero between calls
    std::vector<char> m_touched;  // per row, whether m_work may be nonzero there
    std::vector<int> m_rows;      // the rows touched
    size_t m_bytes = 0;
};
