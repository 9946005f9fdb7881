// The table-driven math functions in plain arithmetic, for the DSP layer's
// fast versions: Inv_sqrt, Log2 and Pow2 as dspfunc.cpp states them with the
// operators, value for value (normalisations as counts of leading zeros,
// saturation where the operators saturate). Internal linkage, so that
// instruction-set files may include this header too.
#ifndef BRENVO_DSPFUNC_H
#define BRENVO_DSPFUNC_H

#include <cstdint>

#include "plain_arith.h"
#include "tab_ld8a.h"

namespace brenvo {
namespace detail {

// The table interpolation of Log2, Pow2 and Inv_sqrt: table[i] << 16 less
// twice the step to table[i + 1] times a (L_msu), saturated as it does.
static inline Word32 interpolated(const Word16* table, int i, int32_t a) {
    return clamp32((int64_t{table[i]} << 16) - 2 * int64_t{table[i] - table[i + 1]} * a);
}

// Inv_sqrt of 0 <= x <= MAX_32: every shift of a positive value plain
// (none can saturate once normalised).
static inline Word32 inv_sqrt_plain(int64_t x) {
    if (x <= 0) return 0x3fffffff;
    const int n = count_leading_zeros(static_cast<UWord32>(x)) - 1;
    uint32_t v = static_cast<uint32_t>(x) << n;  // 2^30 .. 2^31 - 1
    int exp = 30 - n;
    if ((exp & 1) == 0) v >>= 1;
    exp = (exp >> 1) + 1;
    v >>= 9;
    const int i = static_cast<int>(v >> 16) - 16;  // 0..47
    return asr(interpolated(tabsqr, i, static_cast<int32_t>((v >> 1) & 0x7fff)), exp);
}

// Log2 of x: (0, 0) for x <= 0.
static inline void log2_plain(Word32 x, int32_t& exponent, int32_t& fraction) {
    exponent = 0;
    fraction = 0;
    if (x <= 0) return;
    const int n = count_leading_zeros(static_cast<UWord32>(x)) - 1;
    const UWord32 v = static_cast<UWord32>(x) << n;  // bit 30 set
    exponent = 30 - n;
    fraction = asr(interpolated(tablog, static_cast<int>(v >> 25) - 32, (v >> 10) & 0x7fff), 16);
}

// Pow2 of exponent 0..29 and fraction 0..32767: the rounding shift L_shr_r
// by 30 - exponent (1..30) of the interpolated value.
static inline Word32 pow2_plain(int32_t exponent, int32_t fraction) {
    const Word32 y = interpolated(tabpow, fraction >> 10, (fraction << 5) & 0x7fff);
    const int shift = 30 - exponent;
    return asr(y, shift) + static_cast<Word32>((static_cast<UWord32>(y) >> (shift - 1)) & 1);
}

}  // namespace detail
}  // namespace brenvo

#endif
