// Arithmetic modulo the prime 2^61 - 1, for the exact ranks the invariants' search takes.
#pragma once

#include <cstdint>

namespace CKPrimeField {

// Ranks are taken modulo the prime 2^61 - 1: the minors of small integer matrices stay far
// below it, so a rank found this way is the rank over the rationals.
inline constexpr uint64_t kPrime = (uint64_t(1) << 61) - 1;

inline uint64_t MulMod(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const uint64_t low = uint64_t(product) & kPrime;
    const uint64_t high = uint64_t(product >> 61);
    uint64_t sum = low + high;
    if (sum >= kPrime)
        sum -= kPrime;
    return sum;
}

inline uint64_t PowMod(uint64_t a, uint64_t e)
{
    uint64_t result = 1;
    for (; e; e >>= 1, a = MulMod(a, a))
        if (e & 1)
            result = MulMod(result, a);
    return result;
}

inline uint64_t ToMod(int64_t v)
{
    const int64_t r = v % int64_t(kPrime);
    return uint64_t(r < 0 ? r + int64_t(kPrime) : r);
}

} // namespace CKPrimeField
