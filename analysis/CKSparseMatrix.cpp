// Building, reading and transposing compressed rows.
#include "analysis/CKSparseMatrix.h"

#include <algorithm>

// Stores rows end to end in m_entries, with row r spanning m_begin[r] to m_begin[r + 1]. Dense
// input goes through AddRow, which leaves each row sorted by column, without duplicates or zeros.
// At's binary search relies on that order, and Transposed reproduces it without sorting.
CKSparseMatrix CKSparseMatrix::FromDense(const std::vector<std::vector<int64_t>>& rows, size_t columns)
{
    CKSparseMatrix matrix(columns);
    for (const std::vector<int64_t>& row : rows) {
        std::vector<Entry> entries;
        // A row shorter than `columns` counts as zero in the places it lacks.
        for (size_t c = 0; c < columns && c < row.size(); ++c)
            if (row[c] != 0)
                entries.emplace_back(int(c), row[c]);
        matrix.AddRow(std::move(entries));
    }
    return matrix;
}

int64_t CKSparseMatrix::At(size_t r, size_t c) const
{
    const std::span<const Entry> row = Row(r);
    const auto it = std::lower_bound(row.begin(), row.end(), int(c),
                                     [](const Entry& entry, int column) { return entry.first < column; });
    // The search stops at the first column not below c, which may be a later one, so a missing
    // entry reads as 0.
    return it != row.end() && it->first == int(c) ? it->second : 0;
}

void CKSparseMatrix::AddRow(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    for (size_t i = 0; i < entries.size();) {
        Entry sum = entries[i];
        for (++i; i < entries.size() && entries[i].first == sum.first; ++i)
            sum.second += entries[i].second;
        // Tested after summing: (2, 5) and (2, -5) cancel and store nothing.
        if (sum.second != 0)
            m_entries.push_back(sum);
    }
    // Pushed for an empty row too, so that Rows() counts it.
    m_begin.push_back(m_entries.size());
}

// A counting sort by column: each new row receives its entries in ascending order of the old rows.
CKSparseMatrix CKSparseMatrix::Transposed() const
{
    CKSparseMatrix result(Rows());
    // Counts sit one place up, so the running sum yields starts: counts 2, 0, 1 become 0, 2, 2, 3.
    result.m_begin.assign(m_columns + 1, 0);
    for (const Entry& entry : m_entries)
        ++result.m_begin[size_t(entry.first) + 1];
    for (size_t c = 0; c < m_columns; ++c)
        result.m_begin[c + 1] += result.m_begin[c];
    result.m_entries.resize(m_entries.size());
    // Write positions advance in a copy, as m_begin must keep the starts.
    std::vector<size_t> next(result.m_begin.begin(), result.m_begin.end() - 1);
    for (size_t r = 0; r < Rows(); ++r)
        for (const Entry& entry : Row(r))
            result.m_entries[next[size_t(entry.first)]++] = {int(r), entry.second};
    return result;
}

std::vector<std::vector<int64_t>> CKSparseMatrix::ToDense() const
{
    std::vector<std::vector<int64_t>> rows(Rows(), std::vector<int64_t>(m_columns, 0));
    for (size_t r = 0; r < Rows(); ++r)
        for (const Entry& entry : Row(r))
            rows[r][size_t(entry.first)] = entry.second;
    return rows;
}
