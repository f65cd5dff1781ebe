// How the state-space search packs a marking into 64-bit words, and the firing rule applied to
// packed markings as they are.
//
// Each place takes a field of its own: its token count less the fewest tokens it can ever hold
// (so a field is never negative), in as many bits as the layout gives it. Fields do not cross
// words. Firing a transition adds one precomputed number to each word it changes; before that,
// Fits checks that every count the firing raises stays within its field, so no carry ever
// reaches the next field. When one would not, the search takes a wider layout (BitsAfter) and
// packs its markings again.
//
// Places that never gain tokens keep the width their initial count needs; every place that may
// gain tokens takes one common width, which grows to the bits a count needed when it outgrew it.
// A net of places holding at most one token thus takes one bit a place, and a layout is widened
// at most a few dozen times.
#pragma once

#include "analysis/CKAnalysisNet.h"

#include <cstdint>
#include <vector>

class CKMarkingLayout {
public:
    // The widest field: any count a place can reach below 2^63 tokens.
    static constexpr int kMaxBits = 63;

    // The narrowest layout for the net: its initial marking fits, as does what one firing adds.
    explicit CKMarkingLayout(const CKAnalysisNet& net) : CKMarkingLayout(net, 0) {}
    // The layout whose places that gain tokens take at least `bits` bits.
    CKMarkingLayout(const CKAnalysisNet& net, int bits);

    int Words() const { return m_words; }
    int Places() const { return int(m_fields.size()); }
    // The common width of the places that gain tokens.
    int Bits() const { return m_bits; }

    // Packs a marking known to fit the layout; the words are overwritten.
    void Pack(const int64_t* values, uint64_t* words) const;
    int64_t Value(const uint64_t* words, int place) const
    {
        const Field& field = m_fields[size_t(place)];
        return int64_t((words[field.word] >> field.shift) & field.mask) + field.lowest;
    }
    std::vector<int64_t> Unpack(const uint64_t* words) const;
    // Packs a marking packed by another layout of the same net into this one; the two buffers
    // must differ.
    void Repack(const CKMarkingLayout& from, const uint64_t* in, uint64_t* out) const;

    bool Enabled(int t, const uint64_t* words) const
    {
        for (uint32_t i = m_testBegin[size_t(t)], end = m_testBegin[size_t(t) + 1]; i < end; ++i) {
            const Test& test = m_tests[i];
            const uint64_t held = words[test.word] & test.mask;
            if (test.below ? held >= test.threshold : held < test.threshold)
                return false;
        }
        return true;
    }
    // Whether every count firing t raises in the marking stays within its field.
    bool Fits(int t, const uint64_t* words) const
    {
        for (uint32_t i = m_roomBegin[size_t(t)], end = m_roomBegin[size_t(t) + 1]; i < end; ++i) {
            const Room& room = m_rooms[i];
            if ((words[room.word] & room.mask) > room.limit)
                return false;
        }
        return true;
    }
    // Fires t in place; the firing must fit.
    void Fire(int t, uint64_t* words) const
    {
        for (uint32_t i = m_addBegin[size_t(t)], end = m_addBegin[size_t(t) + 1]; i < end; ++i)
            words[m_adds[i].word] += m_adds[i].addend;
    }
    // The common width a firing of t that does not fit needs: the bits of the largest count it
    // would give. 0 when that is more than kMaxBits.
    int BitsAfter(int t, const uint64_t* words) const;

private:
    struct Field {
        uint32_t word;
        uint32_t shift;
        uint64_t mask;
        int64_t lowest;
    };
    // The place's field must be at least the threshold, or below it. Mask and threshold stand
    // where the field lies in its word, so that the field is compared without shifting it. A
    // test no marking passes has mask and threshold 0 and `below` set.
    struct Test {
        uint32_t word;
        bool below;
        uint64_t mask;
        uint64_t threshold;
    };
    // What a firing adds to one word.
    struct Add {
        uint32_t word;
        uint64_t addend;
    };
    // A field a firing raises may hold at most `limit` before it; mask and limit stand where
    // the field lies in its word.
    struct Room {
        uint32_t word;
        uint32_t shift;
        uint64_t mask;
        uint64_t limit;
        int64_t change;
    };

    void Place(const CKAnalysisNet& net, const std::vector<int>& width);
    void AddTests(const CKAnalysisNet& net, int t);
    void AddDeltas(const CKAnalysisNet& net, int t);

    int m_bits = 1;
    int m_words = 0;
    std::vector<Field> m_fields;
    std::vector<uint32_t> m_testBegin; // tests of transition t: m_tests[m_testBegin[t] .. [t + 1])
    std::vector<Test> m_tests;
    std::vector<uint32_t> m_addBegin; // likewise for the adds
    std::vector<Add> m_adds;
    std::vector<uint32_t> m_roomBegin; // and the rooms
    std::vector<Room> m_rooms;
};
