// The LP analysis family: the windowed autocorrelation, the lag window,
// Levinson's recursion and the LSP root search (with the Chebyshev series
// it evaluates).
//
// Each entry's reference version is the codec's own statement of the routine
// (encoder/g729aen_lpc.cpp); the fast portable versions are in lpc.cpp, the
// instruction-set versions in x86/lpc_<isa>.cpp.
#ifndef BRENVO_DSP_LPC_H
#define BRENVO_DSP_LPC_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

// The Chebyshev recursion's constants for one scale of the reduced
// polynomials: 1.0 as a high half, the multiplier of 2x and the final shift
// to Q30.
struct ChebyshevScale {
    Word16 one_hi, two_x, final_shift;
};
constexpr ChebyshevScale kChebyshevQ11{256, 512, 6};  // Q11 coefficients, run in Q24
constexpr ChebyshevScale kChebyshevQ10{128, 256, 7};  // Q10 coefficients, run in Q23

// Autocorr: r[0..M] of x[0..L_WINDOW-1] times window (Q15, mult_r),
// normalised by r[0]'s shift, in split form; on an energy that saturates the
// windowed samples are divided by 4 until it does not. The reference clears
// the flag before its last energy chain and nothing after it saturates, so
// the flag it leaves is 0.
using Autocorr = void(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow);
// Lag_window: r[1..m] = Mpy_32(r[i], w[i-1]), all in split form; overflow as
// its operators leave it (each Mpy_32's mult writes it).
using LagWindow = void(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow);
// Levinson's recursion on the autocorrelations Rh/Rl[0..10] (split form,
// R[0] normalised): A[0..10] (Q12) and true, or false at the first unstable
// step with A untouched; rc[0..] holds the reflection coefficients (Q15) up
// to that step (unstable: |k| above RC_LIMIT). The flag as its operators
// leave it.
constexpr Word16 RC_LIMIT = 32750;  // 0.99945 in Q15
using Levinson = bool(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow);
// Az_lsp's root search on the reduced polynomials f1, f2 (f[1..5]) in the
// given scale: 10 roots into lsp, or old_lsp whole if fewer are found. Its
// last operator, a sub, writes the flag 0.
using LspRoots = void(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                      const Word16* old_lsp, Word32& overflow);

// The table (lpc.cpp fills it): its entries, in its order.
#define BRENVO_DSP_LPC_ENTRIES(X) \
    X(Autocorr, autocorr) \
    X(LagWindow, lag_window) \
    X(Levinson, levinson) \
    X(LspRoots, lsp_roots)
BRENVO_DSP_TABLE(LpcKernels, lpc, BRENVO_DSP_LPC_ENTRIES);

// The Chebyshev series of f[1..n] at x (Q15) for the LSP root search, the
// recursion's constants one_hi, two_x and final_shift given (Q14 result):
// the codec's Chebps_11 and Chebps_10 as one recursion. Not an entry (the
// root search calls it within itself); its versions are here for the tests.
using Chebyshev = Word16(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                         Word32& overflow);
BRENVO_DSP_VERSIONS(Chebyshev, chebyshev);

// ---- Autocorr ----
// One bound makes every lag exact: the energy chain 1 + sum 2 y^2 of the
// windowed samples y. When it stays within MAX_32 no step of it saturates,
// and since |2 y[n] y[n+k]| <= y[n]^2 + y[n+k]^2, no partial sum of any
// other lag's chain can pass it either; so every lag is its plain sum, in
// any order of additions, and below r[0], whose normalising shift therefore
// saturates none of them. The energy chain saturates exactly when the bound
// fails (no term is negative, and a square of -32768 alone passes it): the
// fast versions then divide the windowed samples by 4 and sum again, as the
// reference does.

// r_h, r_l from the plain sums of products of the windowed frame (energy =
// sum y^2 with 1 + 2 energy <= MAX_32, lag[k] = sum y[n] y[n+k] for
// k = 1..M), normalised and split like the reference; overflow = 0.
void autocorr_finish(int64_t energy, const Word32* lag, Word16* r_h, Word16* r_l, Word32& overflow);

// Counts the energy retry (a rare path) for the fast versions.
void autocorr_note_retry();

// ---- Levinson and the lag window ----
// The fast versions run the split (hi, lo) arithmetic in plain integers. For
// split values whose low halves lie in 0..32767 and whose high halves are not
// -32768, Mpy_32 is 2 h1 h2 + 2 floor(h1 l2 / 2^15) + 2 floor(l1 h2 / 2^15):
// neither mult can saturate, and every partial sum stays within 2^31 - 6 in
// magnitude, so neither L_mac can either. Div_32 of a denominator whose high
// half is at least 16383 (what div_s accepts) is the same products with one
// saturating shift at the end. The saturating sums, shifts and negations are
// done exactly. Inputs outside that form (a negative low half, an R[j] whose
// high half is -32768, an R[0] or alpha below 16383 in the high half, which
// stops the process in the reference) and a first reflection coefficient of
// -32768 hand the whole recursion to the reference.
//
// The flag: every step's sub() against the stability limit writes 0, so the
// flag left is 0 after an unstable step and, after a stable run, only the
// final conversion to Q12 (its L_shl and round) can set it.
//
// The recursion (run below) is shared by the scalar and the AVX2 versions:
// they differ only in the two inner loops, handed in as Steps. The
// coefficients live in 32-bit halves with eight zeros ahead of a[1] (a[0]
// reads 0 too), so a step reads a[i-1] .. a[i-8] as one run whose entries
// past a[1] are 0 and add nothing.
namespace levinson_plain {

// L_abs.
static inline Word32 magnitude(Word32 x) { return x == MIN_32 ? MAX_32 : x < 0 ? -x : x; }

// L_Comp of a split value (lo 0..32767): never saturates.
static inline Word32 joined(Word32 hi, Word32 lo) {
    return static_cast<Word32>(static_cast<UWord32>(hi) << 16) + lo * 2;
}

struct Split {
    Word16 hi, lo;
};
static inline Split split(Word32 x) {
    return {static_cast<Word16>(detail::asr(x, 16)), static_cast<Word16>(detail::asr(x, 1) & 0x7fff)};
}

// Mpy_32 when neither high half is -32768 and both low halves are 0..32767.
static inline Word32 product(Word32 h1, Word32 l1, Word32 h2, Word32 l2) {
    return 2 * h1 * h2 + 2 * detail::asr(h1 * l2, 15) + 2 * detail::asr(l1 * h2, 15);
}
static inline Word32 product(Split a, Split b) { return product(a.hi, a.lo, b.hi, b.lo); }

// Mpy_32_16 with hi, n >= 0 and lo 0..32767: at most 2^31 - 2^17 + 2^16.
static inline Word32 product16(Word16 hi, Word16 lo, Word16 n) { return 2 * hi * n + 2 * ((lo * n) >> 15); }

// norm_l of x >= 0.
static inline int normalisation(Word32 x) {
    return x == 0 ? 0 : detail::count_leading_zeros(static_cast<UWord32>(x)) - 1;
}

// Div_32 of num >= 0 by a denominator with hi >= 16383 (div_s's quotient,
// 32767 for equal values); only the final L_shl can saturate.
static inline Word32 quotient(Word32 num, Split d) {
    const Word16 approx = d.hi == 16383 ? MAX_16 : static_cast<Word16>((Word32{16383} << 15) / d.hi);  // Q14
    const Split e = split(MAX_32 - product16(d.hi, d.lo, approx));
    const Split inverse = split(product16(e.hi, e.lo, approx));  // Q29
    return detail::shifted_left(product(split(num), inverse), 2);
}

// 1 - K*K in split form (the magnitude of Mpy_32 of K with itself).
static inline Split one_less_square(Split k) {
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
        for (int j = 1; j < i; j++)
            sum = detail::clamp32(sum + product(r.hi[j], r.lo[j], a.at(i - j).hi, a.at(i - j).lo));
        return static_cast<Word32>(sum);
    }
    // An[j] = A[j] + K A[i-j], j = 1..i-1.
    static void update(Split k, const Coefficients& a, Coefficients& an, int i) {
        for (int j = 1; j < i; j++)
            an.set(j, split(detail::clamp32(int64_t{product(k, a.at(i - j))} + joined(a.at(j).hi, a.at(j).lo))));
    }
};

template <typename Steps>
static bool run(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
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
        const Word32 s = detail::clamp32(int64_t{detail::shifted_left(sum, 4)} + joined(Rh[i], Rl[i]));

        // K = -s / alpha
        Word32 t2 = quotient(magnitude(s), alpha);
        if (s > 0) t2 = -t2;
        t2 = detail::shifted_left(t2, alp_exp);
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

// ---- The LSP root search ----
// The fast version of the series runs the recursion in plain 32-bit
// arithmetic. Each step adds terms whose magnitudes it bounds from the split
// values before it runs: x*b1 (at most 2^16 (|b1_h| + 1), doubled), b2 (at
// most 2^16 (|b2_h| + 1)) and f[i] * 8192. When their sum stays within
// MAX_32, no partial sum, no doubling and no product (-32768 * -32768
// included) can saturate. A step outside the bound hands the whole
// evaluation to the reference. Only the final shift to Q30 saturates by
// design; it is done exactly.
//
// The root search is one template for every version. Fast versions first
// bound each polynomial's recursion once for every |x| <= 1 (the same step
// bound, from the largest b each step can reach); a bounded polynomial runs
// the plain recursion without checks, its values at the grid points from a
// table that an instruction set fills for all 51 points at once. Any other
// polynomial is evaluated with the checks: on the grid all at once too, if
// no point fails them, and point by point otherwise. The two bisection steps
// between grid points visit the midpoint and then one of the two quarter
// points: an instruction set evaluates all three at once.

// Bounds in units of 2^13: a step of the series stays within MAX_32 while
// its terms' sum of magnitudes is below 2^18 of them.
constexpr int32_t kChebyshevLimit = 1 << 18;

// True when the bound holds at every step for every x: then
// chebyshev_unchecked, and every grid routine, give the exact series of f.
bool chebyshev_bounded(const Word16* f, Word16 n, const ChebyshevScale& scale);
Word16 chebyshev_unchecked(Word16 x, const Word16* f, Word16 n, const ChebyshevScale& scale, Word32& overflow);

// The series of f[1..5] at points[0..count-1] (points readable and values
// writable up to a multiple of 8 when count is above 3; a bisection's three
// are read and written alone) into values, for a bounded f (checked false) or with the step checks at
// every point (checked true; the scale's two_x within 4096 and final_shift
// 0..15): true when no step failed, so that every value is exact.
using ChebyshevPoints = bool (*)(const Word16* f, const ChebyshevScale& scale, bool checked, const Word16* points,
                                 int count, Word16* values);

// The fast root search with the points routine of one instruction set
// (none: every point on its own): the grid at once, and the three points a
// bisection's two steps can visit.
void lsp_roots_with(ChebyshevPoints on_points, const Word16* f1, const Word16* f2, const ChebyshevScale& scale,
                    Word16* lsp, const Word16* old_lsp, Word32& overflow);

}  // namespace brenvo

#endif
