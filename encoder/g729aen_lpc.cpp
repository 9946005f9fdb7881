// LP analysis (windowed autocorrelation, lag window, Levinson-Durbin) and the
// conversion of the LP filter to line spectral pairs.
//
// The autocorrelation, the lag window, the recursion and the root search
// with its Chebyshev series are stated here operator by operator (the
// reference versions of the DSP layer's LP analysis family, dsp/lpc.h); the
// members call the process's chosen versions.
#include "G729AEncoder.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {
constexpr Word16 NC_POL = M / 2;          // order of the reduced sum/difference polynomials
}  // namespace

// r[0..M] of the windowed 240 samples, normalised, in split form.
void autocorr_reference(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    Operators op(overflow);
    Word16 y[L_WINDOW];
    Word32 sum;
    Word16 i, norm;

    for (i = 0; i < L_WINDOW; i++) y[i] = op.mult_r(x[i], window[i]);

    // Energy; on saturation divide the windowed samples by 4 and start over.
    // shr() leaves the flag alone, so the loop test sees the L_mac overflow.
    do {
        op.overflow_flag = 0;
        // Starts at 1, never zero, so r_h[0] >= 16384 after normalisation.
        sum = mac_chain_reference(1, y, y, L_WINDOW, op.overflow_flag);
        if (op.overflow_flag != 0) {
            BRENVO_RARE_PATH(AutocorrOverflow);
            for (i = 0; i < L_WINDOW; i++) y[i] = op.shr(y[i], 2);
        }
    } while (op.overflow_flag != 0);

    norm = op.norm_l(sum);
    sum = op.L_shl(sum, norm);
    op.L_Extract(sum, &r_h[0], &r_l[0]);

    // The other lags use the shift of r[0], so they stay below it.
    for (i = 1; i <= M; i++) {
        sum = mac_chain_reference(0, y, y + i, L_WINDOW - i, op.overflow_flag);
        sum = op.L_shl(sum, norm);
        op.L_Extract(sum, &r_h[i], &r_l[i]);
    }
    overflow = op.overflow_flag;
}

void G729AEncoder::Autocorr(const Word16 x[], Word16 r_h[], Word16 r_l[]) {
    dsp().lpc.autocorr(x, hamwindow, r_h, r_l, overflow_flag);
}

// r[1..m] times the lag window, in split form.
void lag_window_reference(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow) {
    Operators op(overflow);
    for (int i = 1; i <= m; i++) {
        const Word32 x = op.Mpy_32(r_h[i], r_l[i], w_h[i - 1], w_l[i - 1]);
        op.L_Extract(x, &r_h[i], &r_l[i]);
    }
    overflow = op.overflow_flag;
}

void G729AEncoder::Lag_window(Word16 m, Word16 r_h[], Word16 r_l[]) {
    dsp().lpc.lag_window(r_h, r_l, lag_h, lag_l, m, overflow_flag);
}

// Order-10 recursion in split form. Coefficients are kept in Q27 (Ah/Al) so
// that |a| up to 16 fits; alpha is the normalised prediction-error energy.
bool levinson_reference(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    Operators op(overflow);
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

// An unstable step returns the last stable filter and leaves old_A/old_rc alone.
void G729AEncoder::Levinson(const Word16 Rh[], const Word16 Rl[], Word16 A[], Word16 rc[]) {
    if (!dsp().lpc.levinson(Rh, Rl, A, rc, overflow_flag)) {
        BRENVO_RARE_PATH(LevinsonUnstable);
        Copy(old_A, A, MP1);
        rc[0] = old_rc[0];
        rc[1] = old_rc[1];
        return;
    }
    for (Word16 i = 1; i <= M; i++) old_A[i] = A[i];  // old_A[0] stays 4096
    old_rc[0] = rc[0];
    old_rc[1] = rc[1];
}

// Chebps_11 and Chebps_10 in one: T_n(x) + f[1]T_(n-1)(x) + ... +
// f[n-1]T_1(x) + f[n]/2 by the backward
// recursion b_k = 2x b_(k+1) - b_(k+2) + f[k], running terms in split form;
// one_hi is 1.0 as a high half, two_x the multiplier that makes 2x,
// final_shift the step to Q30.
Word16 chebyshev_reference(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                           Word32& overflow) {
    Operators e(overflow);
    Word16 b0_h, b0_l, b1_h, b1_l;
    Word16 b2_h = one_hi;
    Word16 b2_l = 0;

    Word32 t0 = e.L_mult(x, two_x);
    t0 = e.L_mac(t0, f[1], 4096);  // 2x + f[1]
    e.L_Extract(t0, &b1_h, &b1_l);

    for (Word16 i = 2; i < n; i++) {
        t0 = e.Mpy_32_16(b1_h, b1_l, x);
        t0 = e.L_shl(t0, 1);  // 2x*b1
        t0 = e.L_mac(t0, b2_h, static_cast<Word16>(-32768));
        t0 = e.L_msu(t0, b2_l, 1);  // - b2
        t0 = e.L_mac(t0, f[i], 4096);  // + f[i]
        e.L_Extract(t0, &b0_h, &b0_l);
        b2_h = b1_h;
        b2_l = b1_l;
        b1_h = b0_h;
        b1_l = b0_l;
    }

    t0 = e.Mpy_32_16(b1_h, b1_l, x);  // x*b1, not doubled
    t0 = e.L_mac(t0, b2_h, static_cast<Word16>(-32768));
    t0 = e.L_msu(t0, b2_l, 1);
    t0 = e.L_mac(t0, f[n], 2048);  // + f[n]/2

    t0 = e.L_shl(t0, final_shift);  // saturating
    overflow = e.overflow_flag;
    return e.extract_h(t0);
}

namespace {

// The roots of f1 and f2 found alternately on the cosine grid from +1
// towards -1; cheb(ip, j, x) is the series of f1 (ip 0) or f2 (ip 1) at x,
// which is grid[j] for j >= 0. Its last operator, a sub, writes the flag.
template <typename Cheb>
void root_search(Operators& op, Cheb cheb, Word16 lsp[], const Word16 old_lsp[]) {
    Word16 i, j, nf, ip;
    Word16 xlow, ylow, xhigh, yhigh, xmid, ymid, xint;
    Word16 x, y, sign, exp;
    Word32 t0;

    nf = 0;
    ip = 0;  // 0: looking for a root of f1, 1: of f2

    xlow = grid[0];
    ylow = cheb(ip, 0, xlow);

    j = 0;
    while ((nf < M) && (j < GRID_POINTS)) {
        j = op.add(j, 1);
        xhigh = xlow;
        yhigh = ylow;
        xlow = grid[j];
        ylow = cheb(ip, j, xlow);

        if (op.L_mult(ylow, yhigh) <= 0) {  // sign change, or a zero at either end
            for (i = 0; i < 2; i++) {
                xmid = op.add(op.shr(xlow, 1), op.shr(xhigh, 1));
                ymid = cheb(ip, -1, xmid);
                if (op.L_mult(ylow, ymid) <= 0) {
                    yhigh = ymid;
                    xhigh = xmid;
                } else {
                    ylow = ymid;
                    xlow = xmid;
                }
            }

            // Linear interpolation: xint = xlow - ylow*(xhigh-xlow)/(yhigh-ylow)
            x = op.sub(xhigh, xlow);
            y = op.sub(yhigh, ylow);
            if (y == 0) {
                xint = xlow;
            } else {
                sign = y;
                y = op.abs_s(y);
                exp = op.norm_s(y);
                y = op.shl(y, exp);
                y = op.div_s(16383, y);  // y >= 16384 here, so always a valid division
                t0 = op.L_mult(x, y);
                t0 = op.L_shr(t0, op.sub(20, exp));
                y = op.extract_l(t0);  // slope in Q11
                if (sign < 0) y = op.negate(y);
                t0 = op.L_mult(ylow, y);
                t0 = op.L_shr(t0, 11);
                xint = op.sub(xlow, op.extract_l(t0));
            }

            lsp[nf] = xint;
            xlow = xint;
            nf = op.add(nf, 1);

            ip = static_cast<Word16>(1 - ip);
            ylow = cheb(ip, -1, xlow);
        }
    }

    // Fewer than 10 roots: keep the previous vector whole.
    if (op.sub(nf, M) < 0) {
        BRENVO_RARE_PATH(AzLspRootFallback);
        op.Copy(old_lsp, lsp, M);
    }
}

}  // namespace

void lsp_roots_reference(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                         const Word16* old_lsp, Word32& overflow) {
    Operators op(overflow);
    root_search(
        op,
        [&](int ip, int, Word16 x) {
            return chebyshev_reference(x, ip ? f2 : f1, NC_POL, scale.one_hi, scale.two_x, scale.final_shift,
                                       op.overflow_flag);
        },
        lsp, old_lsp);
    overflow = op.overflow_flag;
}

// Roots of F1 (sum) and F2 (difference polynomial, trivial roots removed),
// found alternately on the cosine grid from +1 towards -1. Coefficients are
// in Q11; if a sum or difference overflows Q11 the whole frame uses Q10.
void G729AEncoder::Az_lsp(const Word16 a[], Word16 lsp[], const Word16 old_lsp[]) {
    Word16 i, x;
    Word16 f1[NC_POL + 1], f2[NC_POL + 1];
    Word32 t0;

    // f1, f2 with 1.0 = one (Q11: 2048, Q10: 1024); true if a step saturated.
    auto build = [&](Word16 one, Word16 half) {
        bool saturated = false;
        f1[0] = one;
        f2[0] = one;
        for (i = 0; i < NC_POL; i++) {
            overflow_flag = 0;
            t0 = L_mult(a[i + 1], half);
            t0 = L_mac(t0, a[M - i], half);
            x = extract_h(t0);  // a[i+1] + a[M-i]
            if (overflow_flag) saturated = true;

            overflow_flag = 0;
            f1[i + 1] = sub(x, f1[i]);
            if (overflow_flag) saturated = true;

            overflow_flag = 0;
            t0 = L_mult(a[i + 1], half);
            t0 = L_msu(t0, a[M - i], half);
            x = extract_h(t0);  // a[i+1] - a[M-i]
            if (overflow_flag) saturated = true;

            overflow_flag = 0;
            f2[i + 1] = add(x, f2[i]);
            if (overflow_flag) saturated = true;
        }
        return saturated;
    };

    const ChebyshevScale* scale = &kChebyshevQ11;
    if (build(2048, 16384)) {
        BRENVO_RARE_PATH(AzLspQ10);
        build(1024, 8192);  // taken as it comes, saturated or not
        scale = &kChebyshevQ10;
    }

    dsp().lpc.lsp_roots(f1, f2, *scale, lsp, old_lsp, overflow_flag);
}

}  // namespace brenvo
