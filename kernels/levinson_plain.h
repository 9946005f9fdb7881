// Levinson's recursion in plain integers (see levinson.h for why the split
// arithmetic is exact in this form), shared by the scalar and the AVX2
// versions: they differ only in the two inner loops, handed in as Steps.
//
// The coefficients live in 32-bit halves with eight zeros ahead of a[1]
// (a[0] reads 0 too), so a step reads a[i-1] .. a[i-8] as one run whose
// entries past a[1] are 0 and add nothing.
#ifndef BRENVO_LEVINSON_PLAIN_H
#define BRENVO_LEVINSON_PLAIN_H

#include <cstdint>

#include "g729a_types.h"
#include "levinson.h"
#include "operators.h"

namespace brenvo {
namespace levinson_plain {

constexpr Word16 RC_LIMIT = 32750;  // |k| above this (0.99945 in Q15) is unstable

using detail::clamp32;
using detail::shifted_left;

inline Word32 magnitude(Word32 x) { return x == MIN_32 ? MAX_32 : x < 0 ? -x : x; }

// L_Comp of a split value (lo 0..32767): never saturates.
inline Word32 joined(Word32 hi, Word32 lo) { return static_cast<Word32>(static_cast<UWord32>(hi) << 16) + lo * 2; }

struct Split {
    Word16 hi, lo;
};
inline Split split(Word32 x) {
    return {static_cast<Word16>(detail::asr(x, 16)), static_cast<Word16>(detail::asr(x, 1) & 0x7fff)};
}

// Mpy_32 when neither high half is -32768 and both low halves are 0..32767 (see levinson.h).
inline Word32 product(Word32 h1, Word32 l1, Word32 h2, Word32 l2) {
    return 2 * h1 * h2 + 2 * detail::asr(h1 * l2, 15) + 2 * detail::asr(l1 * h2, 15);
}
inline Word32 product(Split a, Split b) { return product(a.hi, a.lo, b.hi, b.lo); }

// Mpy_32_16 with hi, n >= 0 and lo 0..32767: at most 2^31 - 2^17 + 2^16.
inline Word32 product16(Word16 hi, Word16 lo, Word16 n) { return 2 * hi * n + 2 * ((lo * n) >> 15); }

// norm_l of x >= 0.
inline int normalisation(Word32 x) {
    return x == 0 ? 0 : detail::count_leading_zeros(static_cast<UWord32>(x)) - 1;
}

// Div_32 of num >= 0 by a denominator with hi >= 16383 (div_s's quotient,
// 32767 for equal values); only the final L_shl can saturate.
inline Word32 quotient(Word32 num, Split d) {
    const Word16 approx = d.hi == 16383 ? MAX_16 : static_cast<Word16>((Word32{16383} << 15) / d.hi);  // Q14
    const Split e = split(MAX_32 - product16(d.hi, d.lo, approx));
    const Split inverse = split(product16(e.hi, e.lo, approx));  // Q29
    return shifted_left(product(split(num), inverse), 2);
}

// 1 - K*K in split form (the magnitude of Mpy_32 of K with itself).
inline Split one_less_square(Split k) {
    const Word32 square = product(k, k);
    return split(MAX_32 - (square < 0 ? -square : square));
}

// Coefficients a[1..10] (Q27) at hi/lo[kAhead + m]; everything before a[1] is 0.
constexpr int kAhead = 8;
struct Coefficients {
    alignas(32) Word32 hi[32] = {};
    alignas(32) Word32 lo[32] = {};
    Split at(int m) const { return {static_cast<Word16>(hi[kAhead + m]), static_cast<Word16>(lo[kAhead + m])}; }
    void set(int m, Split s) {
        hi[kAhead + m] = s.hi;
        lo[kAhead + m] = s.lo;
    }
};

// The autocorrelations R[1..10] in 32-bit halves at hi/lo[j].
struct Correlations {
    alignas(32) Word32 hi[16] = {};
    alignas(32) Word32 lo[16] = {};
};

// The plain loops, one term at a time.
struct ScalarSteps {
    // sum(R[j] a[i-j], j = 1..i-1), each L_add saturating.
    static Word32 sum(const Correlations& r, const Coefficients& a, int i) {
        int64_t sum = 0;
        for (int j = 1; j < i; j++) sum = clamp32(sum + product(r.hi[j], r.lo[j], a.at(i - j).hi, a.at(i - j).lo));
        return static_cast<Word32>(sum);
    }
    // An[j] = A[j] + K A[i-j], j = 1..i-1.
    static void update(Split k, const Coefficients& a, Coefficients& an, int i) {
        for (int j = 1; j < i; j++)
            an.set(j, split(clamp32(int64_t{product(k, a.at(i - j))} + joined(a.at(j).hi, a.at(j).lo))));
    }
};

template <typename Steps>
bool run(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    const auto reference = levinson_reference;

    // div_s of R[0] needs a high half of 16383 at least: the reference stops the process otherwise.
    bool plain = Rh[0] >= 16383;
    for (int j = 0; j <= M; j++) plain = plain && Rl[j] >= 0 && Rh[j] != MIN_16;
    if (!plain) return reference(Rh, Rl, A, rc, overflow);

    Correlations r;
    for (int j = 1; j <= M; j++) {
        r.hi[j] = Rh[j];
        r.lo[j] = Rl[j];
    }
    Coefficients buffers[2];
    Coefficients* a = &buffers[0];
    Coefficients* an = &buffers[1];

    // K = -R[1]/R[0]
    const Word32 r1 = joined(Rh[1], Rl[1]);
    Word32 t0 = quotient(magnitude(r1), {Rh[0], Rl[0]});
    if (r1 > 0) t0 = -t0;  // t0 >= 0, never MIN_32
    Split k = split(t0);
    rc[0] = k.hi;
    if (k.hi == MIN_16) return reference(Rh, Rl, A, rc, overflow);
    a->set(1, split(detail::asr(t0, 4)));

    // alpha = R[0] * (1 - K*K), normalised; positive, as R[0] and 1 - K*K are
    t0 = product(Split{Rh[0], Rl[0]}, one_less_square(k));
    int alp_exp = normalisation(t0);
    Split alpha = split(t0 << alp_exp);

    for (int i = 2; i <= M; i++) {
        // alpha is normalised, so only a zero one fails div_s: the reference stops the process on it.
        if (alpha.hi < 16383) return reference(Rh, Rl, A, rc, overflow);

        const Word32 sum = Steps::sum(r, *a, i);
        const Word32 s = clamp32(int64_t{shifted_left(sum, 4)} + joined(Rh[i], Rl[i]));

        // K = -s / alpha
        Word32 t2 = quotient(magnitude(s), alpha);
        if (s > 0) t2 = -t2;
        t2 = shifted_left(t2, alp_exp);
        k = split(t2);
        rc[i - 1] = k.hi;
        if (k.hi > RC_LIMIT || k.hi < -RC_LIMIT) {
            overflow = 0;
            return false;
        }

        // A coefficient may reach -32768 (|a| = 16): it only ever meets K (never
        // -32768 here) and the R[j] (checked above) in a product.
        Steps::update(k, *a, *an, i);
        an->set(i, split(detail::asr(t2, 4)));

        // alpha = alpha * (1 - K*K), renormalised
        t0 = product(alpha, one_less_square(k));
        const int n = normalisation(t0);
        alpha = split(t0 << n);
        alp_exp += n;

        Coefficients* const old = a;
        a = an;
        an = old;
    }

    // Q27 -> Q12 with rounding: L_shl by 1, then round, each saturating.
    Word32 flag = 0;
    A[0] = 4096;
    for (int i = 1; i <= M; i++) {
        Word32 t = joined(a->at(i).hi, a->at(i).lo);
        if (t >= (1 << 30) || t < -(1 << 30)) {
            flag = 1;
            t = t > 0 ? MAX_32 : MIN_32;
        } else {
            t *= 2;
        }
        if (t > MAX_32 - 32768) {
            flag = 1;
            A[i] = MAX_16;
        } else {
            A[i] = static_cast<Word16>(detail::asr(t + 32768, 16));
        }
    }
    overflow = flag;
    return true;
}

}  // namespace levinson_plain
}  // namespace brenvo

#endif
