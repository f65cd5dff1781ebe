// Scrambled-seed xoshiro256** generator for the engine's draws.
#include "simulation/CKRandom.h"

#include <ctime>

namespace {

// SplitMix64: spreads every bit of the seed over the whole state, so that neighbouring seeds
// start unrelated sequences.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

CKRandom::CKRandom() : CKRandom(static_cast<uint64_t>(std::time(nullptr))) {}

CKRandom::CKRandom(uint64_t seed)
{
    Seed(seed);
}

void CKRandom::Seed(uint64_t seed)
{
    for (uint64_t& word : m_state)
        word = SplitMix(seed);
}

uint64_t CKRandom::NextBits()
{
    const uint64_t result = RotateLeft(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = RotateLeft(m_state[3], 45);
    return result;
}

int CKRandom::Next()
{
    // The top 15 bits: 0..32767, each value equally likely.
    return static_cast<int>(NextBits() >> 49);
}
