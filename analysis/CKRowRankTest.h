// The rank test of the invariants' search: whether the original rows in a support have rank one
// less than their number in the columns done so far (then the combination with that support is
// minimal), with the scratch room it reuses between tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKRowRankTest {
public:
    CKRowRankTest(const std::vector<std::vector<int64_t>>& matrix, size_t columns)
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
    bool Minimal(const std::vector<uint64_t>& support, int size);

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
