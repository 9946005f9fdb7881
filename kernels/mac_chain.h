// The saturating multiply-accumulate chain acc = L_mac(acc, x[i], y[i]),
// i = 0..n-1, in every version (see KernelTable::mac_chain).
//
// Fast versions rely on one bound: |2xy| <= x^2 + y^2, so when
// |acc| + sum x^2 + sum y^2 <= MAX_32 no partial sum of the chain can leave
// the 32-bit range (nor can a single product be -32768 * -32768), nothing
// saturates, the flag stays as it is and any order of additions gives the
// exact result. Inputs outside the bound take the reference loop.
//
// SIMD versions sum the energies in 32-bit lanes. A lane grows by at most
// 2^31 a step, so it cannot wrap before it reaches 2^31, which alone breaks
// the bound: a lane ever at 2^31 or above (top bit seen) means fall back.
//
// Instruction-set files include only this header and their intrinsics: the
// helpers here have internal linkage, so no copy compiled with -mavx2 can
// stand in for the portable one at link time.
#ifndef BRENVO_MAC_CHAIN_H
#define BRENVO_MAC_CHAIN_H

#include "g729a_types.h"

namespace brenvo {

Word32 mac_chain_reference(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);
Word32 mac_chain_scalar(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);
Word32 mac_chain_sse2(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);
Word32 mac_chain_avx2(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);
Word32 mac_chain_neon(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);

// Plain sums of a chain's products (not doubled) and of its squares x^2 + y^2.
struct MacChainSums {
    int64_t xy = 0;
    int64_t squares = 0;
};

// The chain's result from the sums of its first `done` terms: adds the
// rest, then checks the bound and takes the reference loop if it fails.
static inline Word32 mac_chain_finish(MacChainSums s, int done, Word32 acc, const Word16* x,
                                      const Word16* y, int n, Word32& overflow) {
#pragma GCC unroll 4
    for (int i = done; i < n; i++) {
        const int32_t a = x[i];
        const int32_t b = y[i];
        s.xy += a * b;
        // Each square is at most 2^30, so their sum fits 32 unsigned bits.
        s.squares += static_cast<uint32_t>(a * a) + static_cast<uint32_t>(b * b);
    }
    const int64_t magnitude = acc < 0 ? -static_cast<int64_t>(acc) : acc;
    if (magnitude + s.squares > MAX_32) return mac_chain_reference(acc, x, y, n, overflow);
    return static_cast<Word32>(acc + 2 * s.xy);
}

}  // namespace brenvo

#endif
