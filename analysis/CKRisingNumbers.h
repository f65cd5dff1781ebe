// An append-only array of 31-bit numbers, compact when they rise slowly, as the search's numbers
// of one shard's markings do (the n-th marking a shard stores is numbered after its earlier
// ones, about a shard count apart). The numbers are kept in groups of kGroup: a group holds its
// first number in full and each number's rise above it in two bytes, a little over two bytes a
// number in all. A group where a number falls below the first or rises more than two bytes hold
// is kept in full instead, in a table of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKRisingNumbers {
public:
    static constexpr uint32_t kGroup = 32;

    uint64_t size() const { return m_rise.size(); }
    uint32_t operator[](uint64_t i) const
    {
        const uint32_t first = m_first[size_t(i / kGroup)];
        if (first & kWhole)
            return m_whole[size_t(first & ~kWhole) * kGroup + size_t(i % kGroup)];
        return first + m_rise[size_t(i)];
    }

    // Appends a number below 2^31.
    void push_back(uint32_t value)
    {
        const uint64_t i = m_rise.size();
        Room();
        if (i % kGroup == 0) {
            m_first.push_back(value);
            m_rise.push_back(0);
            return;
        }
        uint32_t& first = m_first.back();
        if (!(first & kWhole)) {
            if (value >= first && value - first <= 0xFFFF) {
                m_rise.push_back(uint16_t(value - first));
                return;
            }
            // The group is stored again in full from here on.
            const uint64_t start = i - i % kGroup;
            const uint32_t block = uint32_t(m_whole.size() / kGroup);
            m_whole.resize(m_whole.size() + kGroup, 0);
            for (uint64_t j = start; j < i; ++j)
                m_whole[size_t(block) * kGroup + size_t(j - start)] = first + m_rise[size_t(j)];
            first = kWhole | block;
        }
        m_whole[size_t(first & ~kWhole) * kGroup + size_t(i % kGroup)] = value;
        m_rise.push_back(0);
    }

    uint64_t MemoryBytes() const
    {
        return m_rise.capacity() * sizeof(uint16_t) + m_first.capacity() * sizeof(uint32_t) +
               m_whole.capacity() * sizeof(uint32_t);
    }
    void Release()
    {
        std::vector<uint16_t>().swap(m_rise);
        std::vector<uint32_t>().swap(m_first);
        std::vector<uint32_t>().swap(m_whole);
    }

private:
    static constexpr uint32_t kWhole = 0x80000000u; // a group's first entry: its numbers are in m_whole

    // Grows by an eighth at a time: doubling would leave a third unused on average, for as long
    // as the numbers are kept.
    void Room()
    {
        if (m_rise.size() == m_rise.capacity())
            m_rise.reserve(m_rise.size() + m_rise.size() / 8 + 64);
        if (m_first.size() == m_first.capacity() && m_rise.size() % kGroup == 0)
            m_first.reserve(m_first.size() + m_first.size() / 8 + 4);
    }

    std::vector<uint16_t> m_rise;  // per number, its rise above its group's first
    std::vector<uint32_t> m_first; // per group, its first number, or kWhole and its block in m_whole
    std::vector<uint32_t> m_whole; // groups kept in full, kGroup numbers a block
};
