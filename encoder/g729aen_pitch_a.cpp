// Pitch analysis: the once-per-frame open-loop estimate and the per-subframe
// closed-loop search with 1/3-sample resolution, its delay coding and gain.
#include "G729AEncoder.h"
#include "kernels.h"
#include "rare_path.h"

namespace brenvo {

// sum from 0 of L_mac(x[i], y[i]), i = 0..lg-1 (kernels/mac_chain.cpp).
Word32 G729AEncoder::Dot_Product(const Word16 x[], const Word16 y[], Word16 lg) {
    return kernels().mac_chain(0, x, y, lg, overflow_flag);
}

// signal[-pit_max .. L_frame-1] is read; the result lies in 20..143.
// Every correlation and energy takes every second sample only.
Word16 G729AEncoder::Pitch_ol_fast(const Word16 signal[], Word16 pit_max, Word16 L_frame) {
    return kernels().pitch_ol(signal, pit_max, L_frame, overflow_flag);
}

// cur_exc points at the subframe in the excitation history; on return
// cur_exc[0..L_subfr-1] holds the adaptive-codebook vector of the chosen delay.
// Correlations are taken against the backward-filtered target, so candidates
// need no filtering. Ties keep the smaller delay, then fraction 0, then -1.
Word16 G729AEncoder::Pitch_fr3_fast(Word16 cur_exc[], const Word16 xn[], const Word16 h[],
                                    Word16 L_subfr, Word16 t0_min, Word16 t0_max, Word16 i_subfr,
                                    Word16* pit_frac) {
    Word16 t0;
    Word16 Dn[L_SUBFR];
    Word16 exc_tmp[L_SUBFR];
    Word32 max, corr;

    Cor_h_X(h, xn, Dn);

    // Integer delay (kernels/pitch_search.cpp).
    t0 = kernels().pitch_search(Dn, cur_exc, t0_min, t0_max, overflow_flag);

    Pred_lt_3(cur_exc, t0, 0, L_subfr);
    max = Dot_Product(Dn, cur_exc, L_subfr);
    *pit_frac = 0;

    // First subframe: delays above 84 are coded without a fraction.
    if (i_subfr == 0 && sub(t0, 84) > 0) return t0;

    Copy(cur_exc, exc_tmp, L_subfr);

    Pred_lt_3(cur_exc, t0, -1, L_subfr);
    corr = Dot_Product(Dn, cur_exc, L_subfr);
    if (L_sub(corr, max) > 0) {
        max = corr;
        *pit_frac = -1;
        Copy(cur_exc, exc_tmp, L_subfr);
    }

    Pred_lt_3(cur_exc, t0, 1, L_subfr);
    corr = Dot_Product(Dn, cur_exc, L_subfr);
    if (L_sub(corr, max) > 0) {
        *pit_frac = 1;
    } else {
        Copy(exc_tmp, cur_exc, L_subfr);
    }
    return t0;
}

// First subframe: 8-bit index (3*T0 - 58 + frac up to 85, T0 + 112 above) and
// the 10-delay window of the second. Second subframe: 5 bits relative to T0_min.
Word16 G729AEncoder::Enc_lag3(Word16 T0, Word16 T0_frac, Word16* T0_min, Word16* T0_max,
                              Word16 pit_min, Word16 pit_max, Word16 pit_flag) {
    Word16 index, i;

    BRENVO_RARE_PATH_IF(T0 == pit_min, PitchDelayMin);
    BRENVO_RARE_PATH_IF(T0 == pit_max, PitchDelayMax);
    if (pit_flag == 0) {
        if (sub(T0, 85) <= 0) {
            index = add(sub(add(add(T0, T0), T0), 58), T0_frac);
        } else {
            index = add(T0, 112);
        }

        *T0_min = sub(T0, 5);
        if (sub(*T0_min, pit_min) < 0) {
            BRENVO_RARE_PATH(PitchSecondWindowLowClamp);
            *T0_min = pit_min;
        }
        *T0_max = add(*T0_min, 9);
        if (sub(*T0_max, pit_max) > 0) {
            BRENVO_RARE_PATH(PitchSecondWindowHighClamp);
            *T0_max = pit_max;
            *T0_min = sub(pit_max, 9);
        }
    } else {
        i = sub(T0, *T0_min);
        i = add(add(i, i), i);
        index = add(add(i, 2), T0_frac);
    }
    return index;
}

// Gain <xn,y1>/<y1,y1> in Q14, 0..19661 (1.2). g_coeff gets both correlations
// as (mantissa, 15 - shift) pairs for the gain quantizer.
Word16 G729AEncoder::G_pitch(const Word16 xn[], const Word16 y1[], Word16 g_coeff[],
                             Word16 L_subfr) {
    Word16 xy, yy, exp_xy, exp_yy, gain;
    Word32 s;
    Word16 scaled_y1[L_SUBFR];

    // Only a saturated sum needs y1/4.
    auto scale_y1 = [&]() {
        for (Word16 k = 0; k < L_subfr; k++) scaled_y1[k] = shr(y1[k], 2);
        return scaled_y1;
    };
    // <v,v> + 1: starting at 1 keeps it from being zero.
    auto energy = [&](const Word16* v) { return kernels().mac_chain(1, v, v, L_subfr, overflow_flag); };
    auto normalise = [&](Word32 sum, Word16* e) {
        *e = norm_l(sum);
        return round(L_shl(sum, *e));
    };

    // Both first sums of a subframe in one pass (kernels/gain_correlations.cpp).
    // When neither chain saturates, each is the value its chain below would
    // give from a cleared flag, which it would leave at 0; otherwise the
    // chains run in turn.
    Word32 sums[2] = {};
    bool exact = false;
    if (L_subfr == L_SUBFR) {
        const Word16* const with[2] = {y1, xn};
        const Word32 start[2] = {1, 0};
        Word32 saturated = 0;
        kernels().gain_correlations(y1, with, start, 2, sums, saturated);
        exact = saturated == 0;
    }

    // <y1,y1>, redone on y1/4 if it saturated.
    overflow_flag = 0;
    s = exact ? sums[0] : energy(y1);
    if (overflow_flag == 0) {
        yy = normalise(s, &exp_yy);
    } else {
        BRENVO_RARE_PATH(PitchGainEnergyOverflow);
        yy = normalise(energy(scale_y1()), &exp_yy);
        exp_yy = sub(exp_yy, 4);
    }

    // <xn,y1>, redone against y1/4 if it saturated.
    overflow_flag = 0;
    s = exact ? sums[1] : Dot_Product(xn, y1, L_subfr);
    if (overflow_flag == 0) {
        xy = normalise(s, &exp_xy);
    } else {
        BRENVO_RARE_PATH(PitchGainCorrOverflow);
        xy = normalise(Dot_Product(xn, scale_y1(), L_subfr), &exp_xy);
        exp_xy = sub(exp_xy, 2);
    }

    g_coeff[0] = yy;
    g_coeff[1] = sub(15, exp_yy);
    g_coeff[2] = xy;
    g_coeff[3] = sub(15, exp_xy);

    if (xy <= 0) {
        g_coeff[3] = -15;
        return 0;
    }

    // xy and yy are both normalised into 16384..32767, so xy/2 < yy: div_s is safe.
    gain = div_s(shr(xy, 1), yy);
    gain = shr(gain, sub(exp_xy, exp_yy));
    if (sub(gain, 19661) > 0) {
        BRENVO_RARE_PATH(PitchGainClamp);
        gain = 19661;
    }
    return gain;
}

}  // namespace brenvo
