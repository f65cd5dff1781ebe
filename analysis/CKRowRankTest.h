// The rank test of the invariants' search: whether the original rows in a support have rank one
// less than their number in the columns done so far (then the combination with that support is
// minimal), with the scratch room it reuses between tests.
#pragma once

#include "analysis/CKSparseMatrix.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CKRowRankTest {
public:
    explicit CKRowRankTest(const CKSparseMatrix& matrix)
        : m_matrix(matrix), m_done(matrix.Columns(), false), m_stamp(matrix.Columns(), 0),
          m_position(matrix.Columns(), 0)
    {
    }
    void Done(size_t column) { m_done[column] = true; }

    // Whether the original rows (ascending) have rank rows.size() - 1 in the columns done; empty
    // when the test would take more than maxCells cells of scratch room.
    std::optional<bool> Minimal(const std::vector<int>& rows, size_t maxCells);

    // The scratch room the tests took, as much as the largest of them needed.
    size_t Bytes() const { return m_cells.capacity() * sizeof(uint64_t); }

private:
    const CKSparseMatrix& m_matrix;
    std::vector<bool> m_done;
    std::vector<uint32_t> m_stamp;
    std::vector<uint32_t> m_position; // per done column touched, its place among m_columns
    uint32_t m_round = 0;
    std::vector<int> m_columns;
    std::vector<uint64_t> m_cells;
};
