// Collecting the witness rows for one row and testing pairs against them.
#include "analysis/CKSupportWitnesses.h"

#include <algorithm>
#include <bit>
#include <numeric>

// Keeps row r when the bits its support has outside row a's number at most room, then stores those
// rows and their outside bits in matching order for AnyWithin. With a = 0011 and r = 0101 the
// outside part is 0100, size 1, so r stays for any room of at least 1. The words count must not be
// zero, as it divides the size of supports.
void CKSupportWitnesses::Collect(const std::vector<uint64_t>& supports, size_t words, size_t a, int room)
{
    m_words = words;
    const size_t count = supports.size() / words;
    const uint64_t* own = &supports[a * words];
    m_beyond.clear();
    m_rows.clear();
    m_sizes.clear();
    for (size_t r = 0; r < count; ++r) {
        if (r == a)
            continue;
        const uint64_t* other = &supports[r * words];
        int size = 0;
        for (size_t w = 0; w < words; ++w)
            size += std::popcount(other[w] & ~own[w]);
        if (size > room)
            continue;
        m_sizes.push_back(size);
        m_rows.push_back(r);
    }
    // Ordered by size, by a counting sort.
    std::vector<size_t> start(size_t(std::max(room, 0)) + 2, 0);
    // Counts go one slot up so that the running sum gives each size its first position. Sizes 2,
    // 1, 2 with room 2 give 0, 0, 1, 3: size 1 starts at 0, size 2 at 1.
    for (int size : m_sizes)
        ++start[size_t(size) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<size_t> order(m_rows.size());
    // Only the rows are reordered; m_sizes keeps the collecting order and no longer matches m_rows
    // afterwards.
    for (size_t k = 0; k < m_rows.size(); ++k)
        order[start[size_t(m_sizes[k])]++] = m_rows[k];
    m_rows = std::move(order);
    m_beyond.resize(m_rows.size() * words);
    for (size_t k = 0; k < m_rows.size(); ++k)
        for (size_t w = 0; w < words; ++w)
            m_beyond[k * words + w] = supports[m_rows[k] * words + w] & ~own[w];
}

// Row a was left out by Collect, so only b's own row, given by its index, has to be skipped here.
bool CKSupportWitnesses::AnyWithin(const uint64_t* b, size_t row) const
{
    const size_t count = m_rows.size();
    if (m_words == 1) {
        const uint64_t outside = ~b[0];
        for (size_t k = 0; k < count; ++k)
            if ((m_beyond[k] & outside) == 0 && m_rows[k] != row)
                return true;
        return false;
    }
    for (size_t k = 0; k < count; ++k) {
        const uint64_t* beyond = &m_beyond[k * m_words];
        bool inside = true;
        for (size_t w = 0; w < m_words && inside; ++w)
            inside = (beyond[w] & ~b[w]) == 0;
        if (inside && m_rows[k] != row)
            return true;
    }
    return false;
}
