// Levinson-Durbin recursion: the operator version and its plain twin.
#include "levinson.h"

#include <cstdint>

#include "operator_context.h"

namespace brenvo {

namespace {
constexpr Word16 RC_LIMIT = 32750;  // |k| above this (0.99945 in Q15) is unstable
}  // namespace

// Order-10 recursion in split form. Coefficients are kept in Q27 (Ah/Al) so
// that |a| up to 16 fits; alpha is the normalised prediction-error energy.
bool levinson_reference(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    OperatorContext op(overflow);
    Word16 i, j;
    Word16 hi, lo;
    Word16 Kh, Kl;
    Word16 alp_h, alp_l, alp_exp;
    Word16 Ah[MP1], Al[MP1];
    Word16 Anh[MP1], Anl[MP1];
    Word32 t0, t1, t2;

    // K = -R[1]/R[0]
    t1 = op.L_Comp(Rh[1], Rl[1]);
    t2 = op.L_abs(t1);
    t0 = op.Div_32(t2, Rh[0], Rl[0]);
    if (t1 > 0) t0 = op.L_negate(t0);
    op.L_Extract(t0, &Kh, &Kl);
    rc[0] = Kh;
    t0 = op.L_shr(t0, 4);  // Q31 -> Q27
    op.L_Extract(t0, &Ah[1], &Al[1]);

    // alpha = R[0] * (1 - K*K)
    t0 = op.Mpy_32(Kh, Kl, Kh, Kl);
    t0 = op.L_abs(t0);
    t0 = op.L_sub(MAX_32, t0);
    op.L_Extract(t0, &hi, &lo);
    t0 = op.Mpy_32(Rh[0], Rl[0], hi, lo);

    alp_exp = op.norm_l(t0);
    t0 = op.L_shl(t0, alp_exp);
    op.L_Extract(t0, &alp_h, &alp_l);

    for (i = 2; i <= M; i++) {
        // t0 = sum(R[j]*A[i-j], j=1..i-1) + R[i]
        t0 = 0;
        for (j = 1; j < i; j++) t0 = op.L_add(t0, op.Mpy_32(Rh[j], Rl[j], Ah[i - j], Al[i - j]));
        t0 = op.L_shl(t0, 4);  // Q27 -> Q31
        t1 = op.L_Comp(Rh[i], Rl[i]);
        t0 = op.L_add(t0, t1);

        // K = -t0 / alpha
        t1 = op.L_abs(t0);
        t2 = op.Div_32(t1, alp_h, alp_l);
        if (t0 > 0) t2 = op.L_negate(t2);
        t2 = op.L_shl(t2, alp_exp);
        op.L_Extract(t2, &Kh, &Kl);
        rc[i - 1] = Kh;

        if (op.sub(op.abs_s(Kh), RC_LIMIT) > 0) {
            overflow = op.overflow_flag;
            return false;
        }

        // An[j] = A[j] + K*A[i-j], An[i] = K
        for (j = 1; j < i; j++) {
            t0 = op.Mpy_32(Kh, Kl, Ah[i - j], Al[i - j]);
            t0 = op.L_add(t0, op.L_Comp(Ah[j], Al[j]));
            op.L_Extract(t0, &Anh[j], &Anl[j]);
        }
        t2 = op.L_shr(t2, 4);  // Q31 -> Q27
        op.L_Extract(t2, &Anh[i], &Anl[i]);

        // alpha = alpha * (1 - K*K), renormalised
        t0 = op.Mpy_32(Kh, Kl, Kh, Kl);
        t0 = op.L_abs(t0);
        t0 = op.L_sub(MAX_32, t0);
        op.L_Extract(t0, &hi, &lo);
        t0 = op.Mpy_32(alp_h, alp_l, hi, lo);
        j = op.norm_l(t0);
        t0 = op.L_shl(t0, j);
        op.L_Extract(t0, &alp_h, &alp_l);
        alp_exp = op.add(alp_exp, j);

        for (j = 1; j <= i; j++) {
            Ah[j] = Anh[j];
            Al[j] = Anl[j];
        }
    }

    // Q27 -> Q12 with rounding.
    A[0] = 4096;
    for (i = 1; i <= M; i++) {
        t0 = op.L_Comp(Ah[i], Al[i]);
        A[i] = op.round(op.L_shl(t0, 1));
    }
    overflow = op.overflow_flag;
    return true;
}

namespace {

Word32 saturated(int64_t v) { return v > MAX_32 ? MAX_32 : v < MIN_32 ? MIN_32 : static_cast<Word32>(v); }

// L_shl by n >= 0, saturating like the operator.
Word32 shifted_left(Word32 x, int n) {
    if (x == 0) return 0;
    if (n >= 32) return x > 0 ? MAX_32 : MIN_32;
    return saturated(static_cast<int64_t>(x) * (int64_t{1} << n));
}

Word32 magnitude(Word32 x) { return x == MIN_32 ? MAX_32 : x < 0 ? -x : x; }

// L_Comp of a split value (lo 0..32767): never saturates.
Word32 joined(Word16 hi, Word16 lo) { return hi * 65536 + lo * 2; }

struct Split {
    Word16 hi, lo;
};
Split split(Word32 x) { return {static_cast<Word16>(detail::asr(x, 16)), static_cast<Word16>(detail::asr(x, 1) & 0x7fff)}; }

// Mpy_32 when neither high half is -32768 and both low halves are 0..32767 (see levinson.h).
Word32 product(Word16 h1, Word16 l1, Word16 h2, Word16 l2) {
    return 2 * h1 * h2 + 2 * detail::asr(h1 * l2, 15) + 2 * detail::asr(l1 * h2, 15);
}
Word32 product(Split a, Split b) { return product(a.hi, a.lo, b.hi, b.lo); }

// Mpy_32_16 with hi, n >= 0 and lo 0..32767: at most 2^31 - 2^17 + 2^16.
Word32 product16(Word16 hi, Word16 lo, Word16 n) { return 2 * hi * n + 2 * ((lo * n) >> 15); }

// norm_l of x >= 0.
int normalisation(Word32 x) { return x == 0 ? 0 : detail::count_leading_zeros(static_cast<UWord32>(x)) - 1; }

// Div_32 of num >= 0 by a denominator with hi >= 16383 (div_s's quotient,
// 32767 for equal values); only the final L_shl can saturate.
Word32 quotient(Word32 num, Split d) {
    const Word16 approx = d.hi == 16383 ? MAX_16 : static_cast<Word16>((Word32{16383} << 15) / d.hi);  // Q14
    const Split e = split(MAX_32 - product16(d.hi, d.lo, approx));
    const Split inverse = split(product16(e.hi, e.lo, approx));  // Q29
    return shifted_left(product(split(num), inverse), 2);
}

// 1 - K*K in split form (the magnitude of Mpy_32 of K with itself).
Split one_less_square(Split k) {
    const Word32 square = product(k, k);
    return split(MAX_32 - (square < 0 ? -square : square));
}

}  // namespace

bool levinson_scalar(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    // div_s of R[0] needs a high half of 16383 at least: the reference stops the process otherwise.
    bool plain = Rh[0] >= 16383;
    for (int j = 0; j <= M; j++) plain = plain && Rl[j] >= 0 && Rh[j] != MIN_16;
    if (!plain) return levinson_reference(Rh, Rl, A, rc, overflow);

    Split a[MP1], an[MP1];  // Q27

    // K = -R[1]/R[0]
    const Word32 r1 = joined(Rh[1], Rl[1]);
    Word32 t0 = quotient(magnitude(r1), {Rh[0], Rl[0]});
    if (r1 > 0) t0 = -t0;  // t0 >= 0, never MIN_32
    Split k = split(t0);
    rc[0] = k.hi;
    if (k.hi == MIN_16) return levinson_reference(Rh, Rl, A, rc, overflow);
    a[1] = split(detail::asr(t0, 4));

    // alpha = R[0] * (1 - K*K), normalised; positive, as R[0] and 1 - K*K are
    t0 = product(Split{Rh[0], Rl[0]}, one_less_square(k));
    int alp_exp = normalisation(t0);
    Split alpha = split(t0 << alp_exp);

    for (int i = 2; i <= M; i++) {
        // alpha is normalised, so only a zero one fails div_s: the reference stops the process on it.
        if (alpha.hi < 16383) return levinson_reference(Rh, Rl, A, rc, overflow);

        int64_t sum = 0;
        for (int j = 1; j < i; j++) sum = saturated(sum + product(Rh[j], Rl[j], a[i - j].hi, a[i - j].lo));
        const Word32 s = saturated(int64_t{shifted_left(static_cast<Word32>(sum), 4)} + joined(Rh[i], Rl[i]));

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

        // An[j] = A[j] + K*A[i-j], An[i] = K
        // A coefficient may reach -32768 (|a| = 16): it only ever meets K (never
        // -32768 here) and the R[j] (checked above) in a product.
        for (int j = 1; j < i; j++)
            an[j] = split(saturated(int64_t{product(k, a[i - j])} + joined(a[j].hi, a[j].lo)));
        an[i] = split(detail::asr(t2, 4));

        // alpha = alpha * (1 - K*K), renormalised
        t0 = product(alpha, one_less_square(k));
        const int n = normalisation(t0);
        alpha = split(t0 << n);
        alp_exp += n;

        for (int j = 1; j <= i; j++) a[j] = an[j];
    }

    // Q27 -> Q12 with rounding: L_shl by 1, then round, each saturating.
    Word32 flag = 0;
    A[0] = 4096;
    for (int i = 1; i <= M; i++) {
        Word32 t = joined(a[i].hi, a[i].lo);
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

void lag_window_reference(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow) {
    OperatorContext op(overflow);
    for (int i = 1; i <= m; i++) {
        const Word32 x = op.Mpy_32(r_h[i], r_l[i], w_h[i - 1], w_l[i - 1]);
        op.L_Extract(x, &r_h[i], &r_l[i]);
    }
    overflow = op.overflow_flag;
}

void lag_window_scalar(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow) {
    bool plain = true;
    for (int i = 1; i <= m; i++)
        plain = plain && r_l[i] >= 0 && r_h[i] != MIN_16 && w_l[i - 1] >= 0 && w_h[i - 1] != MIN_16;
    if (!plain) return lag_window_reference(r_h, r_l, w_h, w_l, m, overflow);
    for (int i = 1; i <= m; i++) {
        const Split r = split(product(r_h[i], r_l[i], w_h[i - 1], w_l[i - 1]));
        r_h[i] = r.hi;
        r_l[i] = r.lo;
    }
    // Each Mpy_32's mult writes 0 and, in this form, nothing saturates.
    if (m > 0) overflow = 0;
}

}  // namespace brenvo
