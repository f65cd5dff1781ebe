// The markings a search has found, each stored once. A marking takes one, two, four or eight
// bytes a place (the Cell type), padded to whole 8-byte words, so that hashing, comparing and
// copying one works a word at a time; kWords fixes the word count at compile time, 0 takes it
// from the place count. The markings are spread over 64 shards by their hash, each shard an
// open-addressing table of its own filled by one thread at a time, so that the threads of a
// search can insert side by side.
//
// A stored marking is named by its location: its number within its shard, shifted, with the
// shard in the low bits. Each shard also keeps the dense number (the search's own numbering) of
// each of its markings while the search runs.
#pragma once

#include "analysis/CKRisingNumbers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

template <class Cell, int kWords> class CKMarkingStore {
public:
    static constexpr int kShardBits = 6;
    static constexpr uint32_t kShards = 1u << kShardBits;
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t kBlockBits = 12;  // markings per arena block: 4096
    static constexpr uint32_t kSmallBlocks = 7; // blocks of 64 up to 2048 markings before the first whole one
    static constexpr size_t kFirstSlots = 256;  // slots of a shard's table at the start

    // Hands out blocks carved from pages that are kept until the search ends: 64 kB at first,
    // doubling up to 2 MB, so that a small search takes little room. The pages are left to the
    // system's ordinary page size: each shard's last block is mostly unused, and in a large page
    // the unused part would take memory as well (up to a block per shard). One thread takes from
    // an arena at a time.
    class alignas(64) Arena {
    public:
        static constexpr size_t kPage = size_t(2) << 20;
        static constexpr size_t kFirstPage = size_t(64) << 10;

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
                const size_t size = std::max(bytes, m_nextPage) < kPage ? std::max(bytes, m_nextPage)
                                                                        : (bytes + kPage - 1) / kPage * kPage;
                m_nextPage = std::min(m_nextPage * 2, kPage);
                m_pages.reserve(m_pages.size() + 1);
                void* page = std::aligned_alloc(64, size);
                if (!page)
                    throw std::bad_alloc();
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
        size_t m_nextPage = kFirstPage;
        uint64_t m_bytes = 0;
    };

    // A shard's markings and the open-addressing table that finds them. A slot takes four bytes:
    // a marking's local number in the low 27 bits and the top 5 bits of its hash above them; the
    // slot's position comes from the bits just above the low 32 of the hash. A lookup compares
    // markings only where the 5 bits agree (31 in 32 others are passed over unread), and growing
    // the table hashes the shard's markings again, in the order they are stored. Unlike a general hash set, a lookup splits into
    // steps that can be started ahead of time: fetching the slots, then the one marking they
    // point to, while earlier lookups are still being answered.
    // Aligned to cache lines, as each shard's counts change under its own thread only.
    struct alignas(64) Shard {
        static constexpr uint32_t kEmpty = ~uint32_t(0);
        static constexpr int kLocalBits = 27;
        static constexpr uint32_t kLocalMask = (1u << kLocalBits) - 1;

        explicit Shard(const CKMarkingStore* store) : owner(store) { Allocate(kFirstSlots); }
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
            return block == 0             ? 0
                   : block < kSmallBlocks ? 32u << block
                                          : (block - kSmallBlocks + 1) << kBlockBits;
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
                blocks.push_back(static_cast<Cell*>(arena->Take(
                    size_t(BlockSize(block)) * std::max<size_t>(owner->Stride(), 1) * sizeof(Cell))));
            return const_cast<Cell*>(Cells(count++));
        }
        static uint32_t Tag(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
        static uint32_t Check(size_t hash) { return uint32_t(uint64_t(hash) >> (64 - (32 - kLocalBits))); }
        static uint32_t Entry(size_t hash, uint32_t local) { return (Check(hash) << kLocalBits) | local; }
        void PrefetchSlots(size_t hash) const { __builtin_prefetch(&slots[Tag(hash) & mask]); }
        // The marking the first slot with the same tag names, if the slots are at hand.
        void PrefetchCells(size_t hash) const
        {
            const uint32_t check = Check(hash);
            for (size_t i = Tag(hash) & mask, tries = 0; tries < 4; i = (i + 1) & mask, ++tries) {
                const uint32_t slot = slots[i];
                if (slot == kEmpty)
                    return;
                if ((slot >> kLocalBits) == check) {
                    // A marking may straddle two cache lines.
                    const auto* bytes = reinterpret_cast<const char*>(Cells(slot & kLocalMask));
                    __builtin_prefetch(bytes);
                    __builtin_prefetch(bytes + owner->Words() * 8 - 1);
                    return;
                }
            }
        }
        // The local number of the marking, or kNone; where is the slot a new one would take.
        uint32_t Find(const Cell* cells, size_t hash, size_t& where) const
        {
            const uint32_t check = Check(hash);
            for (size_t i = Tag(hash) & mask;; i = (i + 1) & mask) {
                const uint32_t slot = slots[i];
                if (slot == kEmpty) {
                    where = i;
                    return kNone;
                }
                if ((slot >> kLocalBits) == check && owner->Same(Cells(slot & kLocalMask), cells))
                    return slot & kLocalMask;
            }
        }
        // Stores a marking not yet in the shard in the slot Find gave.
        uint32_t Add(const Cell* cells, size_t hash, size_t where)
        {
            const uint32_t local = count;
            // A location keeps the shard in its low bits: past that, the store is as full as if
            // memory had run out.
            if (local >> (32 - kShardBits))
                throw std::bad_alloc();
            owner->Copy(Append(), cells);
            slots[where] = Entry(hash, local);
            // At most four slots in five in use keeps the runs of full slots short.
            if (++used * 5 > (mask + 1) * 4)
                Grow();
            return local;
        }
        void Grow()
        {
            Allocate((mask + 1) * 2);
            for (uint32_t local = 0; local < count; ++local) {
                const size_t hash = owner->HashOf(Cells(local));
                size_t at = Tag(hash) & mask;
                while (slots[at] != kEmpty)
                    at = (at + 1) & mask;
                slots[at] = Entry(hash, local);
            }
        }
        void Allocate(size_t size)
        {
            // Taken before the old one is freed, so that a failure leaves the shard as it was.
            std::unique_ptr<uint32_t[]> fresh(new uint32_t[size]);
            slots = std::move(fresh);
            std::fill(slots.get(), slots.get() + size, kEmpty);
            mask = size - 1;
        }
        uint64_t MemoryBytes() const { return Bytes(blocks) + (slots ? (mask + 1) * sizeof(uint32_t) : 0) + denseOf.MemoryBytes(); }
        // The table and the numbering are needed only while searching.
        void Release()
        {
            slots.reset();
            mask = 0;
            denseOf.Release();
        }
        const CKMarkingStore* owner;
        Arena* arena = nullptr;    // where the blocks come from: the arena of the shard's thread
        std::vector<Cell*> blocks; // markings 4096 at a time
        uint32_t count = 0;
        std::unique_ptr<uint32_t[]> slots;
        size_t mask = 0;
        size_t used = 0;
        // The dense number of each local marking. Markings are numbered in the order a shard
        // stores them, so a shard's numbers rise, and are kept at about two bytes each.
        CKRisingNumbers denseOf;
    };

    // Markings of `places` places, their blocks taken from one arena per filling thread.
    CKMarkingStore(int places, int threads)
        : m_words((size_t(places) * sizeof(Cell) + 7) / 8), m_stride(m_words * 8 / sizeof(Cell))
    {
        for (int k = 0; k < threads; ++k)
            m_arenas.push_back(std::make_unique<Arena>());
        for (uint32_t s = 0; s < kShards; ++s) {
            m_shards.push_back(std::make_unique<Shard>(this));
            m_shards.back()->arena = m_arenas[s % uint32_t(threads)].get();
        }
    }

    size_t Words() const { return kWords > 0 ? size_t(kWords) : m_words; }
    size_t Stride() const { return kWords > 0 ? size_t(kWords) * 8 / sizeof(Cell) : m_stride; }

    size_t HashOf(const Cell* cells) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
        const size_t words = Words();
        uint64_t h = 0x243f6a8885a308d3ull ^ words;
        size_t i = 0;
        for (; i + 1 < words; i += 2)
            h = Mix(Load(bytes + 8 * i) ^ 0xa0761d6478bd642full,
                    Load(bytes + 8 * i + 8) ^ h ^ 0xe7037ed1a0b428dbull);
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

    Shard& ShardAt(uint32_t s) { return *m_shards[s]; }
    const Shard& ShardAt(uint32_t s) const { return *m_shards[s]; }
    static uint32_t LocationOf(uint32_t local, uint32_t s) { return (local << kShardBits) | s; }

    // Stores a marking known not to be stored yet, with its dense number; answers its location.
    uint32_t AddNew(const Cell* cells, uint32_t dense)
    {
        const size_t hash = HashOf(cells);
        const uint32_t s = ShardOf(hash);
        Shard& shard = *m_shards[s];
        size_t where = 0;
        shard.Find(cells, hash, where);
        const uint32_t local = shard.Add(cells, hash, where);
        shard.denseOf.push_back(dense);
        return LocationOf(local, s);
    }

    uint64_t MemoryBytes() const
    {
        uint64_t bytes = 0;
        for (const auto& shard : m_shards)
            bytes += shard->MemoryBytes();
        for (const auto& arena : m_arenas)
            bytes += arena->MemoryBytes();
        return bytes;
    }

    // The tables and the numbering are needed only while searching; the markings stay.
    void Release()
    {
        for (auto& shard : m_shards)
            shard->Release();
    }

private:
    static uint64_t Load(const void* p)
    {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static void Store(void* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }
    // The 64 x 64 -> 128-bit multiply folded to 64 bits: one multiply mixes two words thoroughly.
    static uint64_t Mix(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return uint64_t(product) ^ uint64_t(product >> 64);
    }
    template <class T> static uint64_t Bytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

    const size_t m_words;                         // 8-byte words a stored marking takes
    const size_t m_stride;                        // cells a stored marking takes, padding included
    std::vector<std::unique_ptr<Arena>> m_arenas; // one per thread, for the shards it fills
    std::vector<std::unique_ptr<Shard>> m_shards;
};
