// Source of the engine's random numbers: uniform integers 0..32767.
//
// Seeded from the calendar time when created, and seedable so that a run can be repeated. Each
// seed is scrambled before it seeds the generator, so that close seeds (two clock seconds) give
// unrelated sequences and two runs started a second apart do not resolve conflicts alike.
#pragma once

#include <cstdint>

class CKRandom {
public:
    static constexpr int MaxValue = 32767;

    CKRandom();
    explicit CKRandom(uint64_t seed);

    void Seed(uint64_t seed);
    // A uniformly distributed integer in 0..MaxValue, both ends included.
    int Next();

private:
    uint64_t NextBits();

    uint64_t m_state[4] = {};
};
