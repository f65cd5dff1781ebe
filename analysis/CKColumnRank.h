// The rank of a growing set of columns of a matrix, modulo a prime: each column added is
// reduced against the ones before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKColumnRank {
public:
    explicit CKColumnRank(size_t height) : m_height(height) {}
    int Rank() const { return int(m_basis.size()); }

    // Adds a column of the matrix (rows of values); a column the others span adds nothing.
    void Add(const std::vector<std::vector<int64_t>>& matrix, size_t column);

private:
    size_t m_height;
    std::vector<std::vector<uint64_t>> m_basis; // reduced columns, each 1 in its pivot row
    std::vector<size_t> m_pivots;
};
