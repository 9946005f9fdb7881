// Levinson-Durbin recursion: the operator version and its plain twin.
#include "levinson.h"

#include <cstdint>

#include "levinson_plain.h"
#include "operators.h"

namespace brenvo {

using levinson_plain::RC_LIMIT;
using levinson_plain::product;
using levinson_plain::split;
using levinson_plain::Split;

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

bool levinson_scalar(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    return levinson_plain::run<levinson_plain::ScalarSteps>(Rh, Rl, A, rc, overflow);
}

void lag_window_reference(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow) {
    Operators op(overflow);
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
