// The breadth-first search over markings and the analysis of its graph.
#include "analysis/CKStateSpace.h"

#include "analysis/CKWorkerPool.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kShardBits = 6;
constexpr uint32_t kShards = 1u << kShardBits;
constexpr uint32_t kBlockBits = 12; // markings per arena block: 4096
constexpr uint32_t kSmallBlocks = 7; // blocks of 64 up to 2048 markings before the first whole one
// Markings expanded between two inserting phases: few enough that the successors they produce
// are still in the cache when they are inserted.
constexpr uint32_t kBatch = 4096;
// Frontiers narrower than this are expanded on the searching thread alone, one marking at a time.
constexpr uint32_t kNarrow = 256;
constexpr size_t kSlotsAhead = 40; // candidates between fetching the slots and the lookup
constexpr size_t kCellsAhead = 20; // candidates between fetching the marking and the lookup
constexpr size_t kFirstSlots = 256; // slots of a shard's table at the start
constexpr int kSweeps = 6;         // forward sweeps before the edges are reversed
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Dense state numbers and shard-local numbers are 32-bit; a shard's local number leaves room
// for the shard in the low bits of a location.
constexpr uint64_t kStateCeiling = (uint64_t(1) << 31);
// Byte markings up to this many 8-byte words get a search of their own with the word count
// fixed, so that hashing, comparing and copying a marking unroll to a few register moves.
constexpr int kFixedWords = 8;

// Half of the machine's memory, and under a limit on the address space half of the room the
// process has left below it: the graph analysis after the search needs room of its own.
uint64_t DefaultMemory()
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

template <class T>
uint64_t Bytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

// A growing array kept in fixed chunks of 2 MB: growing never copies what is stored, at most one
// chunk stands unused, where a doubling vector may hold twice what it needs, and each chunk may
// be one large page. The first chunk starts small and doubles until it is whole, so that a small
// search takes little room.
template <class T>
class Chunked {
public:
    static constexpr uint32_t kBits = 21 - (sizeof(T) == 8 ? 3 : sizeof(T) == 4 ? 2 : sizeof(T) == 2 ? 1 : 0);
    static constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    static constexpr uint64_t kChunk = uint64_t(1) << kBits;

    void push_back(T value)
    {
        if (m_size == m_capacity)
            Reserve();
        m_chunks[size_t(m_size >> kBits)][m_size & kMask] = value;
        ++m_size;
    }
    T& operator[](uint64_t i) { return m_chunks[size_t(i >> kBits)][i & kMask]; }
    const T& operator[](uint64_t i) const { return m_chunks[size_t(i >> kBits)][i & kMask]; }
    T back() const { return (*this)[m_size - 1]; }
    uint64_t size() const { return m_size; }
    uint64_t MemoryBytes() const { return m_capacity * sizeof(T) + Bytes(m_chunks); }
    void clear()
    {
        for (T* chunk : m_chunks)
            std::free(chunk);
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
        m_capacity = 0;
    }
    void swap(Chunked& other)
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    Chunked() = default;
    Chunked(const Chunked&) = delete;
    Chunked& operator=(const Chunked&) = delete;
    ~Chunked() { clear(); }

private:
    void Reserve()
    {
        constexpr size_t kBytes = sizeof(T) << kBits;
        if (m_capacity < kChunk) {
            const uint64_t capacity = std::min<uint64_t>(kChunk, std::max<uint64_t>(1024, m_capacity * 2));
            void* p = capacity == kChunk ? std::aligned_alloc(kBytes, kBytes) : std::malloc(capacity * sizeof(T));
            if (!p)
                throw std::bad_alloc();
            if (capacity == kChunk)
                madvise(p, kBytes, MADV_HUGEPAGE);
            if (m_chunks.empty()) {
                try {
                    m_chunks.push_back(nullptr);
                } catch (...) {
                    std::free(p);
                    throw;
                }
            } else {
                std::memcpy(p, m_chunks[0], m_size * sizeof(T));
                std::free(m_chunks[0]);
            }
            m_chunks[0] = static_cast<T*>(p);
            m_capacity = capacity;
            return;
        }
        m_chunks.reserve(m_chunks.size() + 1);
        void* p = std::aligned_alloc(kBytes, kBytes);
        if (!p)
            throw std::bad_alloc();
        madvise(p, kBytes, MADV_HUGEPAGE);
        m_chunks.push_back(static_cast<T*>(p));
        m_capacity += kChunk;
    }
    std::vector<T*> m_chunks;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0;
};

// Hands out blocks carved from 2 MB pages that are kept until the search ends. Stored markings
// are read at random, and in large pages the processor finds their addresses without walking
// the page tables. One thread takes from an arena at a time.
class alignas(64) Arena {
public:
    static constexpr size_t kPage = size_t(2) << 20;

    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena()
    {
        for (void* page : m_pages)
            std::free(page);
    }
    void* Take(size_t bytes)
    {
        bytes = (bytes + 63) & ~size_t(63);
        if (bytes > m_left) {
            const size_t size = (bytes + kPage - 1) / kPage * kPage;
            m_pages.reserve(m_pages.size() + 1);
            void* page = std::aligned_alloc(kPage, size);
            if (!page)
                throw std::bad_alloc();
            madvise(page, size, MADV_HUGEPAGE);
            m_pages.push_back(page);
            m_next = static_cast<char*>(page);
            m_left = size;
            m_bytes += size;
        }
        void* at = m_next;
        m_next += bytes;
        m_left -= bytes;
        return at;
    }
    uint64_t MemoryBytes() const { return m_bytes; }

private:
    std::vector<void*> m_pages;
    char* m_next = nullptr;
    size_t m_left = 0;
    uint64_t m_bytes = 0;
};

// A buffer of cells that grows without filling its new room first.
template <class Cell>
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

inline uint64_t Load(const void* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline void Store(void* p, uint64_t word)
{
    std::memcpy(p, &word, sizeof word);
}

// The 64 x 64 -> 128-bit multiply folded to 64 bits: one multiply mixes two words thoroughly.
inline uint64_t Mix(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// Markings are stored in whole 8-byte words (the padding is zero), so hashing, comparing and
// copying one works a word at a time; kWords fixes the count at compile time, 0 reads it from
// the explorer.
template <class Cell, int kWords>
class Explorer {
public:
    Explorer(const CKAnalysisNet& net, const CKStateSpace::Options& options)
        : m_net(net), m_options(options), m_places(net.PlaceCount()), m_transitions(net.TransitionCount()),
          m_words((size_t(m_places) * sizeof(Cell) + 7) / 8), m_stride(m_words * 8 / sizeof(Cell))
    {
        m_threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
        m_threads = std::min(m_threads, int(kShards));
        m_maxStates = std::clamp<uint64_t>(options.maxStates, 1, kStateCeiling);
        m_maxMemory = options.maxMemory ? options.maxMemory : DefaultMemory();
        m_work.resize(size_t(m_threads));
        m_scratch.assign(Stride(), Cell(0));
        if constexpr (!std::is_same_v<Cell, int64_t>)
            m_checkWidth = net.UpperTokenBound() > int64_t(std::numeric_limits<Cell>::max());
        for (int k = 0; k < m_threads; ++k)
            m_arenas.push_back(std::make_unique<Arena>());
        for (uint32_t s = 0; s < kShards; ++s) {
            m_shards.push_back(std::make_unique<Shard>(this));
            m_shards.back()->arena = m_arenas[s % uint32_t(m_threads)].get();
        }
    }

    // Searches until the end or a limit, and answers; or stops early when a count outgrew the
    // cells (see NeedsWider), leaving the search to be taken over by a wider explorer.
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
        result.edges = m_edgeTarget.size();
        result.memoryBytes = m_peakMemory;
        return result;
    }

    // A count went past what the cells hold; the search stopped before storing it.
    bool NeedsWider() const { return m_needsWider; }

    // Takes over the search of a narrower explorer that stopped for a count its cells could not
    // hold: its markings are stored again at this width, in their numbering, and the graph, the
    // deadlocks and the place where the search stopped are moved over.
    template <class Narrow>
    void Adopt(Narrow& narrow)
    {
        const uint32_t n = uint32_t(narrow.m_location.size());
        for (uint32_t dense = 0; dense < n; ++dense) {
            const auto* from = narrow.CellsAt(narrow.m_location[dense]);
            for (int p = 0; p < m_places; ++p)
                m_scratch[size_t(p)] = Cell(from[p]);
            const size_t hash = HashOf(m_scratch.data());
            const uint32_t s = ShardOf(hash);
            Shard& shard = *m_shards[s];
            size_t where = 0;
            shard.Find(m_scratch.data(), hash, where);
            const uint32_t local = shard.Add(m_scratch.data(), hash, where);
            shard.denseOf.push_back(dense);
            m_location.push_back((local << kShardBits) | s);
        }
        m_parent.swap(narrow.m_parent);
        m_edgeBegin.swap(narrow.m_edgeBegin);
        m_edgeTarget.swap(narrow.m_edgeTarget);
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
    template <class, int>
    friend class Explorer;

private:
    // A shard's markings and the open-addressing table that finds them. A slot holds a
    // marking's local number and the top 32 bits of its hash; the slot's position comes from
    // those same bits, so growing the table never reads a marking again, and a lookup compares
    // markings only where the 32 bits agree. Unlike a general hash set, a lookup splits into
    // steps that can be started ahead of time: fetching the slots, then the one marking they
    // point to, while earlier lookups are still being answered.
    // Aligned to cache lines, as each shard's counts change under its own thread only.
    struct alignas(64) Shard {
        static constexpr uint64_t kEmpty = ~uint64_t(0);

        explicit Shard(const Explorer* explorer) : owner(explorer) { Allocate(kFirstSlots); }
        // A shard's first markings go into small blocks (64, 64, 128, ... 2048: 4096 in all),
        // the later ones into blocks of 4096, so that a small search takes little room in its
        // many shards.
        static uint32_t BlockOf(uint32_t local)
        {
            if (local >> kBlockBits)
                return kSmallBlocks - 1 + (local >> kBlockBits);
            return local < 64 ? 0 : uint32_t(std::bit_width(local)) - 6;
        }
        static uint32_t BlockStart(uint32_t block)
        {
            return block == 0 ? 0 : block < kSmallBlocks ? 32u << block : (block - kSmallBlocks + 1) << kBlockBits;
        }
        static uint32_t BlockSize(uint32_t block)
        {
            return block == 0 ? 64 : block < kSmallBlocks ? 32u << block : 1u << kBlockBits;
        }
        const Cell* Cells(uint32_t local) const
        {
            if (local >> kBlockBits)
                return blocks[kSmallBlocks - 1 + (local >> kBlockBits)] +
                       size_t(local & ((1u << kBlockBits) - 1)) * owner->Stride();
            const uint32_t block = BlockOf(local);
            return blocks[block] + size_t(local - BlockStart(block)) * owner->Stride();
        }
        Cell* Append()
        {
            const uint32_t block = BlockOf(count);
            if (block >= blocks.size())
                blocks.push_back(static_cast<Cell*>(
                    arena->Take(size_t(BlockSize(block)) * std::max<size_t>(owner->Stride(), 1) * sizeof(Cell))));
            return const_cast<Cell*>(Cells(count++));
        }
        static uint32_t Tag(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
        void PrefetchSlots(size_t hash) const { __builtin_prefetch(&slots[Tag(hash) & mask]); }
        // The marking the first slot with the same tag names, if the slots are at hand.
        void PrefetchCells(size_t hash) const
        {
            const uint32_t tag = Tag(hash);
            for (size_t i = tag & mask, tries = 0; tries < 4; i = (i + 1) & mask, ++tries) {
                const uint64_t slot = slots[i];
                if (slot == kEmpty)
                    return;
                if (uint32_t(slot >> 32) == tag) {
                    // A marking may straddle two cache lines.
                    const auto* bytes = reinterpret_cast<const char*>(Cells(uint32_t(slot)));
                    __builtin_prefetch(bytes);
                    __builtin_prefetch(bytes + owner->Words() * 8 - 1);
                    return;
                }
            }
        }
        // The local number of the marking, or kNone; where is the slot a new one would take.
        uint32_t Find(const Cell* cells, size_t hash, size_t& where) const
        {
            const uint32_t tag = Tag(hash);
            for (size_t i = tag & mask;; i = (i + 1) & mask) {
                const uint64_t slot = slots[i];
                if (slot == kEmpty) {
                    where = i;
                    return kNone;
                }
                if (uint32_t(slot >> 32) == tag && owner->Same(Cells(uint32_t(slot)), cells))
                    return uint32_t(slot);
            }
        }
        // Stores a marking not yet in the shard in the slot Find gave.
        uint32_t Add(const Cell* cells, size_t hash, size_t where)
        {
            const uint32_t local = count;
            owner->Copy(Append(), cells);
            slots[where] = (uint64_t(Tag(hash)) << 32) | local;
            // At most four slots in five in use keeps the runs of full slots short.
            if (++used * 5 > (mask + 1) * 4)
                Grow();
            return local;
        }
        void Grow()
        {
            std::unique_ptr<uint64_t[]> old = std::move(slots);
            const size_t size = mask + 1;
            Allocate(size * 2);
            for (size_t i = 0; i < size; ++i) {
                if (old[i] == kEmpty)
                    continue;
                size_t at = uint32_t(old[i] >> 32) & mask;
                while (slots[at] != kEmpty)
                    at = (at + 1) & mask;
                slots[at] = old[i];
            }
        }
        void Allocate(size_t size)
        {
            slots.reset(new uint64_t[size]);
            std::fill(slots.get(), slots.get() + size, kEmpty);
            mask = size - 1;
        }
        uint64_t MemoryBytes() const
        {
            return Bytes(blocks) + (slots ? (mask + 1) * 8 : 0) +
                   Bytes(denseOf);
        }
        // The table and the numbering are needed only while searching.
        void Release()
        {
            slots.reset();
            mask = 0;
            std::vector<uint32_t>().swap(denseOf);
        }
        const Explorer* owner;
        Arena* arena = nullptr;     // where the blocks come from: the arena of the shard's thread
        std::vector<Cell*> blocks; // markings 4096 at a time
        uint32_t count = 0;
        std::unique_ptr<uint64_t[]> slots;
        size_t mask = 0;
        size_t used = 0;
        std::vector<uint32_t> denseOf; // dense number of each local marking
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
        CellBuffer<Cell> cells;
        std::vector<Candidate> candidates;
        // Per inserting thread, the indexes of the candidates in its shards.
        std::vector<std::vector<uint32_t>> byThread;
        std::vector<uint32_t> deadlocks;
        std::vector<uint8_t> fires;
        bool failed = false;
        bool wider = false; // a successor did not fit the cells
    };

    size_t Words() const { return kWords > 0 ? size_t(kWords) : m_words; }
    size_t Stride() const { return kWords > 0 ? size_t(kWords) * 8 / sizeof(Cell) : m_stride; }

    size_t HashOf(const Cell* cells) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
        const size_t words = Words();
        uint64_t h = 0x243f6a8885a308d3ull ^ words;
        size_t i = 0;
        for (; i + 1 < words; i += 2)
            h = Mix(Load(bytes + 8 * i) ^ 0xa0761d6478bd642full, Load(bytes + 8 * i + 8) ^ h ^ 0xe7037ed1a0b428dbull);
        if (i < words)
            h = Mix(Load(bytes + 8 * i) ^ 0x8ebc6af09c88c6e3ull, h ^ 0x589965cc75374cc3ull);
        return Mix(h ^ 0x1d8e4e27c47d124full, 0xa0761d6478bd642full ^ words);
    }
    bool Same(const Cell* a, const Cell* b) const
    {
        const auto* x = reinterpret_cast<const unsigned char*>(a);
        const auto* y = reinterpret_cast<const unsigned char*>(b);
        uint64_t differ = 0;
        for (size_t i = 0; i < Words(); ++i)
            differ |= Load(x + 8 * i) ^ Load(y + 8 * i);
        return differ == 0;
    }
    void Copy(Cell* to, const Cell* from) const
    {
        auto* x = reinterpret_cast<unsigned char*>(to);
        const auto* y = reinterpret_cast<const unsigned char*>(from);
        for (size_t i = 0; i < Words(); ++i)
            Store(x + 8 * i, Load(y + 8 * i));
    }

    // The low bits choose the shard, the top 32 the slot within it.
    static uint32_t ShardOf(size_t hash) { return uint32_t(hash) & (kShards - 1); }
    const Cell* CellsAt(uint32_t location) const
    {
        return m_shards[location & (kShards - 1)]->Cells(location >> kShardBits);
    }

    // Runs body(k) for k in [0, threads) on the search's workers; the calling thread takes k = 0.
    template <class Body>
    void Parallel(Body&& body, int threads = 0)
    {
        m_pool->Run(std::forward<Body>(body), threads);
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = m_location.MemoryBytes() + m_parent.MemoryBytes() + m_edgeBegin.MemoryBytes() +
                         m_edgeTarget.MemoryBytes();
        for (const auto& shard : m_shards)
            bytes += shard->MemoryBytes();
        for (const auto& arena : m_arenas)
            bytes += arena->MemoryBytes();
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
            std::vector<Cell> initial(Stride(), Cell(0));
            for (int p = 0; p < m_places; ++p)
                initial[size_t(p)] = static_cast<Cell>(m_net.m_initial[size_t(p)]);
            const size_t hash = HashOf(initial.data());
            Shard& shard = *m_shards[ShardOf(hash)];
            size_t where = 0;
            shard.Find(initial.data(), hash, where);
            shard.Add(initial.data(), hash, where);
            shard.denseOf.push_back(0);
            m_location.push_back(ShardOf(hash));
            m_parent.push_back(kNone);
            m_edgeBegin.push_back(0);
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
                for (uint32_t done = 0; done < kBatch && next < m_location.size() && m_location.size() - next < kNarrow &&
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
                    // The batch is dropped; a wider explorer expands it again.
                    for (Work& work : m_work)
                        work.deadlocks.clear();
                    m_expanded = next;
                    return;
                }
                Insert();
                Link(next, end);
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
                m_options.progress(m_location.size(), m_edgeTarget.size());
            }
        }
        result.complete = result.stop == CKStateSpace::Stop::None;
        if (m_options.progress)
            m_options.progress(m_location.size(), m_edgeTarget.size());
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
        const Cell* marking = CellsAt(m_location[source]);
        m_successors.clear();
        m_fired.clear();
        for (int t = 0; t < m_transitions; ++t) {
            if (!m_net.Enabled(t, marking))
                continue;
            Cell* next = m_successors.Grow(Stride());
            Copy(next, marking);
            if (!FireInto(t, next))
                return false;
            m_fired.push_back(t);
        }
        for (size_t i = 0; i < m_fired.size(); ++i) {
            const Cell* next = m_successors.data() + i * Stride();
            m_fires[size_t(m_fired[i])] = 1;
            const size_t hash = HashOf(next);
            const uint32_t s = ShardOf(hash);
            Shard& shard = *m_shards[s];
            size_t where = 0;
            uint32_t local = shard.Find(next, hash, where);
            uint32_t dense = 0;
            if (local == kNone) {
                if (m_limitReached.load(std::memory_order_relaxed))
                    continue;
                local = shard.Add(next, hash, where);
                dense = uint32_t(m_location.size());
                shard.denseOf.push_back(dense);
                m_location.push_back((local << kShardBits) | s);
                m_parent.push_back(source);
                if (m_stored.fetch_add(1, std::memory_order_relaxed) + 1 >= m_maxStates)
                    m_limitReached.store(true, std::memory_order_relaxed);
            } else {
                dense = shard.denseOf[local];
            }
            m_edgeTarget.push_back(dense);
        }
        if (m_fired.empty())
            m_deadlocks.push_back(source);
        m_edgeBegin.push_back(m_edgeTarget.size());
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
                    const Cell* marking = CellsAt(m_location[source]);
                    bool any = false;
                    for (int t = 0; t < m_transitions; ++t) {
                        if (!m_net.Enabled(t, marking))
                            continue;
                        any = true;
                        work.fires[size_t(t)] = 1;
                        Cell* target = work.cells.Grow(Stride());
                        Copy(target, marking);
                        if (!FireInto(t, target)) {
                            work.wider = true;
                            return;
                        }
                        const size_t hash = HashOf(target);
                        work.byThread[ShardOf(hash) % uint32_t(m_threads)].push_back(uint32_t(work.candidates.size()));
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
                            m_shards[ShardOf(hash)]->PrefetchSlots(hash);
                        }
                        if (j + kCellsAhead < count) {
                            const size_t hash = candidates[list[j + kCellsAhead]].hash;
                            m_shards[ShardOf(hash)]->PrefetchCells(hash);
                        }
                        Candidate& candidate = candidates[list[j]];
                        const Cell* cells = work.cells.data() + size_t(list[j]) * Stride();
                        const uint32_t s = ShardOf(candidate.hash);
                        Shard& shard = *m_shards[s];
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
        for (Work& work : m_work) {
            for (const Candidate& candidate : work.candidates) {
                if (candidate.location == kNone)
                    continue;
                Shard& shard = *m_shards[candidate.location & (kShards - 1)];
                const uint32_t local = candidate.location >> kShardBits;
                if (candidate.created) {
                    if (shard.denseOf.size() <= local)
                        shard.denseOf.resize(size_t(local) + 1, kNone);
                    shard.denseOf[local] = uint32_t(m_location.size());
                    m_location.push_back(candidate.location);
                    m_parent.push_back(candidate.source);
                }
                m_edgeTarget.push_back(candidate.dense != kNone ? candidate.dense : shard.denseOf[local]);
                ++degree[candidate.source - begin];
            }
            for (uint32_t deadlock : work.deadlocks)
                m_deadlocks.push_back(deadlock);
            work.deadlocks.clear();
            for (int t = 0; t < m_transitions; ++t)
                if (work.fires[size_t(t)])
                    m_fires[size_t(t)] = true;
        }
        uint64_t edges = m_edgeBegin.back();
        for (uint32_t i = 0; i < end - begin; ++i) {
            edges += degree[i];
            m_edgeBegin.push_back(edges);
        }
    }

    std::vector<int64_t> MarkingOf(uint32_t dense) const
    {
        const Cell* cells = CellsAt(m_location[dense]);
        return std::vector<int64_t>(cells, cells + m_places);
    }

    std::vector<int> TraceTo(uint32_t dense) const
    {
        std::vector<int> trace;
        std::vector<Cell> fired(Stride());
        for (uint32_t state = dense; m_parent[state] != kNone; state = m_parent[state]) {
            const Cell* from = CellsAt(m_location[m_parent[state]]);
            const Cell* to = CellsAt(m_location[state]);
            for (int t = 0; t < m_transitions; ++t) {
                if (!m_net.Enabled(t, from))
                    continue;
                Copy(fired.data(), from);
                m_net.Fire(t, fired.data(), fired.data());
                if (Same(fired.data(), to)) {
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
        // A marking expanded when memory ran out may have been counted twice.
        m_deadlocks.erase(std::unique(m_deadlocks.begin(), m_deadlocks.end()), m_deadlocks.end());
        result.deadlockCount = m_deadlocks.size();
        for (size_t i = 0; i < m_deadlocks.size() && int(i) < m_options.maxDeadlocks; ++i)
            result.deadlocks.push_back({MarkingOf(m_deadlocks[i]), TraceTo(m_deadlocks[i])});
        // The hash tables and the search's own numbering have done their work; the graph analysis
        // below needs their room more.
        for (auto& shard : m_shards)
            shard->Release();
        m_parent.clear();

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

    bool Cancelled() const { return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed); }

    // Liveness and reversibility from the graph. From every marking some terminal component (one
    // no edge leaves) is reachable and from inside it nothing else is, so a transition is live
    // exactly when it fires inside every terminal component, and the net is reversible exactly
    // when the initial marking's component is the only terminal one.
    //
    // Two cheap cases settle most nets without finding the components one by one:
    // - A deadlock is a terminal component in which nothing fires: no transition is live, and
    //   the initial marking comes back only when it is the one marking there is.
    // - When every marking leads back to the initial one, all markings form a single terminal
    //   component, so the net is reversible and a transition is live exactly when it fires
    //   somewhere. Which markings lead back is found with both threads (see LeadsBack).
    // Otherwise the markings that cannot lead back hold every terminal component, and no edge
    // leads from them to one that can; Tarjan's algorithm runs on them alone.
    void Components(CKStateSpace::Result& result)
    {
        const uint32_t n = uint32_t(m_location.size());
        result.liveTransitions.assign(size_t(m_transitions), false);
        if (!m_deadlocks.empty()) {
            result.live = m_transitions == 0;
            result.reversible = n == 1;
            return;
        }
        std::vector<uint64_t> leadsBack;
        uint32_t reached = 0;
        if (!LeadsBack(leadsBack, reached)) {
            result.liveTransitions.clear();
            return;
        }
        if (reached == n) {
            bool live = true;
            for (int t = 0; t < m_transitions; ++t) {
                result.liveTransitions[size_t(t)] = m_fires[size_t(t)] != 0;
                live = live && result.liveTransitions[size_t(t)];
            }
            result.live = live;
            result.reversible = true;
            return;
        }
        if (!Tarjan(result, leadsBack))
            result.liveTransitions.clear();
    }

    static bool Marked(const std::vector<uint64_t>& marks, uint32_t v)
    {
        return (std::atomic_ref<const uint64_t>(marks[v >> 6]).load(std::memory_order_relaxed) >> (v & 63)) & 1;
    }

    // Marks in leadsBack (one bit per state) every state from which the initial marking can be
    // reached, and counts them; false when cancelled.
    //
    // First a few sweeps over the forward edges: a state is marked when one of its edges leads
    // to a marked state. Each sweep reads the edges in order and the marks fit in the cache, so
    // a sweep costs far less than reversing the edges; sweeping up and down the breadth-first
    // numbering alternately, one sweep follows a return path as far as its states keep rising
    // or falling, and a handful of sweeps settle most nets. Each thread sweeps its own slice
    // of whole mark words, so a thread only ever writes words no other thread writes.
    // When the sweeps have not settled, a backward breadth-first search over the reversed
    // edges finishes from the marks found.
    bool LeadsBack(std::vector<uint64_t>& leadsBack, uint32_t& reached)
    {
        const uint32_t n = uint32_t(m_location.size());
        const size_t words = (size_t(n) + 63) / 64;
        leadsBack.assign(words, 0);
        leadsBack[0] = 1;
        std::vector<uint32_t> found(size_t(m_threads), 0);
        reached = 1;
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            if (Cancelled())
                return false;
            const bool up = sweep % 2 == 0;
            Parallel([&](int k) {
                const size_t low = words * size_t(k) / size_t(m_threads);
                const size_t high = words * size_t(k + 1) / size_t(m_threads);
                uint32_t count = 0;
                for (size_t step = 0; step < high - low; ++step) {
                    const size_t word = up ? low + step : high - 1 - step;
                    std::atomic_ref<uint64_t> own(leadsBack[word]);
                    uint64_t bits = own.load(std::memory_order_relaxed);
                    const uint32_t first = uint32_t(word * 64);
                    const uint32_t last = std::min<uint32_t>(n, first + 64);
                    for (uint32_t i = 0; i < last - first; ++i) {
                        const uint32_t v = up ? first + i : last - 1 - i;
                        const uint64_t bit = uint64_t(1) << (v & 63);
                        if (bits & bit)
                            continue;
                        for (uint64_t e = m_edgeBegin[v], end = m_edgeBegin[v + 1]; e < end; ++e) {
                            if (Marked(leadsBack, m_edgeTarget[e])) {
                                bits |= bit;
                                own.store(bits, std::memory_order_relaxed);
                                ++count;
                                break;
                            }
                        }
                    }
                }
                found[size_t(k)] = count;
            });
            uint32_t added = 0;
            for (uint32_t count : found)
                added += count;
            reached += added;
            // Nothing new: every state that leads back is marked.
            if (added == 0 || reached == n)
                return true;
        }
        return Backward(leadsBack, reached);
    }

    // The backward breadth-first search from the marked states over the reversed edges.
    bool Backward(std::vector<uint64_t>& leadsBack, uint32_t& reached)
    {
        const uint32_t n = uint32_t(m_location.size());
        const uint64_t edges = m_edgeTarget.size();
        // Reversed edges in compressed rows: the sources of the edges into v are
        // from[into[v] .. into[v + 1]). The rows are counted (into[v + 1] counts v's edges),
        // summed, and filled from each row's end, which moves into[v + 1] to v's beginning.
        // Each thread reads every edge but writes only the rows of its own slice of targets, so
        // no two threads touch one counter and no write needs to be atomic.
        std::unique_ptr<uint64_t[]> into(new uint64_t[size_t(n) + 1]());
        std::unique_ptr<uint32_t[]> from(new uint32_t[std::max<uint64_t>(edges, 1)]);
        m_peakMemory = std::max(m_peakMemory, MemoryBytes() + (uint64_t(n) + 1) * 8 + edges * 4 + uint64_t(n) / 8);
        // Every thread reads all edges, so more than two would add reading, not speed.
        const int rows = std::min(m_threads, 2);
        Parallel([&](int k) {
            const uint32_t low = uint32_t(uint64_t(n) * uint32_t(k) / uint32_t(rows));
            const uint32_t high = uint32_t(uint64_t(n) * uint32_t(k + 1) / uint32_t(rows));
            for (uint64_t e = 0; e < edges; ++e) {
                const uint32_t w = m_edgeTarget[e];
                if (w >= low && w < high)
                    ++into[size_t(w) + 1];
            }
        }, rows);
        if (Cancelled())
            return false;
        for (uint32_t v = 1; v <= n; ++v)
            into[v] += into[v - 1];
        Parallel([&](int k) {
            const uint32_t low = uint32_t(uint64_t(n) * uint32_t(k) / uint32_t(rows));
            const uint32_t high = uint32_t(uint64_t(n) * uint32_t(k + 1) / uint32_t(rows));
            for (uint32_t v = 0; v < n; ++v) {
                for (uint64_t e = m_edgeBegin[v], last = m_edgeBegin[v + 1]; e < last; ++e) {
                    const uint32_t w = m_edgeTarget[e];
                    if (w >= low && w < high)
                        from[--into[size_t(w) + 1]] = v;
                }
            }
        }, rows);
        for (uint32_t v = 0; v < n; ++v)
            into[v] = into[v + 1];
        into[n] = edges;
        if (Cancelled())
            return false;

        auto mark = [&leadsBack](uint32_t v) {
            std::atomic_ref<uint64_t> word(leadsBack[v >> 6]);
            const uint64_t bit = uint64_t(1) << (v & 63);
            if (word.load(std::memory_order_relaxed) & bit)
                return false;
            return (word.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
        };
        std::vector<uint32_t> frontier;
        for (uint32_t v = 0; v < n; ++v)
            if (Marked(leadsBack, v))
                frontier.push_back(v);
        std::vector<std::vector<uint32_t>> next(static_cast<size_t>(m_threads));
        while (!frontier.empty()) {
            if (Cancelled())
                return false;
            // Small levels are not worth a thread of their own.
            const int threads = frontier.size() < 4096 ? 1 : m_threads;
            Parallel([&](int k) {
                std::vector<uint32_t>& found = next[size_t(k)];
                found.clear();
                const size_t begin = frontier.size() * size_t(k) / size_t(threads);
                const size_t end = frontier.size() * size_t(k + 1) / size_t(threads);
                for (size_t i = begin; i < end; ++i) {
                    const uint32_t v = frontier[i];
                    for (uint64_t e = into[v], last = into[v + 1]; e < last; ++e)
                        if (mark(from[e]))
                            found.push_back(from[e]);
                }
            }, threads);
            frontier.clear();
            for (int k = 0; k < threads; ++k) {
                frontier.insert(frontier.end(), next[size_t(k)].begin(), next[size_t(k)].end());
                reached += uint32_t(next[size_t(k)].size());
            }
        }
        return true;
    }

    // Tarjan's algorithm without recursion over the states not in skip. An edge to a state
    // whose component is already finished is the only kind that leaves a component, so
    // terminality is known when a component is popped, without a second pass over the edges.
    // False when cancelled.
    bool Tarjan(CKStateSpace::Result& result, const std::vector<uint64_t>& skip)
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
        uint32_t counter = 0;
        uint32_t components = 0;
        uint64_t steps = 0;
        m_peakMemory = std::max(m_peakMemory, MemoryBytes() + uint64_t(n) * (sizeof(Visit) + 1) + Bytes(skip));

        for (uint32_t root = 0; root < n; ++root) {
            if (visit[root].index != 0 || (skip[root >> 6] >> (root & 63) & 1))
                continue;
            calls.push_back({root, m_edgeBegin[root]});
            visit[root].index = visit[root].low = ++counter;
            stack.push_back(root);
            while (!calls.empty()) {
                if ((++steps & 0xFFFFF) == 0 && Cancelled())
                    return false;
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
                if (visit[finished].low != visit[finished].index) {
                    // Not a component's root: it shares its parent's component.
                    Visit& parent = visit[calls.back().first];
                    parent.low = std::min(parent.low, visit[finished].low);
                    continue;
                }
                // The edge from the parent into this finished component leaves the parent's.
                if (!calls.empty())
                    leaves[calls.back().first] = 1;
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
                    terminalStates.insert(terminalStates.end(), stack.begin() + std::ptrdiff_t(bottom), stack.end());
                }
                for (size_t i = bottom; i < top; ++i)
                    visit[stack[i]].index = kDone | component;
                stack.resize(bottom);
            }
        }
        const size_t terminal = terminalStart.size();
        terminalStart.push_back(uint32_t(terminalStates.size()));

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
        bool live = true;
        for (int t = 0; t < m_transitions; ++t) {
            result.liveTransitions[size_t(t)] = liveIn[size_t(t)] == terminal;
            live = live && result.liveTransitions[size_t(t)];
        }
        result.live = live;
        // The initial marking leads back to itself, so it is never among the states searched
        // here, and some terminal component lies outside its own.
        result.reversible = false;
        return true;
    }

    const CKAnalysisNet& m_net;
    const CKStateSpace::Options& m_options;
    const int m_places;
    const int m_transitions;
    const size_t m_words;  // 8-byte words a stored marking takes
    const size_t m_stride; // cells a stored marking takes, padding included
    int m_threads = 1;
    uint64_t m_maxStates = 0;
    uint64_t m_maxMemory = 0;
    uint64_t m_peakMemory = 0;
    std::unique_ptr<CKWorkerPool> m_pool;
    std::vector<Cell> m_scratch;     // a marking being stored again by Adopt
    CellBuffer<Cell> m_successors;   // the successors of the marking ExpandOne expands
    std::vector<int> m_fired;        // and the transitions that gave them
    bool m_checkWidth = false;       // some count may outgrow the cells
    bool m_needsWider = false;
    double m_searchSeconds = 0;
    std::vector<std::unique_ptr<Arena>> m_arenas; // one per thread, for the shards it fills
    std::vector<std::unique_ptr<Shard>> m_shards;
    std::vector<Work> m_work;
    std::atomic<uint64_t> m_stored{0};
    std::atomic<bool> m_limitReached{false};
    // Per dense state number (breadth-first order): where its marking is, which state found it,
    // and where its edges begin. An edge's transition is not stored: inside a terminal component
    // every transition enabled in a marking fires to a marking of the same component, so the
    // transitions that fire there are read from the markings themselves.
    Chunked<uint32_t> m_location;
    Chunked<uint32_t> m_parent;
    Chunked<uint64_t> m_edgeBegin;
    Chunked<uint32_t> m_edgeTarget;
    std::vector<uint32_t> m_deadlocks;
    std::vector<uint8_t> m_fires = std::vector<uint8_t>(size_t(m_transitions), 0);
    uint32_t m_expanded = 0;
};

template <class Cell>
using WiderCell = std::conditional_t<sizeof(Cell) == 1, uint16_t, std::conditional_t<sizeof(Cell) == 2, uint32_t, int64_t>>;

// Runs the search, and when a count outgrows the cells hands it over to an explorer of the next
// width, freeing the narrower one's store before going on.
template <class Cell, int kWords>
CKStateSpace::Result Finish(std::unique_ptr<Explorer<Cell, kWords>> explorer)
{
    CKStateSpace::Result result = explorer->Run();
    if constexpr (!std::is_same_v<Cell, int64_t>) {
        if (explorer->NeedsWider()) {
            std::unique_ptr<Explorer<WiderCell<Cell>, 0>> wider;
            try {
                wider = std::make_unique<Explorer<WiderCell<Cell>, 0>>(explorer->Net(), explorer->Options());
                wider->Adopt(*explorer);
            } catch (const std::bad_alloc&) {
                // No room for the wider store: the narrower one's findings are the answer.
                wider.reset();
                result = explorer->Started();
                result.stop = CKStateSpace::Stop::MemoryLimit;
                return explorer->Conclude(result);
            }
            explorer.reset();
            return Finish(std::move(wider));
        }
    }
    return result;
}

template <class Cell>
CKStateSpace::Result Start(const CKAnalysisNet& net, const CKStateSpace::Options& options)
{
    return Finish(std::make_unique<Explorer<Cell, 0>>(net, options));
}

// Byte markings of up to kFixedWords words take the search with their word count fixed.
template <int kWords>
CKStateSpace::Result StartBytes(const CKAnalysisNet& net, const CKStateSpace::Options& options, int words)
{
    if constexpr (kWords > kFixedWords) {
        return Start<uint8_t>(net, options);
    } else {
        if (words == kWords)
            return Finish(std::make_unique<Explorer<uint8_t, kWords>>(net, options));
        return StartBytes<kWords + 1>(net, options, words);
    }
}

} // namespace

// Markings start at the width the initial marking needs and grow when a count outgrows it, up
// to what the net's capacities allow; places that may go below zero take eight bytes throughout.
CKStateSpace::Result CKStateSpace::Explore(const CKAnalysisNet& net, const Options& options)
{
    if (net.LowerTokenBound() < 0)
        return Start<int64_t>(net, options);
    int64_t high = 0;
    for (int64_t tokens : net.m_initial)
        high = std::max(high, tokens);
    if (high <= std::numeric_limits<uint8_t>::max())
        return StartBytes<1>(net, options, (net.PlaceCount() + 7) / 8);
    if (high <= std::numeric_limits<uint16_t>::max())
        return Start<uint16_t>(net, options);
    if (high <= std::numeric_limits<uint32_t>::max())
        return Start<uint32_t>(net, options);
    return Start<int64_t>(net, options);
}
