// For the invariants' search, the rows that could show a combination with row a not minimal:
// those whose support lies within a's and another row's. For each row r other than a, what its
// support holds beyond a's (never empty, as no minimal support holds another); only those with at
// most `room` such entries can lie within a combination allowed, and the fewest come first, as
// they are the likeliest to fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKSupportWitnesses {
public:
    void Collect(const std::vector<uint64_t>& supports, size_t words, size_t a, int room);

    // Whether a row other than b lies within the supports of a and b together.
    bool AnyWithin(const uint64_t* b, size_t row) const;

private:
    size_t m_words = 0;
    std::vector<uint64_t> m_beyond;
    std::vector<size_t> m_rows;
    std::vector<int> m_sizes;
};
