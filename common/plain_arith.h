// Plain integer stand-ins for the operators' shifts, normalisations and
// saturation, with no codec state: the DSP layer's fast versions use them
// with the overflow flag in a local, and the operators are built on them.
// Every function here has internal linkage (static), so that instruction-set
// files may include this header too: no copy compiled for an instruction set
// can stand in for the portable one at link time.
#ifndef BRENVO_PLAIN_ARITH_H
#define BRENVO_PLAIN_ARITH_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {
namespace detail {

// Arithmetic right shift, 0 <= n <= 31, without implementation-defined behaviour.
static inline Word32 asr(Word32 x, int n) { return x >= 0 ? (x >> n) : ~((~x) >> n); }

// The low 16 bits of x read as a signed value.
static inline Word16 low16(Word32 x) {
    return static_cast<Word16>((x & 0x7fff) - (x & 0x8000));
}

// x modulo 2^32 read as a signed value.
static inline Word32 wrap32(int64_t x) {
    const UWord32 u = static_cast<UWord32>(x);
    return u <= 0x7fffffffu ? static_cast<Word32>(u)
                            : static_cast<Word32>(u - 0x80000000u) + MIN_32;
}

// floor(x / 2^n) of a 64-bit value, 0 <= n <= 63.
static inline int64_t asr64(int64_t x, int n) { return x >= 0 ? (x >> n) : ~((~x) >> n); }

// Leading zero bits of x != 0 (norm_l of a positive x is this less 1).
static inline int count_leading_zeros(UWord32 x) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clz(x);
#else
    int n = 0;
    for (; !(x & 0x80000000u); x <<= 1) n++;
    return n;
#endif
}

// |x| without saturation (32768 for -32768).
static inline int32_t magnitude(int32_t x) { return x < 0 ? -x : x; }
static inline int64_t magnitude(int64_t x) { return x < 0 ? -x : x; }

// max |x[i]| for i = 0..n-1 (32768 for -32768), 0 when n <= 0.
static inline int32_t largest_magnitude(const Word16* x, int n) {
    int32_t m = 0;
    for (int i = 0; i < n; i++) m = m > magnitude(x[i]) ? m : magnitude(x[i]);
    return m;
}

// The largest plain sum of products a chain of L_mult/L_mac/L_msu steps may
// reach without saturating: the operators double every product.
constexpr int64_t kUndoubledLimit = MAX_32 / 2;

// Plain stand-ins for the operators' saturation, for fast paths that keep the
// flag in a local: clamp16 and clamp32 never touch a flag; saturate16/saturate32 and
// doubled_product set it on saturation only (as L_add, L_mac or L_mult do).
static inline Word16 clamp16(int64_t v) { return static_cast<Word16>(v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v); }

static inline Word16 saturate16(int64_t v, Word32& flag) {
    if (v > MAX_16 || v < MIN_16) flag = 1;
    return clamp16(v);
}

static inline Word32 clamp32(int64_t v) { return static_cast<Word32>(v > MAX_32 ? MAX_32 : v < MIN_32 ? MIN_32 : v); }

// L_shl of any value by any count: an arithmetic shift right for n <= 0,
// else a clamp where the operator's doubling steps saturate.
static inline Word32 shifted_left(Word32 x, int n) {
    if (n <= 0) return -n > 30 ? (x < 0 ? -1 : 0) : asr(x, -n);
    if (x == 0) return 0;
    if (n >= 32) return x > 0 ? MAX_32 : MIN_32;
    return clamp32(int64_t{x} * (int64_t{1} << n));
}

// One test on the common path: the hot loops that call this pay for a
// clamp's two compares on every sum otherwise.
static inline Word32 saturate32(int64_t v, Word32& flag) {
    if (v > MAX_32 || v < MIN_32) {
        flag = 1;
        return v > 0 ? MAX_32 : MIN_32;
    }
    return static_cast<Word32>(v);
}

// The bound for chains of L_mac products of two vectors with energies
// ex = sum x^2 and ey = sum y^2 (or of any parts of them): by Cauchy-Schwarz a
// chain's sum of magnitudes 2 sum |x y| is at most 2 sqrt(ex ey), below 2^31
// when ex ey < 2^60, so no partial sum saturates (nor a -32768 * -32768
// product) and plain sums are exact.
static inline bool products_bound(int64_t ex, int64_t ey) {
    return ex == 0 || ey <= ((int64_t{1} << 60) - 1) / ex;
}

// round(x) for 0 <= x <= MAX_32: L_add(x, 0x8000) saturates only past MAX_32.
static inline int32_t rounded_nonnegative(int64_t x) {
    const int64_t r = (x + 0x8000) >> 16;
    return static_cast<int32_t>(r > MAX_16 ? MAX_16 : r);
}

// L_mult: 2 a b, which saturates only for -32768 * -32768.
static inline Word32 doubled_product(Word16 a, Word16 b, Word32& flag) {
    const Word32 p = static_cast<Word32>(a) * b;
    if (p == 0x40000000) {
        flag = 1;
        return MAX_32;
    }
    return 2 * p;
}

}  // namespace detail
}  // namespace brenvo

#endif
