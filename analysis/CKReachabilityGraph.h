// The reachability graph as compressed rows: state v's edges are Begin(v) .. End(v) - 1, each
// with the number of the state it leads to. The search appends one row per expanded state, in
// the order of their numbers; states found but not expanded (a search that stopped early) have
// numbers but no row. Transitions are not stored with the edges: whoever needs them reads them
// from the markings.
//
// The graph is most of what a search keeps per state, so it is stored tightly: a row's start
// takes four bytes (the rare starts past 2^32 edges are found through the few rows where the
// count wrapped), and the targets are packed at as many bits as the largest target so far
// needs; the edges are spread in place to the wider width when a target outgrows them.
//
// A graph can also be built by hand from a list of edges, for checking its analysis without a net.
#pragma once

#include "analysis/CKChunkedArray.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// A target is read and written through the eight-byte word that starts at its first byte.
static_assert(std::endian::native == std::endian::little);

class CKReachabilityGraph {
public:
    using Edge = std::pair<uint32_t, uint32_t>; // source, target

    // A graph without states.
    CKReachabilityGraph();
    // A graph of `states` states, every one with a row, holding these edges; the edges of one
    // source keep their order.
    static CKReachabilityGraph FromEdges(uint32_t states, const std::vector<Edge>& edges);

    uint32_t StateCount() const { return m_states; }
    // The states 0 .. RowCount() - 1 have their edges stored.
    uint32_t RowCount() const { return uint32_t(m_begin.size() - 1); }
    uint64_t EdgeCount() const { return m_edges; }
    uint64_t Begin(uint32_t v) const { return Start(v); }
    uint64_t End(uint32_t v) const { return Start(uint64_t(v) + 1); }
    uint32_t Target(uint64_t edge) const
    {
        const uint64_t bit = (edge & kMask) * uint64_t(m_width);
        return uint32_t(Word(m_chunks[size_t(edge >> kBits)].get(), bit) >> (bit & 7)) & m_largest;
    }
    // Bits an edge's target takes.
    int TargetBits() const { return m_width; }
    uint64_t MemoryBytes() const;

    // Building, in the order of the states' numbers.
    void SetStateCount(uint32_t states) { m_states = states; }
    void AddEdge(uint32_t target)
    {
        if (target > m_largest)
            WidenFor(target, [](size_t chunks, const auto& widen) {
                for (size_t c = 0; c < chunks; ++c)
                    widen(c);
            });
        if (m_edges == m_capacity)
            Reserve();
        Put(m_chunks[size_t(m_edges >> kBits)].get(), (m_edges & kMask) * uint64_t(m_width), target);
        ++m_edges;
    }
    // Closes the next row: its edges are those added before edge number `end`.
    void EndRow(uint64_t end)
    {
        while ((end >> 32) > m_wraps.size())
            m_wraps.push_back(uint32_t(m_begin.size()));
        m_begin.push_back(uint32_t(end));
    }
    // Makes room for targets up to `target`, spreading the stored ones to the new width chunk
    // by chunk: forEach(chunks, widen) calls widen(c) for every chunk c, in any order or side
    // by side (chunks share no bytes).
    template <class ForEach> void WidenFor(uint32_t target, const ForEach& forEach)
    {
        if (target <= m_largest)
            return;
        const int old = m_width;
        const uint32_t oldLargest = m_largest;
        m_width = std::bit_width(target);
        m_largest = m_width == 32 ? 0xFFFFFFFFu : (1u << m_width) - 1;
        forEach(m_chunks.size(), [&](size_t c) { WidenChunk(c, old, oldLargest); });
    }
    // Forgets the rows from `rows` on and the edges from `edges` on.
    void Truncate(uint32_t rows, uint64_t edges);

private:
    static constexpr uint32_t kBits = 19; // edges per chunk: 2^19
    static constexpr uint64_t kChunk = uint64_t(1) << kBits;
    static constexpr uint64_t kMask = kChunk - 1;
    static constexpr size_t kPadding = 8; // room for an eight-byte read or write at a chunk's end
    static constexpr int kFirstWidth = 16; // small graphs are not worth widening step by step

    static uint64_t Word(const uint8_t* chunk, uint64_t bit)
    {
        uint64_t word;
        std::memcpy(&word, chunk + (bit >> 3), sizeof word);
        return word;
    }
    // Writes the width's bits at `bit` and keeps the others of the word: those below belong to
    // earlier edges, those above to later ones or to the padding.
    void Put(uint8_t* chunk, uint64_t bit, uint32_t value) const
    {
        const unsigned shift = unsigned(bit & 7);
        uint64_t word = Word(chunk, bit);
        word = (word & ~(uint64_t(m_largest) << shift)) | (uint64_t(value) << shift);
        std::memcpy(chunk + (bit >> 3), &word, sizeof word);
    }

    uint64_t Start(uint64_t row) const
    {
        uint64_t high = 0;
        for (uint32_t wrap : m_wraps)
            high += row >= wrap;
        return (high << 32) | m_begin[row];
    }
    void Reserve();
    void WidenChunk(size_t c, int old, uint32_t oldLargest);

    uint32_t m_states = 0;
    // The low 32 bits of each row's start, and the rows whose start passed each multiple of 2^32.
    CKChunkedArray<uint32_t> m_begin;
    std::vector<uint32_t> m_wraps;
    // The targets, m_width bits each, in chunks of kChunk edges; the first chunk grows to its
    // whole size from a small one.
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    int m_width = kFirstWidth;
    uint32_t m_largest = (1u << kFirstWidth) - 1; // the largest target the width holds, and the mask that reads it
    uint64_t m_edges = 0;
    uint64_t m_capacity = 0;
};
