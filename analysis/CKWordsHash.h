// A hash of a vector of 64-bit words for the standard unordered containers: every word is mixed
// in through one 64 x 64 -> 128-bit multiply, so that markings and row supports that differ in
// any one word spread over the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class Word> struct CKWordsHash {
    static_assert(sizeof(Word) == 8);

    size_t operator()(const std::vector<Word>& words) const
    {
        uint64_t h = 0x243f6a8885a308d3ull ^ words.size();
        for (Word word : words) {
            const unsigned __int128 product =
                static_cast<unsigned __int128>(h ^ uint64_t(word)) * 0x9e3779b97f4a7c15ull;
            h = uint64_t(product) ^ uint64_t(product >> 64);
        }
        return size_t(h);
    }
};
