// The breadth-first search over markings and the component analysis of its graph.
#include "analysis/CKStateSpace.h"

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kShardBits = 6;
constexpr uint32_t kShards = 1u << kShardBits;
constexpr uint32_t kBlockBits = 12; // markings per arena block: 4096
constexpr uint32_t kBatch = 16384;  // markings expanded between two inserting phases
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Dense state numbers and shard-local numbers are 32-bit; a shard's local number leaves room
// for the shard in the low bits of a location.
constexpr uint64_t kStateCeiling = (uint64_t(1) << 31);

uint64_t DefaultMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return uint64_t(2) << 30;
    return uint64_t(pages) * uint64_t(size) / 2;
}

template <class T>
uint64_t Bytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

template <class Cell>
class Explorer {
public:
    Explorer(const CKAnalysisNet& net, const CKStateSpace::Options& options)
        : m_net(net), m_options(options), m_places(net.PlaceCount()), m_transitions(net.TransitionCount()),
          m_bytes(size_t(m_places) * sizeof(Cell))
    {
        m_threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
        m_threads = std::min(m_threads, int(kShards));
        m_maxStates = std::clamp<uint64_t>(options.maxStates, 1, kStateCeiling);
        m_maxMemory = options.maxMemory ? options.maxMemory : DefaultMemory();
        m_work.resize(size_t(m_threads));
        for (uint32_t s = 0; s < kShards; ++s)
            m_shards.push_back(std::make_unique<Shard>(this));
    }

    CKStateSpace::Result Run()
    {
        CKStateSpace::Result result;
        result.bytesPerPlace = int(sizeof(Cell));
        result.fires.assign(size_t(m_transitions), false);
        try {
            const auto start = std::chrono::steady_clock::now();
            Search(result);
            result.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Summarise(result);
        } catch (const std::bad_alloc&) {
            // Memory ran out before the estimate caught it: keep what was found.
            result.complete = false;
            result.stop = CKStateSpace::Stop::MemoryLimit;
            result.live.reset();
            result.reversible.reset();
        }
        result.states = m_location.size();
        result.edges = m_edgeTarget.size();
        result.memoryBytes = m_peakMemory;
        return result;
    }

private:
    struct Probe {
        const Cell* cells;
        size_t hash;
    };
    struct Shard;
    struct Hash {
        using is_transparent = void;
        const Shard* shard;
        size_t operator()(uint32_t local) const { return shard->owner->HashOf(shard->Cells(local)); }
        size_t operator()(const Probe& probe) const { return probe.hash; }
    };
    struct Equal {
        using is_transparent = void;
        const Shard* shard;
        bool operator()(uint32_t a, uint32_t b) const { return a == b; }
        bool operator()(uint32_t a, const Probe& b) const
        {
            return std::memcmp(shard->Cells(a), b.cells, shard->owner->m_bytes) == 0;
        }
        bool operator()(const Probe& a, uint32_t b) const { return (*this)(b, a); }
    };
    struct Shard {
        explicit Shard(const Explorer* explorer) : owner(explorer), set(0, Hash{this}, Equal{this}) {}
        const Cell* Cells(uint32_t local) const
        {
            return blocks[local >> kBlockBits].get() + size_t(local & ((1u << kBlockBits) - 1)) * owner->m_places;
        }
        Cell* Append()
        {
            if ((count >> kBlockBits) >= blocks.size())
                blocks.emplace_back(new Cell[(size_t(1) << kBlockBits) * std::max(owner->m_places, 1)]);
            return const_cast<Cell*>(Cells(count++));
        }
        uint64_t MemoryBytes() const
        {
            return blocks.size() * (size_t(1) << kBlockBits) * owner->m_bytes + set.capacity() * (sizeof(uint32_t) + 1) +
                   Bytes(denseOf);
        }
        const Explorer* owner;
        std::vector<std::unique_ptr<Cell[]>> blocks;
        uint32_t count = 0;
        absl::flat_hash_set<uint32_t, Hash, Equal> set;
        std::vector<uint32_t> denseOf; // dense number of each local marking
    };
    // A successor found in the expanding phase; its marking is in the thread's cell buffer.
    struct Candidate {
        size_t hash;
        uint32_t source;
        uint32_t location; // filled by the inserting phase; kNone when the state limit dropped it
        bool created;
    };
    struct Work {
        std::vector<Cell> cells;
        std::vector<Candidate> candidates;
        std::vector<uint32_t> deadlocks;
        std::vector<uint8_t> fires;
        bool failed = false;
    };

    size_t HashOf(const Cell* cells) const
    {
        return absl::Hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(cells), m_bytes));
    }
    static uint32_t ShardOf(size_t hash) { return uint32_t(hash >> 40) & (kShards - 1); }
    const Cell* CellsAt(uint32_t location) const
    {
        return m_shards[location & (kShards - 1)]->Cells(location >> kShardBits);
    }

    // Runs body(k) for k in [0, m_threads) on as many threads; the calling thread takes k = 0.
    template <class Body>
    void Parallel(Body&& body)
    {
        if (m_threads == 1) {
            body(0);
            return;
        }
        std::vector<std::thread> threads;
        threads.reserve(size_t(m_threads - 1));
        for (int k = 1; k < m_threads; ++k)
            threads.emplace_back([&body, k] { body(k); });
        body(0);
        for (std::thread& thread : threads)
            thread.join();
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = Bytes(m_location) + Bytes(m_parent) + Bytes(m_edgeBegin) + Bytes(m_edgeTarget);
        for (const auto& shard : m_shards)
            bytes += shard->MemoryBytes();
        for (const Work& work : m_work)
            bytes += Bytes(work.cells) + Bytes(work.candidates) + Bytes(work.deadlocks);
        return bytes;
    }

    void Search(CKStateSpace::Result& result)
    {
        std::vector<Cell> initial(static_cast<size_t>(m_places));
        for (int p = 0; p < m_places; ++p)
            initial[size_t(p)] = static_cast<Cell>(m_net.m_initial[size_t(p)]);
        const size_t hash = HashOf(initial.data());
        Shard& shard = *m_shards[ShardOf(hash)];
        std::copy(initial.begin(), initial.end(), shard.Append());
        shard.set.insert(0u);
        shard.denseOf.push_back(0);
        m_location.push_back(ShardOf(hash));
        m_parent.push_back(kNone);
        m_edgeBegin.push_back(0);
        m_stored = 1;

        auto lastReport = std::chrono::steady_clock::now();
        uint32_t next = 0;
        while (next < m_location.size()) {
            if (m_options.cancel && m_options.cancel->load(std::memory_order_relaxed)) {
                result.stop = CKStateSpace::Stop::Cancelled;
                return;
            }
            const uint32_t end = uint32_t(std::min<size_t>(m_location.size(), size_t(next) + kBatch));
            Expand(next, end);
            Insert();
            Link(next, end);
            next = end;
            m_expanded = next;
            m_peakMemory = std::max(m_peakMemory, MemoryBytes());
            if (m_limitReached.load()) {
                result.stop = CKStateSpace::Stop::StateLimit;
                break;
            }
            if (m_peakMemory > m_maxMemory) {
                result.stop = CKStateSpace::Stop::MemoryLimit;
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (m_options.progress && now - lastReport > std::chrono::milliseconds(100)) {
                lastReport = now;
                m_options.progress(m_location.size(), m_edgeTarget.size());
            }
        }
        result.complete = result.stop == CKStateSpace::Stop::None;
        if (m_options.progress)
            m_options.progress(m_location.size(), m_edgeTarget.size());
    }

    // Fires every enabled transition of the markings [begin, end), each thread a slice.
    void Expand(uint32_t begin, uint32_t end)
    {
        const uint32_t count = end - begin;
        Parallel([&](int k) {
            Work& work = m_work[size_t(k)];
            work.cells.clear();
            work.candidates.clear();
            work.fires.assign(size_t(m_transitions), 0);
            const uint32_t from = begin + uint32_t(uint64_t(count) * uint32_t(k) / uint32_t(m_threads));
            const uint32_t to = begin + uint32_t(uint64_t(count) * uint32_t(k + 1) / uint32_t(m_threads));
            try {
                for (uint32_t source = from; source < to; ++source) {
                    const Cell* marking = CellsAt(m_location[source]);
                    bool any = false;
                    for (int t = 0; t < m_transitions; ++t) {
                        if (!m_net.Enabled(t, marking))
                            continue;
                        any = true;
                        work.fires[size_t(t)] = 1;
                        const size_t at = work.cells.size();
                        work.cells.resize(at + size_t(m_places));
                        Cell* target = work.cells.data() + at;
                        m_net.Fire(t, marking, target);
                        work.candidates.push_back({HashOf(target), source, kNone, false});
                    }
                    if (!any)
                        work.deadlocks.push_back(source);
                }
            } catch (const std::bad_alloc&) {
                work.failed = true;
            }
        });
        for (Work& work : m_work)
            if (work.failed)
                throw std::bad_alloc();
    }

    // Each thread looks up or adds the candidates that fall in its shards.
    void Insert()
    {
        Parallel([&](int k) {
            try {
                for (Work& work : m_work) {
                    for (size_t i = 0; i < work.candidates.size(); ++i) {
                        Candidate& candidate = work.candidates[i];
                        const uint32_t s = ShardOf(candidate.hash);
                        if (s % uint32_t(m_threads) != uint32_t(k))
                            continue;
                        Shard& shard = *m_shards[s];
                        const Cell* cells = work.cells.data() + i * size_t(m_places);
                        const Probe probe{cells, candidate.hash};
                        if (m_limitReached.load(std::memory_order_relaxed)) {
                            auto it = shard.set.find(probe);
                            if (it != shard.set.end())
                                candidate.location = (*it << kShardBits) | s;
                            continue;
                        }
                        auto it = shard.set.lazy_emplace(probe, [&](const auto& construct) {
                            const uint32_t local = shard.count;
                            std::memcpy(shard.Append(), cells, m_bytes);
                            construct(local);
                            candidate.created = true;
                            if (m_stored.fetch_add(1, std::memory_order_relaxed) + 1 >= m_maxStates)
                                m_limitReached.store(true, std::memory_order_relaxed);
                        });
                        candidate.location = (*it << kShardBits) | s;
                    }
                }
            } catch (const std::bad_alloc&) {
                m_work[size_t(k)].failed = true;
            }
        });
        for (Work& work : m_work)
            if (work.failed)
                throw std::bad_alloc();
    }

    // Numbers the new markings in the order of their first discovery, which keeps the numbering
    // breadth-first, and appends the edges of the expanded markings.
    void Link(uint32_t begin, uint32_t end)
    {
        std::vector<uint32_t> degree(size_t(end - begin), 0);
        for (Work& work : m_work) {
            for (const Candidate& candidate : work.candidates) {
                if (candidate.location == kNone)
                    continue;
                Shard& shard = *m_shards[candidate.location & (kShards - 1)];
                const uint32_t local = candidate.location >> kShardBits;
                if (candidate.created) {
                    shard.denseOf.resize(std::max<size_t>(shard.denseOf.size(), size_t(local) + 1), kNone);
                    shard.denseOf[local] = uint32_t(m_location.size());
                    m_location.push_back(candidate.location);
                    m_parent.push_back(candidate.source);
                }
                m_edgeTarget.push_back(shard.denseOf[local]);
                ++degree[candidate.source - begin];
            }
            for (uint32_t deadlock : work.deadlocks)
                m_deadlocks.push_back(deadlock);
            work.deadlocks.clear();
            for (int t = 0; t < m_transitions; ++t)
                if (work.fires[size_t(t)])
                    m_fires[size_t(t)] = true;
        }
        for (uint32_t i = 0; i < end - begin; ++i)
            m_edgeBegin.push_back(m_edgeBegin.back() + degree[i]);
    }

    std::vector<int64_t> MarkingOf(uint32_t dense) const
    {
        const Cell* cells = CellsAt(m_location[dense]);
        return std::vector<int64_t>(cells, cells + m_places);
    }

    std::vector<int> TraceTo(uint32_t dense) const
    {
        std::vector<int> trace;
        std::vector<Cell> fired(static_cast<size_t>(m_places));
        for (uint32_t state = dense; m_parent[state] != kNone; state = m_parent[state]) {
            const Cell* from = CellsAt(m_location[m_parent[state]]);
            const Cell* to = CellsAt(m_location[state]);
            for (int t = 0; t < m_transitions; ++t) {
                if (!m_net.Enabled(t, from))
                    continue;
                m_net.Fire(t, from, fired.data());
                if (std::memcmp(fired.data(), to, m_bytes) == 0) {
                    trace.push_back(t);
                    break;
                }
            }
        }
        std::reverse(trace.begin(), trace.end());
        return trace;
    }

    void Summarise(CKStateSpace::Result& result)
    {
        for (int t = 0; t < m_transitions; ++t)
            result.fires[size_t(t)] = m_fires.empty() ? false : bool(m_fires[size_t(t)]);

        // Markings found but never expanded may still be deadlocks.
        for (uint32_t state = m_expanded; state < m_location.size(); ++state) {
            const Cell* marking = CellsAt(m_location[state]);
            bool any = false;
            for (int t = 0; t < m_transitions && !any; ++t)
                any = m_net.Enabled(t, marking);
            if (!any)
                m_deadlocks.push_back(state);
        }
        std::sort(m_deadlocks.begin(), m_deadlocks.end());
        result.deadlockCount = m_deadlocks.size();
        for (size_t i = 0; i < m_deadlocks.size() && int(i) < m_options.maxDeadlocks; ++i)
            result.deadlocks.push_back({MarkingOf(m_deadlocks[i]), TraceTo(m_deadlocks[i])});

        // Token maxima over every stored marking, a slice of the shards per thread.
        std::vector<std::vector<int64_t>> placeMax(size_t(m_threads), std::vector<int64_t>(size_t(m_places),
                                                                                         std::numeric_limits<int64_t>::min()));
        std::vector<int64_t> sumMax(size_t(m_threads), std::numeric_limits<int64_t>::min());
        Parallel([&](int k) {
            for (uint32_t s = uint32_t(k); s < kShards; s += uint32_t(m_threads)) {
                const Shard& shard = *m_shards[s];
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
                result.maxTokensInPlace[size_t(p)] = std::max(result.maxTokensInPlace[size_t(p)], placeMax[size_t(k)][size_t(p)]);
            result.maxTokensPerMarking = std::max(result.maxTokensPerMarking, sumMax[size_t(k)]);
        }

        if (result.complete) {
            const auto start = std::chrono::steady_clock::now();
            Components(result);
            result.componentSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }

    // Tarjan's algorithm without recursion. From every marking some terminal component (one no
    // edge leaves) is reachable and from inside it nothing else is, so a transition is live
    // exactly when it fires inside every terminal component, and the net is reversible exactly
    // when the initial marking's component is the only terminal one. An edge to a state whose
    // component is already finished is the only kind that leaves a component, so terminality is
    // known when a component is popped, without a second pass over the edges.
    void Components(CKStateSpace::Result& result)
    {
        const uint32_t n = uint32_t(m_location.size());
        // Per state, its visiting index + 1 (0 = unvisited) until it is finished, then its
        // component's number with the top bit set; and its lowest reachable index. Kept side by
        // side, as the search reaches them together.
        constexpr uint32_t kDone = 0x80000000u;
        struct Visit {
            uint32_t index = 0;
            uint32_t low = 0;
        };
        std::vector<Visit> visit(n);
        std::vector<uint8_t> leaves(n, 0);
        std::vector<uint32_t> stack;
        std::vector<std::pair<uint32_t, uint64_t>> calls; // state and next edge
        std::vector<uint32_t> terminalStates;              // states of terminal components, by component
        std::vector<uint32_t> terminalStart;
        std::vector<uint32_t> terminalComponent;
        uint32_t counter = 0;
        uint32_t components = 0;
        uint64_t steps = 0;
        m_peakMemory = std::max(m_peakMemory, MemoryBytes() + uint64_t(n) * (sizeof(Visit) + 1));

        for (uint32_t root = 0; root < n; ++root) {
            if (visit[root].index != 0)
                continue;
            calls.push_back({root, m_edgeBegin[root]});
            visit[root].index = visit[root].low = ++counter;
            stack.push_back(root);
            while (!calls.empty()) {
                // A cancel leaves liveness and reversibility unknown.
                if ((++steps & 0xFFFFF) == 0 && m_options.cancel && m_options.cancel->load(std::memory_order_relaxed))
                    return;
                auto& [v, edge] = calls.back();
                if (edge < m_edgeBegin[v + 1]) {
                    const uint32_t w = m_edgeTarget[edge++];
                    Visit& target = visit[w];
                    if (target.index == 0) {
                        target.index = target.low = ++counter;
                        stack.push_back(w);
                        calls.push_back({w, m_edgeBegin[w]});
                    } else if (target.index & kDone) {
                        leaves[v] = 1;
                    } else {
                        visit[v].low = std::min(visit[v].low, target.index);
                    }
                    continue;
                }
                const uint32_t finished = v;
                calls.pop_back();
                if (!calls.empty()) {
                    Visit& parent = visit[calls.back().first];
                    parent.low = std::min(parent.low, visit[finished].low);
                }
                if (visit[finished].low != visit[finished].index)
                    continue;
                const uint32_t component = components++;
                const size_t top = stack.size();
                size_t bottom = top;
                bool leaving = false;
                do {
                    --bottom;
                    leaving = leaving || leaves[stack[bottom]];
                } while (stack[bottom] != finished);
                if (!leaving) {
                    terminalStart.push_back(uint32_t(terminalStates.size()));
                    terminalComponent.push_back(component);
                    terminalStates.insert(terminalStates.end(), stack.begin() + std::ptrdiff_t(bottom), stack.end());
                }
                for (size_t i = bottom; i < top; ++i)
                    visit[stack[i]].index = kDone | component;
                stack.resize(bottom);
            }
        }
        terminalStart.push_back(uint32_t(terminalStates.size()));

        const size_t terminal = terminalComponent.size();
        std::vector<uint64_t> liveIn(size_t(m_transitions), 0);
        std::vector<size_t> stamp(size_t(m_transitions), SIZE_MAX);
        for (size_t c = 0; c < terminal; ++c) {
            uint32_t seen = 0;
            for (uint32_t i = terminalStart[c]; i < terminalStart[c + 1] && seen < uint32_t(m_transitions); ++i) {
                const Cell* marking = CellsAt(m_location[terminalStates[i]]);
                for (int t = 0; t < m_transitions; ++t) {
                    if (stamp[size_t(t)] != c && m_net.Enabled(t, marking)) {
                        stamp[size_t(t)] = c;
                        ++liveIn[size_t(t)];
                        ++seen;
                    }
                }
            }
        }
        result.liveTransitions.assign(size_t(m_transitions), false);
        bool live = true;
        for (int t = 0; t < m_transitions; ++t) {
            result.liveTransitions[size_t(t)] = liveIn[size_t(t)] == terminal;
            live = live && result.liveTransitions[size_t(t)];
        }
        result.live = live;
        result.reversible = terminal == 1 && visit[0].index == (kDone | terminalComponent[0]);
    }

    const CKAnalysisNet& m_net;
    const CKStateSpace::Options& m_options;
    const int m_places;
    const int m_transitions;
    const size_t m_bytes;
    int m_threads = 1;
    uint64_t m_maxStates = 0;
    uint64_t m_maxMemory = 0;
    uint64_t m_peakMemory = 0;
    std::vector<std::unique_ptr<Shard>> m_shards;
    std::vector<Work> m_work;
    std::atomic<uint64_t> m_stored{0};
    std::atomic<bool> m_limitReached{false};
    // Per dense state number (breadth-first order): where its marking is, which state found it,
    // and where its edges begin. An edge's transition is not stored: inside a terminal component
    // every transition enabled in a marking fires to a marking of the same component, so the
    // transitions that fire there are read from the markings themselves.
    std::vector<uint32_t> m_location;
    std::vector<uint32_t> m_parent;
    std::vector<uint64_t> m_edgeBegin;
    std::vector<uint32_t> m_edgeTarget;
    std::vector<uint32_t> m_deadlocks;
    std::vector<uint8_t> m_fires = std::vector<uint8_t>(size_t(m_transitions), 0);
    uint32_t m_expanded = 0;
};

} // namespace

CKStateSpace::Result CKStateSpace::Explore(const CKAnalysisNet& net, const Options& options)
{
    const int64_t low = net.LowerTokenBound();
    const int64_t high = net.UpperTokenBound();
    if (low >= 0 && high <= std::numeric_limits<uint8_t>::max())
        return Explorer<uint8_t>(net, options).Run();
    if (low >= 0 && high <= std::numeric_limits<uint16_t>::max())
        return Explorer<uint16_t>(net, options).Run();
    if (low >= 0 && high <= std::numeric_limits<uint32_t>::max())
        return Explorer<uint32_t>(net, options).Run();
    return Explorer<int64_t>(net, options).Run();
}
