// Pitch analysis: the once-per-frame open-loop estimate and the per-subframe
// closed-loop search with 1/3-sample resolution, its delay coding and gain.
//
// The open-loop search and the closed-loop search's integer delay are stated
// here operator by operator (the reference versions of the DSP layer's pitch
// family, dsp/pitch.h); the members call the process's chosen versions.
#include "G729AEncoder.h"
#include "rare_path.h"

namespace brenvo {

// sum from 0 of L_mac(x[i], y[i]), i = 0..lg-1 (the chain is stated in common/util.cpp).
Word32 G729AEncoder::Dot_Product(const Word16 x[], const Word16 y[], Word16 lg) {
    return dsp().pitch.mac_chain(0, x, y, lg, overflow_flag);
}

namespace {
constexpr int OL_BUF = PIT_MAX + L_FRAME;  // largest pit_max + L_frame accepted
}  // namespace

// Section maximum times 1/sqrt(energy at its delay).
Word16 pitch_ol_normalised(Operators& op, Word32 max, Word32 ener) {
    Word16 max_h, max_l, ener_h, ener_l;
    ener = op.Inv_sqrt(ener);
    op.L_Extract(max, &max_h, &max_l);
    op.L_Extract(ener, &ener_h, &ener_l);
    return op.extract_l(op.Mpy_32(max_h, max_l, ener_h, ener_l));
}

// The delay of the three sections' normalised maxima. Its last operator, a
// sub, writes the flag.
Word16 pitch_ol_decide(Operators& op, Word16 T1, Word16 max1, Word16 T2, Word16 max2, Word16 T3, Word16 max3) {
    Word16 i, j;

    // Favour a shorter delay whose multiple is the longer one.
    i = op.sub(op.shl(T2, 1), T3);  // 2*T2 - T3
    j = op.sub(op.abs_s(i), 5);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourDouble2);
        max2 = op.add(max2, op.shr(max3, 2));
    }
    i = op.add(i, T2);  // 3*T2 - T3
    j = op.sub(op.abs_s(i), 7);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourTriple2);
        max2 = op.add(max2, op.shr(max3, 2));
    }

    i = op.sub(op.shl(T1, 1), T2);  // 2*T1 - T2
    j = op.sub(op.abs_s(i), 5);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourDouble1);
        max1 = op.add(max1, op.mult(max2, 6554));  // 0.2 in Q15
    }
    i = op.add(i, T1);  // 3*T1 - T2
    j = op.sub(op.abs_s(i), 7);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourTriple1);
        max1 = op.add(max1, op.mult(max2, 6554));
    }

    if (op.sub(max1, max2) < 0) {
        max1 = max2;
        T1 = T2;
    }
    if (op.sub(max1, max3) < 0) T1 = T3;
    BRENVO_RARE_PATH_ID(T1 < 40 ? RarePath::PitchOlRange1
                                : T1 < 80 ? RarePath::PitchOlRange2 : RarePath::PitchOlRange3);
    return T1;
}

// signal[-pit_max .. L_frame-1] is read; the result lies in 20..143.
// Every correlation and energy takes every second sample only.
Word16 pitch_ol_reference(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    Operators op(overflow);
    Word16 scal_buf[OL_BUF];
    Word16* scal_sig = scal_buf + pit_max;  // indexed like signal
    Word16 i, T1, T2, T3, max1, max2, max3;
    Word32 sum, max, corr;

    // Scale so that the correlations neither saturate nor lose precision.
    op.overflow_flag = 0;
    sum = 0;
    for (i = static_cast<Word16>(-pit_max); i < L_frame; i = static_cast<Word16>(i + 2))
        sum = op.L_mac(sum, signal[i], signal[i]);

    if (op.overflow_flag == 1) {
        BRENVO_RARE_PATH(PitchOlOverflow);
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = op.shr(signal[i], 3);
    } else if (op.L_sub(sum, 1048576L) < 0) {  // below 2^20
        BRENVO_RARE_PATH(PitchOlQuiet);
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = op.shl(signal[i], 3);
    } else {
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = signal[i];
    }

    auto correlate = [&](Word16 d) {
        Word32 c = 0;
        for (Word16 k = 0; k < L_frame; k = static_cast<Word16>(k + 2))
            c = op.L_mac(c, scal_sig[k], scal_sig[k - d]);
        return c;
    };
    // The energy at the section's best delay starts at 1.
    auto normalise = [&](Word32 m, Word16 T) {
        Word32 ener = 1;
        for (Word16 k = 0; k < L_frame; k = static_cast<Word16>(k + 2))
            ener = op.L_mac(ener, scal_sig[k - T], scal_sig[k - T]);
        return pitch_ol_normalised(op, m, ener);
    };
    // Strict comparison: of equal correlations the smaller delay stays.
    auto search = [&](Word16 first, Word16 last, Word16 step, Word32* best) {
        Word32 m = MIN_32;
        Word16 T = first;
        for (Word16 d = first; d <= last; d = static_cast<Word16>(d + step)) {
            const Word32 c = correlate(d);
            if (op.L_sub(c, m) > 0) {
                m = c;
                T = d;
            }
        }
        *best = m;
        return T;
    };

    T1 = search(20, 39, 1, &max);
    max1 = normalise(max, T1);

    T2 = search(40, 79, 1, &max);
    max2 = normalise(max, T2);

    // Even delays only, then the two odd neighbours of the winner (t+1 first).
    T3 = search(80, 142, 2, &max);
    i = T3;
    corr = correlate(static_cast<Word16>(i + 1));
    if (op.L_sub(corr, max) > 0) {
        max = corr;
        T3 = static_cast<Word16>(i + 1);
    }
    corr = correlate(static_cast<Word16>(i - 1));
    if (op.L_sub(corr, max) > 0) {
        max = corr;
        T3 = static_cast<Word16>(i - 1);
    }
    max3 = normalise(max, T3);

    T1 = pitch_ol_decide(op, T1, max1, T2, max2, T3, max3);
    overflow = op.overflow_flag;
    return T1;
}

Word16 G729AEncoder::Pitch_ol_fast(const Word16 signal[], Word16 pit_max, Word16 L_frame) {
    return dsp().pitch.pitch_ol(signal, pit_max, L_frame, overflow_flag);
}

// The integer delay of the closed-loop search: correlations of dn with the
// past excitation exc[-t ..].
// Strict comparison: of equal correlations the smaller delay stays.
Word16 pitch_search_reference(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    Operators op(overflow);
    Word16 t, t0;
    Word32 max, corr;

    max = MIN_32;
    t0 = t_min;
    for (t = t_min; t <= t_max; t++) {
        corr = 0;  // Dot_Product(dn, &exc[-t], L_SUBFR)
        for (Word16 i = 0; i < L_SUBFR; i++) corr = op.L_mac(corr, dn[i], exc[i - t]);
        if (op.L_sub(corr, max) > 0) {
            max = corr;
            t0 = t;
        }
    }
    overflow = op.overflow_flag;
    return t0;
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

    t0 = dsp().pitch.pitch_search(Dn, cur_exc, t0_min, t0_max, overflow_flag);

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
    auto energy = [&](const Word16* v) { return dsp().pitch.mac_chain(1, v, v, L_subfr, overflow_flag); };
    auto normalise = [&](Word32 sum, Word16* e) {
        *e = norm_l(sum);
        return round(L_shl(sum, *e));
    };

    // Both first sums of a subframe in one pass (the gain correlations, g729aen_cor_func.cpp).
    // When neither chain saturates, each is the value its chain below would
    // give from a cleared flag, which it would leave at 0; otherwise the
    // chains run in turn.
    Word32 sums[2] = {};
    bool exact = false;
    if (L_subfr == L_SUBFR) {
        const Word16* const with[2] = {y1, xn};
        const Word32 start[2] = {1, 0};
        Word32 saturated = 0;
        dsp().gain.gain_correlations(y1, with, start, 2, sums, saturated);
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
