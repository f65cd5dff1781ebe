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

    T& operator[](uint64_t i) { return m_chunks[size_t(i >> kBits)][i & kMask]; }
    const T& operator[](uint64_t i) const { return m_chunks[size_t(i >> kBits)][i & kMask]; }
    T back() const { return (*this)[m_size - 1]; }
    uint64_t size() const { return m_size; }
    uint64_t MemoryBytes() const { return m_capacity * sizeof(T) + m_chunks.capacity() * sizeof(T*); }

    void push_back(T value)
    {
        if (m_size == m_capacity)
            Reserve();
        m_chunks[size_t(m_size >> kBits)][m_size & kMask] = value;
        ++m_size;
    }
    // Forgets the elements from size on; their room stays for new ones.
    void Truncate(uint64_t size) { m_size = std::min(m_size, size); }
    void clear()
    {
        for (T* chunk : m_chunks)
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
        constexpr size_t kBytes = sizeof(T) << kBits;
        if (m_capacity < kChunk) {
            const uint64_t capacity = std::min<uint64_t>(kChunk, std::max<uint64_t>(1024, m_capacity * 2));
            // The first chunk takes no large page: filled only halfway when it is reached by
            // doubling, a large page would hold the other half as well.
            void* p = std::malloc(capacity * sizeof(T));
            if (!p)
                throw std::bad_alloc();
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
