// The markings a search has found, each stored once, in the search's own (breadth-first) order:
// marking n is the n-th found, packed into a fixed number of 64-bit words (see
// CKMarkingLayout). kWords fixes that number at compile time, so that hashing, comparing and
// copying a marking unroll to a few register moves; 0 takes it from the constructor.
//
// The markings are found again through 64 open-addressing tables (shards), chosen by the hash, so
// that the threads of a search can look up and insert side by side, each in its own shards. A
// slot holds a marking's number; while a batch of successors is inserted, a marking new in that
// batch is not numbered yet, and its slot holds the number of the candidate that brought it
// (Pending) until the batch is numbered and the slot is set (Set).
#pragma once

#include "analysis/CKChunkedArray.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

template <int kWords> class CKMarkingStore {
public:
    static constexpr int kShardBits = 6;
    static constexpr uint32_t kShards = 1u << kShardBits;
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    // A slot keeps a number in its low bits and a few more bits of the hash above them.
    static constexpr int kNumberBits = 27;
    static constexpr uint32_t kNumberLimit = (1u << kNumberBits) - 1;

    // A shard's table. A slot takes four bytes: a number in the low 27 bits and the top 5 bits of
    // the marking's hash above them; the slot's position comes from the bits just above the low
    // 32 of the hash. A lookup compares markings only where the 5 bits agree (31 in 32 others are
    // passed over unread). Unlike a general hash set, a lookup splits into steps that can be
    // started ahead of time: fetching the slots, then the one marking they point to, while
    // earlier lookups are still being answered. Aligned to cache lines, as each shard's counts
    // change under its own thread only.
    struct alignas(64) Shard {
        static constexpr uint32_t kEmpty = ~uint32_t(0);
        static constexpr uint32_t kNumberMask = kNumberLimit;
        static constexpr size_t kFirstSlots = 64;

        Shard() { Allocate(kFirstSlots); }
        static uint32_t Tag(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
        static uint32_t Check(size_t hash) { return uint32_t(uint64_t(hash) >> (64 - (32 - kNumberBits))); }
        static uint32_t Entry(size_t hash, uint32_t number) { return (Check(hash) << kNumberBits) | number; }
        void PrefetchSlots(size_t hash) const { __builtin_prefetch(&slots[Tag(hash) & mask]); }
        // The marking the first slot with the same check bits names, if the slots are at hand.
        template <class CellsOf> void PrefetchCells(size_t hash, const CellsOf& cellsOf, size_t bytes) const
        {
            const uint32_t check = Check(hash);
            for (size_t i = Tag(hash) & mask, tries = 0; tries < 4; i = (i + 1) & mask, ++tries) {
                const uint32_t slot = slots[i];
                if (slot == kEmpty)
                    return;
                if ((slot >> kNumberBits) == check) {
                    // A marking may straddle two cache lines.
                    const auto* at = reinterpret_cast<const char*>(cellsOf(slot & kNumberMask));
                    __builtin_prefetch(at);
                    __builtin_prefetch(at + bytes - 1);
                    return;
                }
            }
        }
        // The number in the slot of the marking, or kNone; where is the slot a new one would
        // take. cellsOf(number) gives the marking a number stands for.
        template <class CellsOf, class SameAs>
        uint32_t Find(size_t hash, const CellsOf& cellsOf, const SameAs& same, size_t& where) const
        {
            const uint32_t check = Check(hash);
            for (size_t i = Tag(hash) & mask;; i = (i + 1) & mask) {
                const uint32_t slot = slots[i];
                if (slot == kEmpty) {
                    where = i;
                    return kNone;
                }
                if ((slot >> kNumberBits) == check && same(cellsOf(slot & kNumberMask)))
                    return slot & kNumberMask;
            }
        }
        // Fills the slot Find gave; Reserve has made room beforehand.
        void Add(size_t hash, uint32_t number, size_t where)
        {
            slots[where] = Entry(hash, number);
            ++used;
        }
        void Set(size_t hash, uint32_t number, size_t where) { slots[where] = Entry(hash, number); }
        // Empties a slot filled last: no later marking's run of slots may pass over it.
        void Remove(size_t where)
        {
            slots[where] = kEmpty;
            --used;
        }
        // Room for `more` markings with at most four slots in five in use, which keeps the runs
        // of full slots short. Growing hashes the stored markings again: every slot must hold a
        // numbered marking then. hashOf(number) gives a numbered marking's hash.
        template <class HashOf> void Reserve(size_t more, const HashOf& hashOf)
        {
            size_t size = mask + 1;
            while ((used + more) * 5 > size * 4)
                size *= 2;
            if (size == mask + 1)
                return;
            std::unique_ptr<uint32_t[]> old = std::move(slots);
            const size_t oldSize = mask + 1;
            try {
                Allocate(size);
            } catch (...) {
                slots = std::move(old);
                throw;
            }
            for (size_t i = 0; i < oldSize; ++i) {
                if (old[i] == kEmpty)
                    continue;
                const size_t hash = hashOf(old[i] & kNumberMask);
                size_t at = Tag(hash) & mask;
                while (slots[at] != kEmpty)
                    at = (at + 1) & mask;
                slots[at] = old[i];
            }
        }
        void Allocate(size_t size)
        {
            std::unique_ptr<uint32_t[]> fresh(new uint32_t[size]);
            std::fill(fresh.get(), fresh.get() + size, kEmpty);
            slots = std::move(fresh);
            mask = size - 1;
        }
        uint64_t MemoryBytes() const { return slots ? (mask + 1) * sizeof(uint32_t) : 0; }
        void Release()
        {
            slots.reset();
            mask = 0;
            used = 0;
        }

        std::unique_ptr<uint32_t[]> slots;
        size_t mask = 0;
        size_t used = 0;
    };

    explicit CKMarkingStore(int words)
        : m_words(size_t(std::max(words, 1))),
          m_chunkBits(std::max(10, 21 - int(std::bit_width(m_words * 8 - 1)))) // chunks of up to 2 MB
    {
        for (uint32_t s = 0; s < kShards; ++s)
            m_shards.push_back(std::make_unique<Shard>());
    }
    CKMarkingStore(const CKMarkingStore&) = delete;
    CKMarkingStore& operator=(const CKMarkingStore&) = delete;
    ~CKMarkingStore()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
    }

    size_t Words() const { return kWords > 0 ? size_t(kWords) : m_words; }
    uint64_t Count() const { return m_count; }
    const uint64_t* At(uint64_t number) const
    {
        return static_cast<const uint64_t*>(m_chunks[size_t(number >> m_chunkBits)]) +
               (number & ((uint64_t(1) << m_chunkBits) - 1)) * Words();
    }
    // Room for the next marking, numbered Count() - 1 once taken.
    uint64_t* Append()
    {
        if (m_count == m_capacity)
            Extend();
        ++m_count;
        return const_cast<uint64_t*>(At(m_count - 1));
    }
    // Forgets the markings from count on (their table slots must be gone as well).
    void Truncate(uint64_t count) { m_count = std::min(m_count, count); }

    size_t HashOf(const uint64_t* words) const
    {
        const size_t n = Words();
        uint64_t h = 0x243f6a8885a308d3ull ^ n;
        size_t i = 0;
        for (; i + 1 < n; i += 2)
            h = Mix(words[i] ^ 0xa0761d6478bd642full, words[i + 1] ^ h ^ 0xe7037ed1a0b428dbull);
        if (i < n)
            h = Mix(words[i] ^ 0x8ebc6af09c88c6e3ull, h ^ 0x589965cc75374cc3ull);
        return Mix(h ^ 0x1d8e4e27c47d124full, 0xa0761d6478bd642full ^ n);
    }
    bool Same(const uint64_t* a, const uint64_t* b) const
    {
        uint64_t differ = 0;
        for (size_t i = 0; i < Words(); ++i)
            differ |= a[i] ^ b[i];
        return differ == 0;
    }
    void Copy(uint64_t* to, const uint64_t* from) const
    {
        for (size_t i = 0; i < Words(); ++i)
            to[i] = from[i];
    }

    // The low bits choose the shard, the top 32 the slot within it.
    static uint32_t ShardOf(size_t hash) { return uint32_t(hash) & (kShards - 1); }
    Shard& ShardAt(uint32_t s) { return *m_shards[s]; }
    const Shard& ShardAt(uint32_t s) const { return *m_shards[s]; }
    // Hashes a numbered marking again, for a growing table.
    size_t HashOfNumber(uint32_t number) const { return HashOf(At(number)); }

    // Looks a marking up among the numbered ones; its number, or kNone.
    uint32_t Find(const uint64_t* words) const
    {
        const size_t hash = HashOf(words);
        size_t where = 0;
        return FindIn(ShardAt(ShardOf(hash)), words, hash, where);
    }
    // The number of the marking, stored as the next number when it is new (added then tells so),
    // unless `room` is false: then a new marking is not stored and kNone is answered.
    uint32_t FindOrAdd(const uint64_t* words, bool room, bool& added)
    {
        const size_t hash = HashOf(words);
        Shard& shard = ShardAt(ShardOf(hash));
        added = false;
        if (room)
            shard.Reserve(1, [this](uint32_t number) { return HashOfNumber(number); });
        size_t where = 0;
        const uint32_t found = FindIn(shard, words, hash, where);
        if (found != kNone || !room)
            return found;
        if (m_count >= kNumberLimit)
            throw std::bad_alloc();
        Copy(Append(), words);
        const uint32_t number = uint32_t(m_count - 1);
        shard.Add(hash, number, where);
        added = true;
        return number;
    }
    // Stores a marking not stored yet as the next number; answers that number.
    uint32_t AddNew(const uint64_t* words)
    {
        bool added = false;
        return FindOrAdd(words, true, added);
    }
    // The markings' words, to be rewritten in place by a new layout; Rebuild must follow.
    uint64_t* Mutable(uint64_t number) { return const_cast<uint64_t*>(At(number)); }
    // Fills the tables anew from the stored markings, each sized for its share at once.
    void Rebuild()
    {
        std::vector<size_t> share(kShards, 0);
        for (uint64_t number = 0; number < m_count; ++number)
            ++share[ShardOf(HashOf(At(number)))];
        for (uint32_t s = 0; s < kShards; ++s) {
            Shard& shard = *m_shards[s];
            shard.Release();
            shard.Allocate(Shard::kFirstSlots);
            shard.Reserve(share[s], [](uint32_t) { return size_t(0); }); // empty: nothing to hash again
        }
        for (uint64_t number = 0; number < m_count; ++number) {
            const size_t hash = HashOf(At(number));
            Shard& shard = *m_shards[ShardOf(hash)];
            size_t where = Shard::Tag(hash) & shard.mask;
            while (shard.slots[where] != Shard::kEmpty)
                where = (where + 1) & shard.mask;
            shard.Add(hash, uint32_t(number), where);
        }
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = m_capacity * Words() * sizeof(uint64_t) + m_chunks.capacity() * sizeof(void*);
        for (const auto& shard : m_shards)
            bytes += shard->MemoryBytes();
        return bytes;
    }

    // The tables are needed only while searching; the markings stay.
    void Release()
    {
        for (auto& shard : m_shards)
            shard->Release();
    }

private:
    uint32_t FindIn(const Shard& shard, const uint64_t* words, size_t hash, size_t& where) const
    {
        return shard.Find(
            hash, [this](uint32_t number) { return At(number); },
            [&](const uint64_t* stored) { return Same(stored, words); }, where);
    }
    // The first chunk starts small and doubles until whole, so that a small search takes little
    // room; after it, whole chunks, never copied.
    void Extend()
    {
        const uint64_t chunk = uint64_t(1) << m_chunkBits;
        const size_t record = Words() * sizeof(uint64_t);
        if (m_capacity < chunk) {
            const uint64_t capacity = std::min<uint64_t>(chunk, std::max<uint64_t>(256, m_capacity * 2));
            CKChunks::GrowFirst(m_chunks, size_t(m_count), size_t(capacity), record);
            m_capacity = capacity;
            return;
        }
        CKChunks::AddWhole(m_chunks, size_t(chunk) * record);
        m_capacity += chunk;
    }
    // The 64 x 64 -> 128-bit multiply folded to 64 bits: one multiply mixes two words thoroughly.
    static uint64_t Mix(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return uint64_t(product) ^ uint64_t(product >> 64);
    }

    const size_t m_words;
    const int m_chunkBits; // markings a chunk holds, as a power of two
    std::vector<void*> m_chunks;
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
    std::vector<std::unique_ptr<Shard>> m_shards;
};
