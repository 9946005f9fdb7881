// LP analysis (windowed autocorrelation, lag window, Levinson-Durbin) and the
// conversion of the LP filter to line spectral pairs.
#include "G729AEncoder.h"
#include "chebyshev.h"
#include "kernels.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {
constexpr Word16 NC_POL = M / 2;          // order of the reduced sum/difference polynomials
}  // namespace

// r[0..M] of the windowed 240 samples, normalised, in split form
// (kernels/autocorr.cpp); the energy's saturation retry is inside.
void G729AEncoder::Autocorr(const Word16 x[], Word16 r_h[], Word16 r_l[]) {
    kernels().autocorr(x, hamwindow, r_h, r_l, overflow_flag);
}

// r[1..m] times the lag window (kernels/levinson.cpp).
void G729AEncoder::Lag_window(Word16 m, Word16 r_h[], Word16 r_l[]) {
    kernels().lag_window(r_h, r_l, lag_h, lag_l, m, overflow_flag);
}

// The recursion is a kernel (kernels/levinson.cpp). An unstable step returns
// the last stable filter and leaves old_A/old_rc alone.
void G729AEncoder::Levinson(const Word16 Rh[], const Word16 Rl[], Word16 A[], Word16 rc[]) {
    if (!kernels().levinson(Rh, Rl, A, rc, overflow_flag)) {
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

    kernels().lsp_roots(f1, f2, *scale, lsp, old_lsp, overflow_flag);
}

// T_n(x) + f[1]T_(n-1)(x) + ... + f[n-1]T_1(x) + f[n]/2 (kernels/chebyshev.cpp).
// Q11 coefficients run in Q24 (1.0 = 256 << 16), Q10 ones in Q23; the final
// shift brings either to Q30, so the high half is the Q14 result.
Word16 G729AEncoder::Chebps_11(Word16 x, const Word16 f[], Word16 n) {
    return kernels().chebyshev(x, f, n, kChebyshevQ11.one_hi, kChebyshevQ11.two_x, kChebyshevQ11.final_shift,
                               overflow_flag);
}

Word16 G729AEncoder::Chebps_10(Word16 x, const Word16 f[], Word16 n) {
    return kernels().chebyshev(x, f, n, kChebyshevQ10.one_hi, kChebyshevQ10.two_x, kChebyshevQ10.final_shift,
                               overflow_flag);
}

}  // namespace brenvo
