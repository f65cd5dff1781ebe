// A growing array kept in fixed chunks of 2 MB: growing never copies what is stored, at most one
// chunk stands unused, where a doubling vector may hold twice what it needs, and each chunk after
// the first may be one large page. The first chunk starts small and doubles until it is whole, so
// that a small search takes little room.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

// The two ways such chunked stores grow, shared with the marking store.
namespace CKChunks {

// Replaces the first of `chunks` (or makes it) with room for `capacity` elements of `size` bytes,
// keeping its first `used` ones. It takes no large page: filled only halfway when it is reached
// by doubling, a large page would hold the other half as well.
inline void GrowFirst(std::vector<void*>& chunks, size_t used, size_t capacity, size_t size)
{
    void* p = std::malloc(capacity * size);
    if (!p)
        throw std::bad_alloc();
    if (chunks.empty()) {
        try {
            chunks.push_back(nullptr);
        } catch (...) {
            std::free(p);
            throw;
        }
    } else {
        std::memcpy(p, chunks[0], used * size);
        std::free(chunks[0]);
    }
    chunks[0] = p;
}

// Appends a whole chunk of `bytes`, on large pages where the system gives them.
inline void AddWhole(std::vector<void*>& chunks, size_t bytes)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    chunks.reserve(chunks.size() + 1);
    void* p = std::aligned_alloc(kLargePage, (bytes + kLargePage - 1) & ~(kLargePage - 1));
    if (!p)
        throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);
    chunks.push_back(p);
}

} // namespace CKChunks

template <class T> class CKChunkedArray {
public:
    static constexpr uint32_t kBits = 21 - (sizeof(T) == 8 ? 3 : sizeof(T) == 4 ? 2 : sizeof(T) == 2 ? 1 : 0);
    static constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    static constexpr uint64_t kChunk = uint64_t(1) << kBits;

    CKChunkedArray() = default;
    CKChunkedArray(const CKChunkedArray&) = delete;
    CKChunkedArray& operator=(const CKChunkedArray&) = delete;
    CKChunkedArray(CKChunkedArray&& other) noexcept { swap(other); }
    CKChunkedArray& operator=(CKChunkedArray&& other) noexcept
    {
        clear();
        swap(other);
        return *this;
    }
    ~CKChunkedArray() { clear(); }

    T& operator[](uint64_t i) { return static_cast<T*>(m_chunks[size_t(i >> kBits)])[i & kMask]; }
    const T& operator[](uint64_t i) const { return static_cast<const T*>(m_chunks[size_t(i >> kBits)])[i & kMask]; }
    T back() const { return (*this)[m_size - 1]; }
    uint64_t size() const { return m_size; }
    uint64_t MemoryBytes() const { return m_capacity * sizeof(T) + m_chunks.capacity() * sizeof(T*); }

    void push_back(T value)
    {
        if (m_size == m_capacity)
            Reserve();
        (*this)[m_size] = value;
        ++m_size;
    }
    // Forgets the elements from size on; their room stays for new ones.
    void Truncate(uint64_t size) { m_size = std::min(m_size, size); }
    void clear()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
        m_capacity = 0;
    }
    void swap(CKChunkedArray& other) noexcept
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void Reserve()
    {
        if (m_capacity < kChunk) {
            const uint64_t capacity = std::min<uint64_t>(kChunk, std::max<uint64_t>(1024, m_capacity * 2));
            CKChunks::GrowFirst(m_chunks, size_t(m_size), size_t(capacity), sizeof(T));
            m_capacity = capacity;
            return;
        }
        CKChunks::AddWhole(m_chunks, sizeof(T) << kBits);
        m_capacity += kChunk;
    }

    std::vector<void*> m_chunks;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0;
};
