// Collecting the witness rows for one row and testing pairs against them.
#include "analysis/CKSupportWitnesses.h"

#include <algorithm>
#include <numeric>

// Stamps the given indexes with a fresh round number, so marks from earlier calls go stale without
// clearing the array.
uint32_t CKSupportWitnesses::Mark(std::vector<uint32_t>& marks, uint32_t& round, std::span<const int> indexes)
{
    // After wrapping to 0, old stamps could equal a new round, and 0 must stay the value of
    // unmarked entries.
    if (++round == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        round = 1;
    }
    for (int i : indexes)
        marks[size_t(i)] = round;
    return round;
}

// Keeps each row other than a with at most room indexes outside a's support, and stores just those
// outside indexes; a negative room keeps none.
void CKSupportWitnesses::Collect(const std::vector<int>& indexes, const std::vector<size_t>& begin,
                                 size_t universe, size_t a, int room)
{
    m_inA.resize(universe, 0);
    m_inB.resize(universe, 0);
    auto support = [&](size_t r) {
        return std::span<const int>(indexes.data() + begin[r], indexes.data() + begin[r + 1]);
    };
    const uint32_t own = Mark(m_inA, m_roundA, support(a));
    std::vector<size_t> rows;
    std::vector<int> sizes;
    for (size_t r = 0; r + 1 < begin.size() && room >= 0; ++r) {
        if (r == a)
            continue;
        int size = 0;
        for (int i : support(r))
            if (m_inA[size_t(i)] != own && ++size > room)
                break;
        if (size > room)
            continue;
        sizes.push_back(size);
        rows.push_back(r);
    }
    // Ordered by size, by a counting sort.
    std::vector<size_t> start(size_t(std::max(room, 0)) + 2, 0);
    for (int size : sizes)
        ++start[size_t(size) + 1];
    // With room 2 and sizes 2, 0, 2, start becomes 0, 1, 1, 3: the size 0 row takes slot 0, the
    // others slots 1 and 2.
    std::partial_sum(start.begin(), start.end(), start.begin());
    m_rows.assign(rows.size(), 0);
    for (size_t k = 0; k < rows.size(); ++k)
        m_rows[start[size_t(sizes[k])]++] = rows[k];
    m_beyond.clear();
    m_start.assign(1, 0);
    for (size_t r : m_rows) {
        for (int i : support(r))
            if (m_inA[size_t(i)] != own)
                m_beyond.push_back(i);
        m_start.push_back(m_beyond.size());
    }
}

// True if some kept row other than the given one has its support inside the union of a's and b's.
// Needs a prior Collect, which sizes m_inB; b's indexes must lie below its universe.
bool CKSupportWitnesses::AnyWithin(std::span<const int> b, size_t row)
{
    const uint32_t inB = Mark(m_inB, m_roundB, b);
    for (size_t k = 0; k < m_rows.size(); ++k) {
        if (m_rows[k] == row)
            continue;
        bool inside = true;
        // A row with nothing outside a's support skips this loop and counts as inside for whatever
        // b.
        for (size_t x = m_start[k]; x < m_start[k + 1] && inside; ++x)
            inside = m_inB[size_t(m_beyond[x])] == inB;
        if (inside)
            return true;
    }
    return false;
}

size_t CKSupportWitnesses::Bytes() const
{
    return m_beyond.capacity() * sizeof(int) + (m_start.capacity() + m_rows.capacity()) * sizeof(size_t);
}
