// A lean breadth-first search for the property engines: markings in cells of one fixed width
// (one, two or four bytes a place), each stored once, with the state and transition it was
// reached from, so that any state's firing sequence can be read back. States are numbered in the
// order found, and that order is also the queue: state n is expanded n-th.
//
// The search shows each new marking to a CKSearchGoals and stops when the goals are done, at the
// budget's deadline or bytes, or when a count does not fit the cells (the caller then starts
// again with wider ones). With stubborn sets only the transitions of the marking's stubborn set
// are fired.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKSearchGoals.h"
#include "analysis/engines/CKStubbornSets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

template <class Cell> class CKExplorer {
public:
    enum class End { Complete, GoalsDone, TimeUp, OutOfMemory, TooWide };

    // The largest count a cell holds; int32 cells stop at the stubborn sets' count limit.
    static constexpr int64_t kHighest =
        sizeof(Cell) == 4 ? CKStubbornSets::kCountLimit : int64_t(std::numeric_limits<Cell>::max());
    static constexpr int64_t kLowest = std::is_signed_v<Cell> ? -CKStubbornSets::kCountLimit : 0;

    CKExplorer(const CKAnalysisNet& net, CKStubbornSets* stubborn, uint64_t maxBytes)
        : m_net(net), m_stubborn(stubborn), m_maxBytes(maxBytes), m_places(size_t(net.PlaceCount())),
          m_cellBytes(m_places * sizeof(Cell))
    {
        m_table.assign(kFirstSlots, 0);
    }

    uint64_t States() const { return m_parent.size(); }
    uint64_t Bytes() const
    {
        return m_chunks.size() * kChunkStates * m_cellBytes + m_table.capacity() * sizeof(uint32_t) +
               m_parent.capacity() * sizeof(uint32_t) + m_via.capacity() * sizeof(int32_t);
    }
    // Whether every marking could take cells of this width.
    static bool Fits(const CKAnalysisNet& net)
    {
        for (int p = 0; p < net.PlaceCount(); ++p)
            if (net.m_initial[size_t(p)] > kHighest || net.LowestTokens(p) < kLowest)
                return false;
        return true;
    }

    End Run(CKSearchGoals& goals, const CKBudget& budget)
    {
        std::vector<Cell> cells(m_places);
        std::vector<int64_t> wide(m_net.m_initial);
        for (size_t p = 0; p < m_places; ++p)
            cells[p] = Cell(wide[p]);
        bool fresh = false;
        if (Intern(cells.data(), 0, -1, fresh) < 0)
            return End::OutOfMemory;
        goals.Visit(wide.data(), 0);
        std::vector<char> enabled(size_t(m_net.TransitionCount()));
        std::vector<int> fire;
        std::vector<Cell> next(m_places);
        for (uint64_t state = 0; state < States(); ++state) {
            if (goals.Done())
                return Finish(goals, End::GoalsDone);
            if ((state & 255) == 0 && (budget.TimeUp() || budget.OverMemory(Bytes())))
                return Finish(goals, budget.TimeUp() ? End::TimeUp : End::OutOfMemory);
            std::memcpy(cells.data(), CellsOf(state), m_cellBytes);
            fire.clear();
            for (int t = 0, n = m_net.TransitionCount(); t < n; ++t) {
                enabled[size_t(t)] = m_net.Enabled(t, cells.data());
                if (enabled[size_t(t)])
                    fire.push_back(t);
            }
            if (m_stubborn && fire.size() > 1) {
                for (size_t p = 0; p < m_places; ++p)
                    wide[p] = cells[p];
                m_stubborn->Begin();
                goals.Seed(wide.data(), enabled, *m_stubborn);
                m_stubborn->Close(wide.data(), enabled, fire);
            }
            for (int t : fire) {
                if (!Step(t, cells.data(), next.data()))
                    return Finish(goals, End::TooWide);
                const int64_t found = Intern(next.data(), uint32_t(state), t, fresh);
                if (found < 0)
                    return Finish(goals, End::OutOfMemory);
                if (!fresh)
                    continue;
                for (size_t p = 0; p < m_places; ++p)
                    wide[p] = next[p];
                goals.Visit(wide.data(), found);
            }
        }
        return Finish(goals, End::Complete);
    }

    // The firing sequence the search took from the initial marking to the state.
    std::vector<int> Trace(int64_t state) const
    {
        std::vector<int> trace;
        for (uint64_t at = uint64_t(state); at != 0; at = m_parent[at])
            trace.push_back(m_via[at]);
        std::reverse(trace.begin(), trace.end());
        return trace;
    }

private:
    static constexpr size_t kFirstSlots = 1024;
    static constexpr size_t kChunkStates = 1 << 14;

    End Finish(CKSearchGoals& goals, End end)
    {
        goals.TakeTraces([this](int64_t state) { return Trace(state); });
        return end;
    }

    bool Step(int t, const Cell* from, Cell* to) const
    {
        std::memcpy(to, from, m_cellBytes);
        for (int i = m_net.m_deltaBegin[size_t(t)], end = m_net.m_deltaBegin[size_t(t) + 1]; i < end; ++i) {
            const CKAnalysisNet::Arc& delta = m_net.m_deltas[size_t(i)];
            const int64_t count = int64_t(to[delta.place]) + delta.weight;
            if (count > kHighest || count < kLowest)
                return false;
            to[delta.place] = Cell(count);
        }
        return true;
    }

    const Cell* CellsOf(uint64_t state) const
    {
        return m_chunks[state / kChunkStates].get() + (state % kChunkStates) * m_places;
    }

    uint64_t Hash(const Cell* cells) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
        uint64_t hash = 0x9e3779b97f4a7c15ull ^ m_cellBytes;
        size_t i = 0;
        for (; i + 8 <= m_cellBytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            hash = (hash ^ word) * 0xff51afd7ed558ccdull;
            hash ^= hash >> 32;
        }
        uint64_t rest = 0;
        std::memcpy(&rest, bytes + i, m_cellBytes - i);
        hash = (hash ^ rest) * 0xc4ceb9fe1a85ec53ull;
        return hash ^ (hash >> 29);
    }

    // The state number of the marking, added when new (fresh tells); -1 when over the bytes.
    int64_t Intern(const Cell* cells, uint32_t parent, int via, bool& fresh)
    {
        const size_t mask = m_table.size() - 1;
        size_t slot = Hash(cells) & mask;
        for (; m_table[slot] != 0; slot = (slot + 1) & mask) {
            const uint64_t state = m_table[slot] - 1;
            if (std::memcmp(CellsOf(state), cells, m_cellBytes) == 0) {
                fresh = false;
                return int64_t(state);
            }
        }
        const uint64_t state = States();
        if (state + 2 >= std::numeric_limits<uint32_t>::max() || Bytes() > m_maxBytes)
            return -1;
        if (state % kChunkStates == 0)
            m_chunks.emplace_back(new Cell[kChunkStates * std::max<size_t>(m_places, 1)]);
        std::memcpy(const_cast<Cell*>(CellsOf(state)), cells, m_cellBytes);
        m_parent.push_back(parent);
        m_via.push_back(via);
        m_table[slot] = uint32_t(state + 1);
        if ((state + 1) * 2 > m_table.size())
            Grow();
        fresh = true;
        return int64_t(state);
    }

    void Grow()
    {
        std::vector<uint32_t> table(m_table.size() * 2, 0);
        const size_t mask = table.size() - 1;
        for (uint32_t entry : m_table) {
            if (entry == 0)
                continue;
            size_t slot = Hash(CellsOf(entry - 1)) & mask;
            while (table[slot] != 0)
                slot = (slot + 1) & mask;
            table[slot] = entry;
        }
        m_table.swap(table);
    }

    const CKAnalysisNet& m_net;
    CKStubbornSets* m_stubborn;
    uint64_t m_maxBytes;
    size_t m_places;
    size_t m_cellBytes;
    std::vector<std::unique_ptr<Cell[]>> m_chunks;
    std::vector<uint32_t> m_table; // state + 1, 0 empty
    std::vector<uint32_t> m_parent;
    std::vector<int32_t> m_via;
};
