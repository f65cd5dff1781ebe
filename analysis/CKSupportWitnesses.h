// For the invariants' search, the rows that could show a combination with row a not minimal:
// those whose support lies within a's and another row's. For each row r other than a, what its
// support holds beyond a's (never empty, as no minimal support holds another); only those with at
// most `room` such entries can lie within a combination allowed, and the fewest come first, as
// they are the likeliest to fit.
//
// Supports are lists of the original rows' indexes, below a bound `universe`, so that a row
// takes room in proportion to its support rather than to the number of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CKSupportWitnesses {
public:
    // supports: row r's support is indexes[begin[r] .. begin[r + 1]).
    void Collect(const std::vector<int>& indexes, const std::vector<size_t>& begin, size_t universe, size_t a,
                 int room);

    // Whether a row other than `row` lies within the supports of a and of b (given by its
    // indexes).
    bool AnyWithin(std::span<const int> b, size_t row);

    // The memory the witnesses take, beside the eight bytes an index their scratch room takes.
    size_t Bytes() const;

private:
    // Marks the indexes in `marks` with a new round number, which it returns.
    static uint32_t Mark(std::vector<uint32_t>& marks, uint32_t& round, std::span<const int> indexes);

    std::vector<int> m_beyond;      // per witness, its indexes beyond a's
    std::vector<size_t> m_start;    // witness k's are m_beyond[m_start[k] .. m_start[k + 1])
    std::vector<size_t> m_rows;     // per witness, its row
    std::vector<uint32_t> m_inA;    // marks of a's support
    std::vector<uint32_t> m_inB;    // marks of b's support
    uint32_t m_roundA = 0;
    uint32_t m_roundB = 0;
};
