// An integer matrix kept as compressed rows: only the nonzero entries are stored, so that the
// incidence matrix of a net takes room in proportion to its arcs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class CKSparseMatrix {
public:
    using Entry = std::pair<int, int64_t>; // column (or row, in a column), value

    explicit CKSparseMatrix(size_t columns = 0) : m_columns(columns) {}
    // The matrix of these rows, each one value per column; only the first `columns` count.
    static CKSparseMatrix FromDense(const std::vector<std::vector<int64_t>>& rows, size_t columns);

    size_t Rows() const { return m_begin.size() - 1; }
    size_t Columns() const { return m_columns; }
    size_t Entries() const { return m_entries.size(); }
    // Row r's nonzero entries by ascending column.
    std::span<const Entry> Row(size_t r) const
    {
        return {m_entries.data() + m_begin[r], m_entries.data() + m_begin[r + 1]};
    }
    // The value at (r, c), by a binary search of the row.
    int64_t At(size_t r, size_t c) const;

    // Appends a row from entries in any order: entries in one column are summed and zeros
    // dropped. Columns must lie below Columns().
    void AddRow(std::vector<Entry> entries);

    // The matrix with rows and columns swapped.
    CKSparseMatrix Transposed() const;
    std::vector<std::vector<int64_t>> ToDense() const;

    // The memory the matrix takes.
    size_t Bytes() const { return m_begin.capacity() * sizeof(size_t) + m_entries.capacity() * sizeof(Entry); }

private:
    size_t m_columns = 0;
    std::vector<size_t> m_begin{0};
    std::vector<Entry> m_entries;
};
