// The breadth-first search over the markings of a net, firing one transition at a time, on the
// workers of one CKWorkerPool. Markings go into a CKMarkingStore of the Cell width; the edges
// into a CKReachabilityGraph, whose analysis (CKGraphAnalysis) answers liveness, reversibility
// and the shortest sequences to deadlocks once the search is done.
//
// The transitions enabled in a batch of markings are fired on all workers, and each worker then
// inserts the markings that fall in its shards. A limit on states or memory, or a cancel request,
// ends the search early; the result then says it is incomplete and answers only what the
// explored part proves. When a count outgrows the Cell width the search stops (NeedsWider) and
// a search of the next width takes over where it stopped (Adopt).
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKChunkedArray.h"
#include "analysis/CKGraphAnalysis.h"
#include "analysis/CKMarkingStore.h"
#include "analysis/CKReachabilityGraph.h"
#include "analysis/CKStateSpace.h"
#include "analysis/CKWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

template <class Cell, int kWords> class CKStateSearch {
    using Store = CKMarkingStore<Cell, kWords>;
    static constexpr uint32_t kShards = Store::kShards;
    static constexpr int kShardBits = Store::kShardBits;
    static constexpr uint32_t kNone = Store::kNone;
    // Markings expanded between two inserting phases: few enough that the successors they
    // produce are still in the cache when they are inserted.
    static constexpr uint32_t kBatch = 4096;
    // Frontiers narrower than this are expanded on the searching thread alone, one marking at a time.
    static constexpr uint32_t kNarrow = 256;
    static constexpr size_t kSlotsAhead = 40; // candidates between fetching the slots and the lookup
    static constexpr size_t kCellsAhead = 20; // candidates between fetching the marking and the lookup
    // Dense state numbers and shard-local numbers are 32-bit; a shard's local number leaves room
    // for the shard in the low bits of a location.
    static constexpr uint64_t kStateCeiling = (uint64_t(1) << 31);

public:
    CKStateSearch(const CKAnalysisNet& net, const CKStateSpace::Options& options)
        : m_net(net), m_options(options), m_places(net.PlaceCount()), m_transitions(net.TransitionCount()),
          m_threads(ThreadsFor(options)), m_store(m_places, m_threads)
    {
        m_maxStates = std::clamp<uint64_t>(options.maxStates, 1, kStateCeiling);
        m_maxMemory = options.maxMemory ? options.maxMemory : DefaultMemory();
        m_work.resize(size_t(m_threads));
        m_scratch.assign(m_store.Stride(), Cell(0));
        if constexpr (!std::is_same_v<Cell, int64_t>)
            m_checkWidth = net.UpperTokenBound() > int64_t(std::numeric_limits<Cell>::max());
    }

    // Searches until the end or a limit, and answers; or stops early when a count outgrew the
    // cells (see NeedsWider), leaving the search to be taken over by a wider one.
    CKStateSpace::Result Run()
    {
        CKStateSpace::Result result = Started();
        const auto start = std::chrono::steady_clock::now();
        try {
            m_pool = std::make_unique<CKWorkerPool>(m_threads);
            Search(result);
        } catch (const std::bad_alloc&) {
            // Memory ran out before the estimate caught it: keep what was found, and give the
            // batch's buffers back for the summary.
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            m_needsWider = false;
            for (Work& work : m_work)
                work = Work();
        } catch (const std::system_error&) {
            // The workers could not be started.
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            m_needsWider = false;
        }
        m_searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (m_needsWider)
            return result;
        return Conclude(result);
    }

    // A result with nothing found yet.
    CKStateSpace::Result Started() const
    {
        CKStateSpace::Result result;
        result.bytesPerPlace = int(sizeof(Cell));
        result.fires.assign(size_t(m_transitions), false);
        return result;
    }

    // The summary of what the search found: deadlocks, token maxima, and the graph's analysis
    // when the search is complete.
    CKStateSpace::Result Conclude(CKStateSpace::Result result)
    {
        result.searchSeconds = m_searchSeconds;
        try {
            if (!m_pool) {
                m_threads = 1;
                m_pool = std::make_unique<CKWorkerPool>(1);
            }
            Summarise(result);
        } catch (const std::exception&) {
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            result.live.reset();
            result.reversible.reset();
            result.liveTransitions.clear();
        }
        result.states = m_location.size();
        result.edges = m_graph.EdgeCount();
        result.memoryBytes = m_peakMemory;
        return result;
    }

    // A count went past what the cells hold; the search stopped before storing it.
    bool NeedsWider() const { return m_needsWider; }

    // Takes over a narrower search that stopped for a count its cells could not
    // hold: its markings are stored again at this width, in their numbering, and the graph, the
    // deadlocks and the place where the search stopped are moved over.
    template <class Narrow> void Adopt(Narrow& narrow)
    {
        const uint32_t n = uint32_t(narrow.m_location.size());
        for (uint32_t dense = 0; dense < n; ++dense) {
            const auto* from = narrow.m_store.CellsAt(narrow.m_location[dense]);
            for (int p = 0; p < m_places; ++p)
                m_scratch[size_t(p)] = Cell(from[p]);
            m_location.push_back(m_store.AddNew(m_scratch.data(), dense));
        }
        m_graph = std::move(narrow.m_graph);
        m_deadlocks = std::move(narrow.m_deadlocks);
        m_fires = std::move(narrow.m_fires);
        m_expanded = narrow.m_expanded;
        m_stored = n;
        m_searchSeconds = narrow.m_searchSeconds;
        m_peakMemory = std::max(narrow.m_peakMemory, narrow.MemoryBytes() + MemoryBytes());
    }

    const CKAnalysisNet& Net() const { return m_net; }
    const CKStateSpace::Options& Options() const { return m_options; }

private:
    template <class, int> friend class CKStateSearch;

    static int ThreadsFor(const CKStateSpace::Options& options)
    {
        const int threads =
            options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
        return std::min(threads, int(kShards));
    }

    // A buffer of cells that grows without filling its new room first.
    class CellBuffer {
    public:
        Cell* Grow(size_t cells)
        {
            if (m_size + cells > m_capacity) {
                const size_t capacity = std::max({m_capacity * 2, m_size + cells, size_t(1024)});
                std::unique_ptr<Cell[]> data(new Cell[capacity]);
                if (m_size)
                    std::memcpy(data.get(), m_data.get(), m_size * sizeof(Cell));
                m_data = std::move(data);
                m_capacity = capacity;
            }
            Cell* at = m_data.get() + m_size;
            m_size += cells;
            return at;
        }
        const Cell* data() const { return m_data.get(); }
        void clear() { m_size = 0; }
        uint64_t MemoryBytes() const { return m_capacity * sizeof(Cell); }

    private:
        std::unique_ptr<Cell[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // A successor found in the expanding phase; its marking is in the thread's cell buffer.
    struct Candidate {
        size_t hash;
        uint32_t source;
        uint32_t location; // filled by the inserting phase; kNone when the state limit dropped it
        uint32_t dense;    // the marking's dense number when an earlier batch found it, else kNone
        bool created;
    };
    // Each thread's own; aligned to cache lines, so that one thread growing its buffers does
    // not keep taking the line that holds another thread's.
    struct alignas(64) Work {
        CellBuffer cells;
        std::vector<Candidate> candidates;
        // Per inserting thread, the indexes of the candidates in its shards.
        std::vector<std::vector<uint32_t>> byThread;
        std::vector<uint32_t> deadlocks;
        std::vector<uint8_t> fires;
        bool failed = false;
        bool wider = false; // a successor did not fit the cells
    };

    template <class T> static uint64_t Bytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

    // Runs body(k) for k in [0, threads) on the search's workers; the calling thread takes k = 0.
    template <class Body> void Parallel(Body&& body, int threads = 0)
    {
        m_pool->Run(std::forward<Body>(body), threads);
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = m_location.MemoryBytes() + m_graph.MemoryBytes() + m_store.MemoryBytes();
        for (const Work& work : m_work) {
            bytes += work.cells.MemoryBytes() + Bytes(work.candidates) + Bytes(work.deadlocks);
            for (const std::vector<uint32_t>& list : work.byThread)
                bytes += Bytes(list);
        }
        return bytes;
    }

    void Search(CKStateSpace::Result& result)
    {
        if (m_location.size() == 0) {
            // The padding after the last place stays zero in every stored marking.
            std::vector<Cell> initial(m_store.Stride(), Cell(0));
            for (int p = 0; p < m_places; ++p)
                initial[size_t(p)] = static_cast<Cell>(m_net.m_initial[size_t(p)]);
            m_location.push_back(m_store.AddNew(initial.data(), 0));
            m_stored = 1;
        }

        auto lastReport = std::chrono::steady_clock::now();
        // After a change of width the search goes on where the narrower one stopped.
        uint32_t next = m_expanded;
        while (next < m_location.size()) {
            if (m_options.cancel && m_options.cancel->load(std::memory_order_relaxed)) {
                result.stop = CKStateSpace::Stop::Cancelled;
                return;
            }
            if (m_location.size() - next < kNarrow) {
                // A narrow frontier is not worth handing to the workers: its markings are
                // expanded here one at a time, each successor stored at once.
                for (uint32_t done = 0;
                     done < kBatch && next < m_location.size() && m_location.size() - next < kNarrow &&
                     !m_limitReached.load(std::memory_order_relaxed);
                     ++done) {
                    if (!ExpandOne(next)) {
                        m_needsWider = true;
                        m_expanded = next;
                        return;
                    }
                    ++next;
                }
            } else {
                const uint32_t end = uint32_t(std::min<uint64_t>(m_location.size(), uint64_t(next) + kBatch));
                Expand(next, end);
                if (m_needsWider) {
                    // The batch is dropped; a wider search expands it again.
                    for (Work& work : m_work)
                        work.deadlocks.clear();
                    m_expanded = next;
                    return;
                }
                Insert();
                const uint64_t states = m_location.size();
                const uint64_t edges = m_graph.EdgeCount();
                try {
                    Link(next, end);
                } catch (const std::bad_alloc&) {
                    // The batch stays unexpanded, so that the graph holds no state without the
                    // edge that found it.
                    m_location.Truncate(states);
                    m_graph.Truncate(next, edges);
                    throw;
                }
                next = end;
            }
            m_expanded = next;
            m_peakMemory = std::max(m_peakMemory, MemoryBytes());
            if (m_limitReached.load()) {
                result.stop = CKStateSpace::Stop::StateLimit;
                break;
            }
            if (m_peakMemory > m_maxMemory && next < m_location.size()) {
                result.stop = CKStateSpace::Stop::MemoryLimit;
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (m_options.progress && now - lastReport > std::chrono::milliseconds(100)) {
                lastReport = now;
                m_options.progress(m_location.size(), m_graph.EdgeCount());
            }
        }
        result.complete = result.stop == CKStateSpace::Stop::None;
        if (m_options.progress)
            m_options.progress(m_location.size(), m_graph.EdgeCount());
    }

    // Writes the marking after transition t fired over cells; false when a count went past
    // what a cell holds (the cells are then wrong).
    bool FireInto(int t, Cell* cells) const
    {
        if (!m_checkWidth) {
            m_net.Fire(t, cells, cells);
            return true;
        }
        bool fits = true;
        for (int i = m_net.m_deltaBegin[t], end = m_net.m_deltaBegin[t + 1]; i < end; ++i) {
            const CKAnalysisNet::Arc& delta = m_net.m_deltas[i];
            const int64_t value = int64_t(cells[delta.place]) + delta.weight;
            fits = fits && value <= int64_t(std::numeric_limits<Cell>::max());
            cells[delta.place] = static_cast<Cell>(value);
        }
        return fits;
    }

    // Fires every enabled transition of one marking and stores its successors at once, in the
    // order the batches would number them. False, with nothing stored, when a successor does
    // not fit the cells.
    bool ExpandOne(uint32_t source)
    {
        const Cell* marking = m_store.CellsAt(m_location[source]);
        m_successors.clear();
        m_fired.clear();
        for (int t = 0; t < m_transitions; ++t) {
            if (!m_net.Enabled(t, marking))
                continue;
            Cell* next = m_successors.Grow(m_store.Stride());
            m_store.Copy(next, marking);
            if (!FireInto(t, next))
                return false;
            m_fired.push_back(t);
        }
        for (size_t i = 0; i < m_fired.size(); ++i) {
            const Cell* next = m_successors.data() + i * m_store.Stride();
            m_fires[size_t(m_fired[i])] = 1;
            const size_t hash = m_store.HashOf(next);
            const uint32_t s = Store::ShardOf(hash);
            auto& shard = m_store.ShardAt(s);
            size_t where = 0;
            uint32_t local = shard.Find(next, hash, where);
            uint32_t dense = 0;
            if (local == kNone) {
                if (m_limitReached.load(std::memory_order_relaxed))
                    continue;
                local = shard.Add(next, hash, where);
                dense = uint32_t(m_location.size());
                shard.denseOf.push_back(dense);
                m_location.push_back(Store::LocationOf(local, s));
                if (m_stored.fetch_add(1, std::memory_order_relaxed) + 1 >= m_maxStates)
                    m_limitReached.store(true, std::memory_order_relaxed);
            } else {
                dense = shard.denseOf[local];
            }
            m_graph.AddEdge(dense);
        }
        if (m_fired.empty())
            m_deadlocks.push_back(source);
        m_graph.EndRow(m_graph.EdgeCount());
        return true;
    }

    // Fires every enabled transition of the markings [begin, end), each thread a slice.
    void Expand(uint32_t begin, uint32_t end)
    {
        const uint32_t count = end - begin;
        Parallel([&](int k) {
            Work& work = m_work[size_t(k)];
            work.cells.clear();
            work.candidates.clear();
            work.byThread.resize(size_t(m_threads));
            for (std::vector<uint32_t>& list : work.byThread)
                list.clear();
            work.fires.assign(size_t(m_transitions), 0);
            const uint32_t from = begin + uint32_t(uint64_t(count) * uint32_t(k) / uint32_t(m_threads));
            const uint32_t to = begin + uint32_t(uint64_t(count) * uint32_t(k + 1) / uint32_t(m_threads));
            try {
                for (uint32_t source = from; source < to; ++source) {
                    const Cell* marking = m_store.CellsAt(m_location[source]);
                    bool any = false;
                    for (int t = 0; t < m_transitions; ++t) {
                        if (!m_net.Enabled(t, marking))
                            continue;
                        any = true;
                        work.fires[size_t(t)] = 1;
                        Cell* target = work.cells.Grow(m_store.Stride());
                        m_store.Copy(target, marking);
                        if (!FireInto(t, target)) {
                            work.wider = true;
                            return;
                        }
                        const size_t hash = m_store.HashOf(target);
                        work.byThread[Store::ShardOf(hash) % uint32_t(m_threads)].push_back(
                            uint32_t(work.candidates.size()));
                        work.candidates.push_back({hash, source, kNone, kNone, false});
                    }
                    if (!any)
                        work.deadlocks.push_back(source);
                }
            } catch (const std::bad_alloc&) {
                work.failed = true;
            }
        });
        for (Work& work : m_work) {
            if (work.failed)
                throw std::bad_alloc();
            if (work.wider)
                m_needsWider = true;
            work.wider = false;
        }
    }

    // Each thread looks up or adds the candidates that fall in its shards. Lookups mostly miss
    // the cache, so each runs in three steps some candidates apart: the slots of a candidate
    // kSlotsAhead on are fetched, then the marking a candidate kCellsAhead on may equal, and
    // only then is the candidate itself looked up.
    void Insert()
    {
        // Far from the state limit the threads count their new markings on their own, as one
        // shared counter would move between the cores on every new marking.
        uint64_t pending = 0;
        for (const Work& work : m_work)
            pending += work.candidates.size();
        const bool nearLimit = m_stored.load() + pending >= m_maxStates;
        std::vector<uint64_t> counts(size_t(m_threads), 0);
        Parallel([&](int k) {
            uint64_t added = 0;
            try {
                for (Work& work : m_work) {
                    const std::vector<uint32_t>& list = work.byThread[size_t(k)];
                    Candidate* candidates = work.candidates.data();
                    const size_t count = list.size();
                    for (size_t j = 0; j < count; ++j) {
                        if (j + kSlotsAhead < count) {
                            const size_t hash = candidates[list[j + kSlotsAhead]].hash;
                            m_store.ShardAt(Store::ShardOf(hash)).PrefetchSlots(hash);
                        }
                        if (j + kCellsAhead < count) {
                            const size_t hash = candidates[list[j + kCellsAhead]].hash;
                            m_store.ShardAt(Store::ShardOf(hash)).PrefetchCells(hash);
                        }
                        Candidate& candidate = candidates[list[j]];
                        const Cell* cells = work.cells.data() + size_t(list[j]) * m_store.Stride();
                        const uint32_t s = Store::ShardOf(candidate.hash);
                        auto& shard = m_store.ShardAt(s);
                        size_t where = 0;
                        uint32_t local = shard.Find(cells, candidate.hash, where);
                        if (local == kNone) {
                            if (m_limitReached.load(std::memory_order_relaxed))
                                continue;
                            local = shard.Add(cells, candidate.hash, where);
                            candidate.created = true;
                            if (!nearLimit)
                                ++added;
                            else if (m_stored.fetch_add(1, std::memory_order_relaxed) + 1 >= m_maxStates)
                                m_limitReached.store(true, std::memory_order_relaxed);
                        }
                        candidate.location = (local << kShardBits) | s;
                        // Numbers of markings from earlier batches are looked up here, by the
                        // shard's own thread, rather than in the single-threaded linking.
                        if (local < shard.denseOf.size())
                            candidate.dense = shard.denseOf[local];
                    }
                }
            } catch (const std::bad_alloc&) {
                m_work[size_t(k)].failed = true;
            }
            counts[size_t(k)] = added;
        });
        for (uint64_t added : counts)
            m_stored += added;
        for (Work& work : m_work)
            if (work.failed)
                throw std::bad_alloc();
    }

    // Numbers the new markings in the order of their first discovery, which keeps the numbering
    // breadth-first, and appends the edges of the expanded markings.
    void Link(uint32_t begin, uint32_t end)
    {
        std::vector<uint32_t> degree(size_t(end - begin), 0);
        uint64_t edges = m_graph.EdgeCount();
        for (Work& work : m_work) {
            for (const Candidate& candidate : work.candidates) {
                if (candidate.location == kNone)
                    continue;
                auto& shard = m_store.ShardAt(candidate.location & (kShards - 1));
                const uint32_t local = candidate.location >> kShardBits;
                if (candidate.created) {
                    // A shard's thread added its markings in the order they are met here,
                    // so each new one is the shard's next.
                    assert(shard.denseOf.size() == local);
                    shard.denseOf.push_back(uint32_t(m_location.size()));
                    m_location.push_back(candidate.location);
                }
                m_graph.AddEdge(candidate.dense != kNone ? candidate.dense : shard.denseOf[local]);
                ++degree[candidate.source - begin];
            }
            for (uint32_t deadlock : work.deadlocks)
                m_deadlocks.push_back(deadlock);
            work.deadlocks.clear();
            for (int t = 0; t < m_transitions; ++t)
                if (work.fires[size_t(t)])
                    m_fires[size_t(t)] = true;
        }
        for (uint32_t i = 0; i < end - begin; ++i) {
            edges += degree[i];
            m_graph.EndRow(edges);
        }
    }

    std::vector<int64_t> MarkingOf(uint32_t dense) const
    {
        const Cell* cells = m_store.CellsAt(m_location[dense]);
        return std::vector<int64_t>(cells, cells + m_places);
    }

    // The transitions along a path of states: between two states, the first transition whose
    // firing leads from one marking to the other.
    std::vector<int> TraceAlong(const std::vector<uint32_t>& path) const
    {
        std::vector<int> trace;
        std::vector<Cell> fired(m_store.Stride());
        for (size_t i = 1; i < path.size(); ++i) {
            const Cell* from = m_store.CellsAt(m_location[path[i - 1]]);
            const Cell* to = m_store.CellsAt(m_location[path[i]]);
            for (int t = 0; t < m_transitions; ++t) {
                if (!m_net.Enabled(t, from))
                    continue;
                m_store.Copy(fired.data(), from);
                m_net.Fire(t, fired.data(), fired.data());
                if (m_store.Same(fired.data(), to)) {
                    trace.push_back(t);
                    break;
                }
            }
        }
        return trace;
    }

    void Summarise(CKStateSpace::Result& result)
    {
        for (int t = 0; t < m_transitions; ++t)
            result.fires[size_t(t)] = m_fires.empty() ? false : bool(m_fires[size_t(t)]);

        // Markings found but never expanded may still be deadlocks.
        for (uint32_t state = m_expanded; state < m_location.size(); ++state) {
            const Cell* marking = m_store.CellsAt(m_location[state]);
            bool any = false;
            for (int t = 0; t < m_transitions && !any; ++t)
                any = m_net.Enabled(t, marking);
            if (!any)
                m_deadlocks.push_back(state);
        }
        std::sort(m_deadlocks.begin(), m_deadlocks.end());
        // A marking expanded when memory ran out may have been counted twice.
        m_deadlocks.erase(std::unique(m_deadlocks.begin(), m_deadlocks.end()), m_deadlocks.end());
        result.deadlockCount = m_deadlocks.size();
        // The hash tables, the search's own numbering and the batches' buffers have done their
        // work; the graph analysis below needs their room more.
        m_store.Release();
        for (Work& work : m_work)
            work = Work();
        m_successors = CellBuffer();
        m_graph.SetStateCount(uint32_t(m_location.size()));
        CKGraphAnalysis analysis(m_graph, *m_pool, m_options.cancel);

        std::vector<uint32_t> shown(
            m_deadlocks.begin(),
            m_deadlocks.begin() + std::ptrdiff_t(std::min<size_t>(
                                      m_deadlocks.size(), size_t(std::max(0, m_options.maxDeadlocks)))));
        if (!shown.empty()) {
            const std::vector<std::vector<uint32_t>> paths = analysis.ShortestPaths(shown);
            for (size_t i = 0; i < shown.size(); ++i)
                result.deadlocks.push_back({MarkingOf(shown[i]), TraceAlong(paths[i])});
        }

        // Token maxima over every stored marking, a slice of the shards per thread.
        std::vector<std::vector<int64_t>> placeMax(
            size_t(m_threads), std::vector<int64_t>(size_t(m_places), std::numeric_limits<int64_t>::min()));
        std::vector<int64_t> sumMax(size_t(m_threads), std::numeric_limits<int64_t>::min());
        Parallel([&](int k) {
            for (uint32_t s = uint32_t(k); s < kShards; s += uint32_t(m_threads)) {
                const auto& shard = m_store.ShardAt(s);
                for (uint32_t local = 0; local < shard.count; ++local) {
                    const Cell* cells = shard.Cells(local);
                    int64_t sum = 0;
                    for (int p = 0; p < m_places; ++p) {
                        const int64_t value = int64_t(cells[p]);
                        sum += value;
                        placeMax[size_t(k)][size_t(p)] = std::max(placeMax[size_t(k)][size_t(p)], value);
                    }
                    sumMax[size_t(k)] = std::max(sumMax[size_t(k)], sum);
                }
            }
        });
        result.maxTokensInPlace = placeMax[0];
        result.maxTokensPerMarking = sumMax[0];
        for (int k = 1; k < m_threads; ++k) {
            for (int p = 0; p < m_places; ++p)
                result.maxTokensInPlace[size_t(p)] =
                    std::max(result.maxTokensInPlace[size_t(p)], placeMax[size_t(k)][size_t(p)]);
            result.maxTokensPerMarking = std::max(result.maxTokensPerMarking, sumMax[size_t(k)]);
        }

        if (result.complete) {
            const auto start = std::chrono::steady_clock::now();
            CKGraphAnalysis::Liveness liveness;
            std::vector<bool> fires(m_fires.begin(), m_fires.end());
            auto enabled = [this](uint32_t state, int t) {
                return m_net.Enabled(t, m_store.CellsAt(m_location[state]));
            };
            analysis.Components(m_transitions, fires, enabled, liveness);
            result.live = liveness.live;
            result.reversible = liveness.reversible;
            result.liveTransitions = std::move(liveness.liveTransitions);
            result.componentSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        m_peakMemory = std::max(m_peakMemory, MemoryBytes() + analysis.ExtraBytes());
    }

    // Half of the machine's memory, and under a limit on the address space half of the room the
    // process has left below it: the graph analysis after the search needs room of its own.
    static uint64_t DefaultMemory()
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long size = sysconf(_SC_PAGE_SIZE);
        uint64_t memory = pages <= 0 || size <= 0 ? uint64_t(2) << 30 : uint64_t(pages) * uint64_t(size) / 2;
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            uint64_t used = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                unsigned long long vmPages = 0;
                if (std::fscanf(statm, "%llu", &vmPages) == 1 && size > 0)
                    used = uint64_t(vmPages) * uint64_t(size);
                std::fclose(statm);
            }
            const uint64_t room = uint64_t(limit.rlim_cur) > used ? uint64_t(limit.rlim_cur) - used : 0;
            memory = std::min(memory, room / 2);
        }
        return std::max<uint64_t>(memory, 1);
    }

    const CKAnalysisNet& m_net;
    const CKStateSpace::Options& m_options;
    const int m_places;
    const int m_transitions;
    int m_threads = 1;
    Store m_store;
    uint64_t m_maxStates = 0;
    uint64_t m_maxMemory = 0;
    uint64_t m_peakMemory = 0;
    std::unique_ptr<CKWorkerPool> m_pool;
    std::vector<Cell> m_scratch; // a marking being stored again by Adopt
    CellBuffer m_successors;     // the successors of the marking ExpandOne expands
    std::vector<int> m_fired;    // and the transitions that gave them
    bool m_checkWidth = false;   // some count may outgrow the cells
    bool m_needsWider = false;
    double m_searchSeconds = 0;
    std::vector<Work> m_work;
    std::atomic<uint64_t> m_stored{0};
    std::atomic<bool> m_limitReached{false};
    // Per dense state number (breadth-first order): where its marking is in the store.
    CKChunkedArray<uint32_t> m_location;
    // The edges of the expanded states. An edge's transition is not stored: inside a terminal
    // component every transition enabled in a marking fires to a marking of the same component,
    // so the transitions that fire there are read from the markings themselves, and a deadlock's
    // sequence is read from the markings along its path.
    CKReachabilityGraph m_graph;
    std::vector<uint32_t> m_deadlocks;
    std::vector<uint8_t> m_fires = std::vector<uint8_t>(size_t(m_transitions), 0);
    uint32_t m_expanded = 0;
};
