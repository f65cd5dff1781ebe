// The breadth-first search over the markings of a net, firing one transition at a time, on the
// workers of one CKWorkerPool. Markings are packed by a CKMarkingLayout and kept in a
// CKMarkingStore in the order they are found, so a marking's number is its place in the store;
// the edges go into a CKReachabilityGraph, whose analysis (CKGraphAnalysis) answers liveness,
// reversibility and the shortest sequences to deadlocks once the search is done.
//
// A small store, or a narrow frontier, is expanded one marking at a time. Otherwise the
// transitions enabled in a batch of markings are fired on all workers, each worker then looks up
// and inserts the successors that fall in its shards, and the new ones are numbered in the order
// of their first discovery; either way the numbering is breadth-first and the same on any number
// of threads. A limit on states or memory, or a cancel request, ends the search early; the
// result then says it is incomplete and answers only what the explored part proves. When a count
// outgrows its field the search stops (NeedsWider); its markings are packed again in a wider
// layout, in place when the word count stays (Relayout) or by a search of the wider word count
// (Adopt), and the search goes on where it stopped.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKGraphAnalysis.h"
#include "analysis/CKMarkingLayout.h"
#include "analysis/CKMarkingStore.h"
#include "analysis/CKReachabilityGraph.h"
#include "analysis/CKStateSpace.h"
#include "analysis/CKWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

template <int kWords> class CKStateSearch {
    using Store = CKMarkingStore<kWords>;
    static constexpr uint32_t kShards = Store::kShards;
    static constexpr uint32_t kNone = Store::kNone;
    // Markings expanded between two inserting phases: few enough that the successors they
    // produce are still in the cache when they are inserted, and that their buffers stay small
    // beside the store: at most kBatch markings, and about one successor for every eight markings
    // stored, between kFewestSuccessors and kMostSuccessors.
    static constexpr uint32_t kBatch = 4096;
    static constexpr uint64_t kFewestSuccessors = 2048;
    static constexpr uint64_t kMostSuccessors = 32768;
    // Batches with fewer successors expected run on the searching thread alone: handing them to
    // the workers would cost more than it saves.
    static constexpr uint64_t kParallelSuccessors = 8192;
    // Below this many markings the store is small enough to stay in the cache, and markings are
    // expanded one at a time with each successor stored at once, without the batches' passes.
    static constexpr uint64_t kDirectStates = 65536;
    // Likewise the graph analysis of a smaller graph: its sweeps are short and many.
    static constexpr uint64_t kParallelEdges = uint64_t(1) << 21;
    // Frontiers narrower than this are expanded on the searching thread alone, one marking at a time.
    static constexpr uint32_t kNarrow = 256;
    static constexpr size_t kSlotsAhead = 40; // candidates between fetching the slots and the lookup
    static constexpr size_t kCellsAhead = 20; // candidates between fetching the marking and the lookup

public:
    CKStateSearch(const CKAnalysisNet& net, const CKStateSpace::Options& options, CKMarkingLayout layout)
        : m_net(net), m_options(options), m_layout(std::move(layout)), m_places(net.PlaceCount()),
          m_transitions(net.TransitionCount()), m_threads(ThreadsFor(options)), m_store(m_layout.Words())
    {
        m_maxStates = std::clamp<uint64_t>(options.maxStates, 1, Store::kNumberLimit);
        m_maxMemory = options.maxMemory ? options.maxMemory : DefaultMemory();
        m_work.resize(size_t(m_threads));
    }

    // Searches until the end or a limit, and answers; or stops early when a count outgrew its
    // field (see NeedsWider), leaving the search to be taken over by a wider one.
    CKStateSpace::Result Run()
    {
        CKStateSpace::Result result = Started();
        const auto start = std::chrono::steady_clock::now();
        try {
            m_pool = std::make_unique<CKWorkerPool>(1);
            Search(result);
        } catch (const std::bad_alloc&) {
            // Memory ran out before the estimate caught it: keep what was found, and give the
            // batch's buffers back for the summary.
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            m_widerBits = 0;
            for (Work& work : m_work)
                work = Work();
        } catch (const std::system_error&) {
            // The workers could not be started.
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            m_widerBits = 0;
        }
        m_searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (m_widerBits > 0)
            return result;
        return Conclude(result);
    }

    // A result with nothing found yet.
    CKStateSpace::Result Started() const
    {
        CKStateSpace::Result result;
        result.placeBits = m_layout.Bits();
        result.fires.assign(size_t(m_transitions), false);
        return result;
    }

    // The summary of what the search found: deadlocks, token maxima, and the graph's analysis
    // when the search is complete.
    CKStateSpace::Result Conclude(CKStateSpace::Result result)
    {
        result.searchSeconds = m_searchSeconds;
        try {
            if (!m_pool)
                m_pool = std::make_unique<CKWorkerPool>(1);
            Summarise(result);
        } catch (const std::exception&) {
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            result.live.reset();
            result.reversible.reset();
            result.liveTransitions.clear();
        }
        result.states = m_store.Count();
        result.edges = m_graph.EdgeCount();
        result.memoryBytes = m_peakMemory;
        return result;
    }

    // A count went past its field; the search stopped before storing it. The common width the
    // places that gain tokens need, or 0.
    int NeedsWider() const { return m_widerBits; }

    // Packs the markings again in a layout of the same number of words, in place, and goes on
    // searching with it from where the search stopped (Run again).
    void Relayout(CKMarkingLayout layout)
    {
        std::vector<uint64_t> packed(Words());
        for (uint64_t number = 0; number < m_store.Count(); ++number) {
            uint64_t* words = m_store.Mutable(number);
            layout.Repack(m_layout, words, packed.data());
            m_store.Copy(words, packed.data());
        }
        m_layout = std::move(layout);
        m_store.Rebuild();
        m_widerBits = 0;
    }
    size_t Words() const { return m_store.Words(); }
    // The common width of the places that gain tokens.
    int Bits() const { return m_layout.Bits(); }

    // Takes over a search whose layout a count outgrew: its markings are packed again in this
    // layout, in their numbering, and the graph, the deadlocks and the place where the search
    // stopped are moved over.
    template <int kOther> void Adopt(CKStateSearch<kOther>& narrow)
    {
        const uint64_t n = narrow.m_store.Count();
        std::vector<uint64_t> words(m_store.Words());
        for (uint64_t number = 0; number < n; ++number) {
            m_layout.Repack(narrow.m_layout, narrow.m_store.At(number), words.data());
            m_store.AddNew(words.data());
        }
        m_graph = std::move(narrow.m_graph);
        m_deadlocks = std::move(narrow.m_deadlocks);
        m_fires = std::move(narrow.m_fires);
        m_expanded = narrow.m_expanded;
        m_searchSeconds = narrow.m_searchSeconds;
        m_peakMemory = std::max(narrow.m_peakMemory, narrow.MemoryBytes() + MemoryBytes());
    }

    const CKAnalysisNet& Net() const { return m_net; }
    const CKStateSpace::Options& Options() const { return m_options; }

private:
    template <int> friend class CKStateSearch;

    static int ThreadsFor(const CKStateSpace::Options& options)
    {
        const int threads =
            options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
        return std::min(threads, int(kShards));
    }

    // A buffer of packed markings that grows without filling its new room first.
    class WordBuffer {
    public:
        uint64_t* Grow(size_t words)
        {
            if (m_size + words > m_capacity) {
                const size_t capacity = std::max({m_capacity * 2, m_size + words, size_t(1024)});
                std::unique_ptr<uint64_t[]> data(new uint64_t[capacity]);
                if (m_size)
                    std::memcpy(data.get(), m_data.get(), m_size * sizeof(uint64_t));
                m_data = std::move(data);
                m_capacity = capacity;
            }
            uint64_t* at = m_data.get() + m_size;
            m_size += words;
            return at;
        }
        void Shrink(size_t words) { m_size -= words; }
        const uint64_t* data() const { return m_data.get(); }
        void clear() { m_size = 0; }
        uint64_t MemoryBytes() const { return m_capacity * sizeof(uint64_t); }

    private:
        std::unique_ptr<uint64_t[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // A successor found in the expanding phase; its marking is in the thread's word buffer.
    struct Candidate {
        size_t hash;
        uint32_t source;
        // Filled by the inserting phase: the marking's number when an earlier batch found it, or
        // kFirst and the batch-wide index of the first candidate that brought it (this one's own
        // when it is new). Link turns it into the marking's number, or kNone when the state limit
        // left the marking out.
        uint32_t number;
    };
    static constexpr uint32_t kFirst = 1u << 31;
    // A slot a thread filled with a candidate not numbered yet.
    struct PendingSlot {
        size_t where;
        uint32_t shard;
        uint32_t candidate; // batch-wide index
    };
    // Each thread's own; aligned to cache lines, so that one thread growing its buffers does
    // not keep taking the line that holds another thread's.
    struct alignas(64) Work {
        WordBuffer words;
        std::vector<Candidate> candidates;
        // Per inserting thread, the indexes of the candidates in its shards.
        std::vector<std::vector<uint32_t>> byThread;
        std::vector<uint32_t> perShard; // candidates per shard
        std::vector<PendingSlot> pending;
        std::vector<uint32_t> deadlocks;
        std::vector<uint8_t> fires;
        uint32_t offset = 0; // batch-wide index of the first candidate
        int widerBits = 0;   // a successor did not fit its fields: the width it needs, or -1 past the widest
        bool failed = false;
    };

    template <class T> static uint64_t Bytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

    // The workers start when a batch or a graph is first large enough to share: a small search
    // runs on the calling thread alone and starts none. Answers the threads there are; if none
    // could be started, the search goes on alone.
    int StartWorkers()
    {
        if (m_pool->Threads() < m_threads) {
            try {
                auto pool = std::make_unique<CKWorkerPool>(m_threads);
                m_pool = std::move(pool);
            } catch (const std::system_error&) {
                m_threads = 1;
            }
        }
        return m_pool->Threads();
    }

    // Runs body(k) for k in [0, threads) on the search's workers; the calling thread takes k = 0.
    template <class Body> void Parallel(Body&& body, int threads = 0)
    {
        m_pool->Run(std::forward<Body>(body), threads);
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = m_graph.MemoryBytes() + m_store.MemoryBytes();
        for (const Work& work : m_work) {
            bytes += work.words.MemoryBytes() + Bytes(work.candidates) + Bytes(work.deadlocks) + Bytes(work.pending);
            for (const std::vector<uint32_t>& list : work.byThread)
                bytes += Bytes(list);
        }
        return bytes;
    }

    void Search(CKStateSpace::Result& result)
    {
        if (m_store.Count() == 0) {
            std::vector<uint64_t> initial(Words(), 0);
            m_layout.Pack(m_net.m_initial.data(), initial.data());
            m_store.AddNew(initial.data());
        }

        auto lastReport = std::chrono::steady_clock::now();
        // After a change of layout the search goes on where the narrower one stopped.
        uint32_t next = m_expanded;
        while (next < m_store.Count()) {
            if (m_options.cancel && m_options.cancel->load(std::memory_order_relaxed)) {
                result.stop = CKStateSpace::Stop::Cancelled;
                return;
            }
            if (m_store.Count() - next < kNarrow || m_store.Count() < kDirectStates) {
                // A narrow frontier is not worth handing to the workers, nor a small store worth
                // the batches' passes: its markings are expanded here one at a time, each
                // successor stored at once.
                for (uint32_t done = 0; done < kNarrow && next < m_store.Count() &&
                                        (m_store.Count() - next < kNarrow || m_store.Count() < kDirectStates);
                     ++done) {
                    if (!ExpandOne(next)) {
                        m_expanded = next;
                        return;
                    }
                    ++next;
                }
            } else {
                const uint64_t degree = std::max<uint64_t>(1, m_graph.EdgeCount() / std::max<uint32_t>(1, next));
                const uint64_t successors = std::clamp<uint64_t>(m_store.Count() / 8, kFewestSuccessors, kMostSuccessors);
                const uint64_t batch = std::clamp<uint64_t>(successors / degree, kNarrow, kBatch);
                const uint32_t end = uint32_t(std::min<uint64_t>(m_store.Count(), uint64_t(next) + batch));
                m_active = (end - next) * degree >= kParallelSuccessors ? StartWorkers() : 1;
                Expand(next, end);
                if (m_widerBits != 0) {
                    // The batch is dropped; a wider search expands it again.
                    for (Work& work : m_work)
                        work.deadlocks.clear();
                    m_expanded = next;
                    if (m_widerBits < 0)
                        throw std::bad_alloc(); // no wider layout: as full as if memory ran out
                    return;
                }
                Insert();
                Link(next, end);
                next = end;
            }
            m_expanded = next;
            m_peakMemory = std::max(m_peakMemory, MemoryBytes());
            if (m_limitReached) {
                result.stop = CKStateSpace::Stop::StateLimit;
                break;
            }
            if (m_peakMemory > m_maxMemory && next < m_store.Count()) {
                result.stop = CKStateSpace::Stop::MemoryLimit;
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (m_options.progress && now - lastReport > std::chrono::milliseconds(100)) {
                lastReport = now;
                m_options.progress(m_store.Count(), m_graph.EdgeCount());
            }
        }
        result.complete = result.stop == CKStateSpace::Stop::None;
        if (m_options.progress)
            m_options.progress(m_store.Count(), m_graph.EdgeCount());
    }

    // The width firing t in a marking where it does not fit needs; -1 past the widest.
    int WidthFor(int t, const uint64_t* words) const
    {
        const int bits = m_layout.BitsAfter(t, words);
        return bits > 0 ? bits : -1;
    }

    // Fires every enabled transition of one marking and stores its successors at once, in the
    // order the batches would number them. False, with nothing stored, when a successor does
    // not fit the layout.
    bool ExpandOne(uint32_t source)
    {
        m_successors.clear();
        m_fired.clear();
        const size_t words = Words();
        for (int t = 0; t < m_transitions; ++t) {
            const uint64_t* marking = m_store.At(source);
            if (!m_layout.Enabled(t, marking))
                continue;
            if (!m_layout.Fits(t, marking)) {
                m_widerBits = WidthFor(t, marking);
                if (m_widerBits < 0)
                    throw std::bad_alloc();
                return false;
            }
            uint64_t* next = m_successors.Grow(words);
            m_store.Copy(next, marking);
            m_layout.Fire(t, next);
            m_fired.push_back(t);
        }
        for (size_t i = 0; i < m_fired.size(); ++i) {
            const uint64_t* next = m_successors.data() + i * words;
            m_fires[size_t(m_fired[i])] = 1;
            bool added = false;
            const uint32_t number = m_store.FindOrAdd(next, m_store.Count() < m_maxStates, added);
            if (number == kNone) {
                // Past the state limit the marking is left out, with its edge.
                m_limitReached = true;
                continue;
            }
            m_graph.AddEdge(number);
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
        const size_t words = Words();
        for (size_t k = size_t(m_active); k < m_work.size(); ++k) {
            // Idle this batch: nothing of an earlier one may linger.
            Work& idle = m_work[k];
            idle.candidates.clear();
            idle.perShard.assign(kShards, 0);
            idle.pending.clear();
            idle.deadlocks.clear();
            idle.fires.assign(size_t(m_transitions), 0);
        }
        Parallel([&](int k) {
            Work& work = m_work[size_t(k)];
            work.words.clear();
            work.candidates.clear();
            work.byThread.resize(size_t(m_active));
            for (std::vector<uint32_t>& list : work.byThread)
                list.clear();
            work.perShard.assign(kShards, 0);
            work.fires.assign(size_t(m_transitions), 0);
            const uint32_t from = begin + uint32_t(uint64_t(count) * uint32_t(k) / uint32_t(m_active));
            const uint32_t to = begin + uint32_t(uint64_t(count) * uint32_t(k + 1) / uint32_t(m_active));
            try {
                for (uint32_t source = from; source < to; ++source) {
                    const uint64_t* marking = m_store.At(source);
                    bool any = false;
                    for (int t = 0; t < m_transitions; ++t) {
                        if (!m_layout.Enabled(t, marking))
                            continue;
                        any = true;
                        work.fires[size_t(t)] = 1;
                        if (!m_layout.Fits(t, marking)) {
                            work.widerBits = WidthFor(t, marking);
                            return;
                        }
                        uint64_t* target = work.words.Grow(words);
                        m_store.Copy(target, marking);
                        m_layout.Fire(t, target);
                        const size_t hash = m_store.HashOf(target);
                        const uint32_t shard = Store::ShardOf(hash);
                        ++work.perShard[shard];
                        work.byThread[shard % uint32_t(m_active)].push_back(uint32_t(work.candidates.size()));
                        work.candidates.push_back({hash, source, kNone});
                    }
                    if (!any)
                        work.deadlocks.push_back(source);
                }
            } catch (const std::bad_alloc&) {
                work.failed = true;
            }
        }, m_active);
        uint32_t offset = 0;
        for (Work& work : m_work) {
            if (work.failed)
                throw std::bad_alloc();
            if (work.widerBits < 0 || m_widerBits < 0)
                m_widerBits = -1;
            else
                m_widerBits = std::max(m_widerBits, work.widerBits);
            work.widerBits = 0;
            work.offset = offset;
            offset += uint32_t(work.candidates.size());
        }
        // A slot names a candidate by the number after the last stored marking plus its index.
        if (m_widerBits == 0 && m_store.Count() + uint64_t(offset) >= Store::kNumberLimit)
            throw std::bad_alloc();
    }

    // The marking a slot's number stands for during the inserting phase: a stored one, or a
    // candidate of this batch.
    const uint64_t* CellsOf(uint32_t number) const
    {
        if (number < m_store.Count())
            return m_store.At(number);
        const uint32_t index = number - uint32_t(m_store.Count());
        const Work& work = m_work[WorkOf(index)];
        return work.words.data() + size_t(index - work.offset) * Words();
    }
    Candidate& CandidateAt(uint32_t index)
    {
        Work& work = m_work[WorkOf(index)];
        return work.candidates[index - work.offset];
    }
    // The thread whose buffers hold the candidate of this batch-wide index.
    size_t WorkOf(uint32_t index) const
    {
        size_t w = 0;
        while (w + 1 < m_work.size() && index >= m_work[w + 1].offset)
            ++w;
        return w;
    }

    // Each thread looks up or adds the candidates that fall in its shards. Lookups mostly miss
    // the cache, so each runs in three steps some candidates apart: the slots of a candidate
    // kSlotsAhead on are fetched, then the marking a candidate kCellsAhead on may equal, and
    // only then is the candidate itself looked up. A marking new in this batch takes a slot
    // that names its candidate; Link numbers it and Number sets the slot.
    void Insert()
    {
        const uint32_t stored = uint32_t(m_store.Count());
        const size_t words = Words();
        auto cellsOf = [this](uint32_t number) { return CellsOf(number); };
        auto hashOf = [this](uint32_t number) { return m_store.HashOfNumber(number); };
        Parallel([&](int k) {
            Work& own = m_work[size_t(k)];
            own.pending.clear();
            try {
                // Room in this thread's shards for every candidate that falls there, so that no
                // table grows while it holds candidates' numbers.
                for (uint32_t s = uint32_t(k); s < kShards; s += uint32_t(m_active)) {
                    size_t more = 0;
                    for (const Work& work : m_work)
                        more += work.perShard[s];
                    m_store.ShardAt(s).Reserve(more, hashOf);
                }
                for (Work& work : m_work) {
                    if (work.candidates.empty())
                        continue;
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
                            m_store.ShardAt(Store::ShardOf(hash)).PrefetchCells(hash, cellsOf, words * 8);
                        }
                        Candidate& candidate = candidates[list[j]];
                        const uint64_t* cells = work.words.data() + size_t(list[j]) * words;
                        const uint32_t s = Store::ShardOf(candidate.hash);
                        auto& shard = m_store.ShardAt(s);
                        size_t where = 0;
                        const uint32_t found = shard.Find(
                            candidate.hash, cellsOf, [&](const uint64_t* at) { return m_store.Same(at, cells); },
                            where);
                        if (found != kNone) {
                            candidate.number = found < stored ? found : kFirst | (found - stored);
                            continue;
                        }
                        const uint32_t index = work.offset + list[j];
                        shard.Add(candidate.hash, stored + index, where);
                        own.pending.push_back({where, s, index});
                        candidate.number = kFirst | index;
                    }
                }
            } catch (const std::bad_alloc&) {
                own.failed = true;
            }
        }, m_active);
        for (Work& work : m_work)
            if (work.failed)
                throw std::bad_alloc();
    }

    // Numbers the new markings in the order of their first discovery and stores them, appends
    // the edges of the expanded markings, then sets the slots of the new markings to their
    // numbers. If memory runs out here the batch is taken back whole: its markings and edges
    // are forgotten and its slots emptied of them.
    void Link(uint32_t begin, uint32_t end)
    {
        const uint64_t states = m_store.Count();
        const uint64_t edges = m_graph.EdgeCount();
        try {
            WidenGraph();
            std::vector<uint32_t> degree(size_t(end - begin), 0);
            for (Work& work : m_work) {
                for (size_t i = 0; i < work.candidates.size(); ++i) {
                    Candidate& candidate = work.candidates[i];
                    if (candidate.number & kFirst) {
                        const uint32_t first = candidate.number & ~kFirst;
                        if (first == work.offset + i) {
                            // New in this batch: numbered unless past the state limit.
                            if (m_store.Count() >= m_maxStates) {
                                m_limitReached = true;
                                candidate.number = kNone;
                            } else {
                                m_store.Copy(m_store.Append(), work.words.data() + i * Words());
                                candidate.number = uint32_t(m_store.Count() - 1);
                            }
                        } else {
                            // Brought first by an earlier candidate of this batch, numbered already.
                            candidate.number = CandidateAt(first).number;
                        }
                    }
                    if (candidate.number == kNone)
                        continue;
                    m_graph.AddEdge(candidate.number);
                    ++degree[candidate.source - begin];
                }
            }
            uint64_t rowEnd = edges;
            for (uint32_t i = 0; i < end - begin; ++i) {
                rowEnd += degree[i];
                m_graph.EndRow(rowEnd);
            }
        } catch (const std::bad_alloc&) {
            // The batch stays unexpanded, so that the graph holds no state without the edge
            // that found it; its markings leave the tables.
            m_store.Truncate(states);
            m_graph.Truncate(begin, edges);
            for (Work& work : m_work)
                for (Candidate& candidate : work.candidates)
                    candidate.number = kNone;
            Number();
            throw;
        }
        for (Work& work : m_work) {
            for (uint32_t deadlock : work.deadlocks)
                m_deadlocks.push_back(deadlock);
            work.deadlocks.clear();
            for (int t = 0; t < m_transitions; ++t)
                if (work.fires[size_t(t)])
                    m_fires[size_t(t)] = true;
        }
        Number();
    }

    // Makes the graph's targets wide enough for the markings this batch will number, on all the
    // batch's threads at once, rather than one edge at a time as they are added.
    void WidenGraph()
    {
        uint64_t created = 0;
        for (const Work& work : m_work)
            for (size_t i = 0; i < work.candidates.size(); ++i)
                created += work.candidates[i].number == (kFirst | uint32_t(work.offset + i));
        created = std::min(created, m_maxStates - std::min(m_maxStates, m_store.Count()));
        if (created == 0)
            return;
        m_graph.WidenFor(uint32_t(m_store.Count() + created - 1), [&](size_t chunks, const auto& widen) {
            Parallel(
                [&](int k) {
                    for (size_t c = size_t(k); c < chunks; c += size_t(m_active))
                        widen(c);
                },
                m_active);
        });
    }

    // Each thread sets the slots it filled with candidates to the markings' numbers, and empties
    // those of markings left out. A slot left out was filled after every kept one of its shard
    // (markings are numbered in the order the shard's thread met them), so no kept marking's
    // run of slots passes over it.
    void Number()
    {
        Parallel([&](int k) {
            const std::vector<PendingSlot>& pending = m_work[size_t(k)].pending;
            for (size_t i = 0; i < pending.size(); ++i) {
                if (i + kCellsAhead < pending.size()) {
                    const PendingSlot& ahead = pending[i + kCellsAhead];
                    __builtin_prefetch(&m_store.ShardAt(ahead.shard).slots[ahead.where]);
                }
                const Candidate& candidate = CandidateAt(pending[i].candidate);
                auto& shard = m_store.ShardAt(pending[i].shard);
                if (candidate.number == kNone)
                    shard.Remove(pending[i].where);
                else
                    shard.Set(candidate.hash, candidate.number, pending[i].where);
            }
        }, m_active);
    }

    // The transitions along a path of states: between two states, the first transition whose
    // firing leads from one marking to the other.
    std::vector<int> TraceAlong(const std::vector<uint32_t>& path) const
    {
        std::vector<int> trace;
        std::vector<uint64_t> fired(Words());
        for (size_t i = 1; i < path.size(); ++i) {
            const uint64_t* from = m_store.At(path[i - 1]);
            const uint64_t* to = m_store.At(path[i]);
            for (int t = 0; t < m_transitions; ++t) {
                if (!m_layout.Enabled(t, from))
                    continue;
                m_store.Copy(fired.data(), from);
                m_layout.Fire(t, fired.data());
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
        for (uint64_t state = m_expanded; state < m_store.Count(); ++state) {
            const uint64_t* marking = m_store.At(state);
            bool any = false;
            for (int t = 0; t < m_transitions && !any; ++t)
                any = m_layout.Enabled(t, marking);
            if (!any)
                m_deadlocks.push_back(uint32_t(state));
        }
        std::sort(m_deadlocks.begin(), m_deadlocks.end());
        // A marking expanded when memory ran out may have been counted twice.
        m_deadlocks.erase(std::unique(m_deadlocks.begin(), m_deadlocks.end()), m_deadlocks.end());
        result.deadlockCount = m_deadlocks.size();
        // The hash tables and the batches' buffers have done their work; the graph analysis
        // below needs their room more.
        m_store.Release();
        for (Work& work : m_work)
            work = Work();
        m_successors = WordBuffer();
        m_graph.SetStateCount(uint32_t(m_store.Count()));
        if (m_graph.EdgeCount() >= kParallelEdges)
            StartWorkers();
        CKGraphAnalysis analysis(m_graph, *m_pool, m_options.cancel);

        std::vector<uint32_t> shown(
            m_deadlocks.begin(),
            m_deadlocks.begin() + std::ptrdiff_t(std::min<size_t>(
                                      m_deadlocks.size(), size_t(std::max(0, m_options.maxDeadlocks)))));
        if (!shown.empty()) {
            const std::vector<std::vector<uint32_t>> paths = analysis.ShortestPaths(shown);
            for (size_t i = 0; i < shown.size(); ++i)
                result.deadlocks.push_back({m_layout.Unpack(m_store.At(shown[i])), TraceAlong(paths[i])});
        }

        TokenMaxima(result);

        if (result.complete) {
            const auto start = std::chrono::steady_clock::now();
            CKGraphAnalysis::Liveness liveness;
            std::vector<bool> fires(m_fires.begin(), m_fires.end());
            auto enabled = [this](uint32_t state, int t) { return m_layout.Enabled(t, m_store.At(state)); };
            analysis.Components(m_transitions, fires, enabled, liveness);
            result.live = liveness.live;
            result.reversible = liveness.reversible;
            result.liveTransitions = std::move(liveness.liveTransitions);
            result.componentSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        m_peakMemory = std::max(m_peakMemory, MemoryBytes() + analysis.ExtraBytes());
    }

    // Token maxima over every stored marking, a slice of the markings per thread.
    void TokenMaxima(CKStateSpace::Result& result)
    {
        const uint64_t count = m_store.Count();
        const int threads = m_pool->Threads();
        std::vector<std::vector<int64_t>> placeMax(
            size_t(threads), std::vector<int64_t>(size_t(m_places), std::numeric_limits<int64_t>::min()));
        std::vector<int64_t> sumMax(size_t(threads), std::numeric_limits<int64_t>::min());
        Parallel([&](int k) {
            const uint64_t from = count * uint64_t(k) / uint64_t(threads);
            const uint64_t to = count * uint64_t(k + 1) / uint64_t(threads);
            std::vector<int64_t>& most = placeMax[size_t(k)];
            for (uint64_t state = from; state < to; ++state) {
                const uint64_t* words = m_store.At(state);
                int64_t sum = 0;
                for (int p = 0; p < m_places; ++p) {
                    const int64_t value = m_layout.Value(words, p);
                    sum += value;
                    most[size_t(p)] = std::max(most[size_t(p)], value);
                }
                sumMax[size_t(k)] = std::max(sumMax[size_t(k)], sum);
            }
        });
        result.maxTokensInPlace = placeMax[0];
        result.maxTokensPerMarking = sumMax[0];
        for (int k = 1; k < threads; ++k) {
            for (int p = 0; p < m_places; ++p)
                result.maxTokensInPlace[size_t(p)] =
                    std::max(result.maxTokensInPlace[size_t(p)], placeMax[size_t(k)][size_t(p)]);
            result.maxTokensPerMarking = std::max(result.maxTokensPerMarking, sumMax[size_t(k)]);
        }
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
    CKMarkingLayout m_layout;
    const int m_places;
    const int m_transitions;
    int m_threads = 1;
    int m_active = 1; // the threads the current batch runs on
    Store m_store;
    uint64_t m_maxStates = 0;
    uint64_t m_maxMemory = 0;
    uint64_t m_peakMemory = 0;
    std::unique_ptr<CKWorkerPool> m_pool;
    WordBuffer m_successors;  // the successors of the marking ExpandOne expands
    std::vector<int> m_fired; // and the transitions that gave them
    int m_widerBits = 0;      // see NeedsWider; -1 when no layout is wide enough
    double m_searchSeconds = 0;
    std::vector<Work> m_work;
    bool m_limitReached = false; // a marking was left out for the state limit
    // The edges of the expanded states. An edge's transition is not stored: inside a terminal
    // component every transition enabled in a marking fires to a marking of the same component,
    // so the transitions that fire there are read from the markings themselves, and a deadlock's
    // sequence is read from the markings along its path.
    CKReachabilityGraph m_graph;
    std::vector<uint32_t> m_deadlocks;
    std::vector<uint8_t> m_fires = std::vector<uint8_t>(size_t(m_transitions), 0);
    uint32_t m_expanded = 0;
};
