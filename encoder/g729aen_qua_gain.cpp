// Joint quantization of the pitch gain and the fixed-codebook gain: two-stage
// codebook (gbk1: 8 rows, gbk2: 16 rows), searched over 4 x 8 pre-selected rows.
//
// Correlation set c[i] * 2^-e[i]: c0 <y1,y1>, c1 -2<xn,y1>, c2 <y2,y2>,
// c3 -2<xn,y2>, c4 2<y1,y2>. The error minimised is
// gp^2 c0 + gp c1 + gc^2 c2 + gc c3 + gp gc c4.
#include "G729AEncoder.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

constexpr Word16 TAMED_BEST_PITCH = 481;     // Q9, 0.94: unquantized pitch gain cap under taming
constexpr Word16 INV_COEF = -17103;          // Q15, scale of the pre-selection coordinates

}  // namespace

// The error of every pre-selected pair (the reference version of the DSP
// layer's gains family). Strict comparison: of equal distances the first
// pair in search order stays.
void gain_search_reference(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                           Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j, tmp;
    Word16 g_pitch, g2_pitch, g_code, g2_code, g_pit_cod;
    Word32 L_tmp, L_dist_min, L_temp, L_acc;

    L_dist_min = MAX_32;
    *index1 = cand1;
    *index2 = cand2;

    for (i = 0; i < NCAN1; i++) {
        for (j = 0; j < NCAN2; j++) {
            const Word16 r1 = op.add(cand1, i);
            const Word16 r2 = op.add(cand2, j);
            g_pitch = op.add(gbk1[r1][0], gbk2[r2][0]);  // Q14
            if (tameflag == 1 && g_pitch >= TAMED_PITCH_LIMIT) {
                BRENVO_RARE_PATH(TamedGainPairSkipped);
                continue;
            }

            L_acc = op.L_deposit_l(gbk1[r1][1]);
            L_acc = op.L_add(L_acc, op.L_deposit_l(gbk2[r2][1]));  // Q13
            tmp = op.extract_l(op.L_shr(L_acc, 1));                // Q12
            g_code = op.mult(gcode0, tmp);
            g2_pitch = op.mult(g_pitch, g_pitch);
            g2_code = op.mult(g_code, g_code);
            g_pit_cod = op.mult(g_code, g_pitch);

            L_tmp = op.Mpy_32_16(coeff[0], coeff_lo[0], g2_pitch);
            L_temp = op.Mpy_32_16(coeff[1], coeff_lo[1], g_pitch);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[2], coeff_lo[2], g2_code);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[3], coeff_lo[3], g_code);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[4], coeff_lo[4], g_pit_cod);
            L_tmp = op.L_add(L_tmp, L_temp);

            if (op.L_sub(L_tmp, L_dist_min) < 0) {
                L_dist_min = L_tmp;
                *index1 = r1;
                *index2 = r2;
            }
        }
    }
    overflow = op.overflow_flag;
}

Word16 G729AEncoder::Qua_gain(const Word16 code[], const Word16 g_coeff[],
                              const Word16 exp_g_coeff[], Word16 L_subfr, Word16* gain_pit,
                              Word16* gain_cod, Word16 tameflag) {
    Word16 i, j, index1, index2;
    Word16 cand1, cand2;
    Word16 exp, gcode0, exp_gcode0, gcode0_q4, e_min;
    Word16 denom, inv_denom;
    Word16 exp1, exp2, exp_denom, exp_inv_denom, sft, tmp;
    Word16 coeff[5], coeff_lo[5];
    Word16 exp_min[5];
    Word32 L_gbk12;
    Word32 L_tmp, L_tmp1, L_tmp2, L_acc;
    Word16 best_gain[2];

    // MA prediction of the code gain: gcode0 * 2^-exp_gcode0.
    Gain_predict(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0);

    // 4 c0 c2 - c4^2, aligned to the smaller Q format.
    L_tmp1 = L_mult(g_coeff[0], g_coeff[2]);
    exp1 = add(add(exp_g_coeff[0], exp_g_coeff[2]), -1);
    L_tmp2 = L_mult(g_coeff[4], g_coeff[4]);
    exp2 = add(add(exp_g_coeff[4], exp_g_coeff[4]), 1);

    if (sub(exp1, exp2) > 0) {
        L_tmp = L_sub(L_shr(L_tmp1, sub(exp1, exp2)), L_tmp2);
        exp = exp2;
    } else {
        L_tmp = L_sub(L_tmp1, L_shr(L_tmp2, sub(exp2, exp1)));
        exp = exp1;
    }

    if (L_tmp > 0) {
        sft = norm_l(L_tmp);
        denom = extract_h(L_shl(L_tmp, sft));  // 16384..32767: div_s below is safe
        exp_denom = sub(add(exp, sft), 16);

        inv_denom = div_s(16384, denom);
        inv_denom = negate(inv_denom);
        exp_inv_denom = sub(29, exp_denom);

        // (2 c_a c_b - c_c c_d) / denominator, shifted by `out` into the upper half.
        auto ratio = [&](Word16 a, Word16 b, Word16 c, Word16 d, Word16 out) {
            Word32 L_1 = L_mult(g_coeff[a], g_coeff[b]);
            Word16 e_1 = add(exp_g_coeff[a], exp_g_coeff[b]);
            Word32 L_2 = L_mult(g_coeff[c], g_coeff[d]);
            Word16 e_2 = add(add(exp_g_coeff[c], exp_g_coeff[d]), 1);
            Word32 L_n;
            Word16 e_n;
            if (sub(e_1, e_2) > 0) {
                L_n = L_sub(L_shr(L_1, add(sub(e_1, e_2), 1)), L_shr(L_2, 1));
                e_n = sub(e_2, 1);
            } else {
                L_n = L_sub(L_shr(L_1, 1), L_shr(L_2, add(sub(e_2, e_1), 1)));
                e_n = sub(e_1, 1);
            }
            const Word16 s_n = norm_l(L_n);
            const Word16 nume = extract_h(L_shl(L_n, s_n));
            const Word16 exp_nume = sub(add(e_n, s_n), 16);
            const Word16 s_out = sub(add(exp_nume, exp_inv_denom), out);
            return extract_h(L_shr(L_mult(nume, inv_denom), s_out));
        };

        best_gain[0] = ratio(2, 1, 3, 4, 24);  // pitch gain, Q9
        if (tameflag == 1) {
            if (sub(best_gain[0], TAMED_BEST_PITCH) > 0) {
                BRENVO_RARE_PATH(TamedBestGainClamp);
                best_gain[0] = TAMED_BEST_PITCH;
            }
        }
        best_gain[1] = ratio(0, 3, 1, 4, 17);  // code gain, Q2

        // Predicted code gain in Q4 for the pre-selection.
        if (sub(exp_gcode0, 4) >= 0) {
            gcode0_q4 = shr(gcode0, sub(exp_gcode0, 4));
        } else {
            L_acc = L_deposit_l(gcode0);
            L_acc = L_shl(L_acc, sub(20, exp_gcode0));
            gcode0_q4 = extract_h(L_acc);
        }

        Gbk_presel(best_gain, &cand1, &cand2, gcode0_q4);
    } else {
        // Not positive only when y1 and y2 are proportional (then rounding
        // decides the sign): there is no unquantized optimum and div_s would
        // stop the process. Skip the estimate and search from the first rows.
        BRENVO_RARE_PATH(GainDenominatorDegenerate);
        cand1 = 0;
        cand2 = 0;
    }

    // Align the five error terms to one Q format and split them once.
    exp_min[0] = add(exp_g_coeff[0], 13);
    exp_min[1] = add(exp_g_coeff[1], 14);
    exp_min[2] = add(exp_g_coeff[2], sub(shl(exp_gcode0, 1), 21));
    exp_min[3] = add(exp_g_coeff[3], sub(exp_gcode0, 3));
    exp_min[4] = add(exp_g_coeff[4], sub(exp_gcode0, 4));

    e_min = exp_min[0];
    for (i = 1; i < 5; i++) {
        if (sub(exp_min[i], e_min) < 0) e_min = exp_min[i];
    }

    for (i = 0; i < 5; i++) {
        j = sub(exp_min[i], e_min);
        L_tmp = L_deposit_h(g_coeff[i]);
        L_tmp = L_shr(L_tmp, j);
        L_Extract(L_tmp, &coeff[i], &coeff_lo[i]);
    }

    // The pair with the smallest error.
    dsp().gain.gain_search(coeff, coeff_lo, gcode0, cand1, cand2, tameflag, &index1, &index2, overflow_flag);

    // Quantized gains: gain_pit Q14, gain_cod Q1.
    *gain_pit = add(gbk1[index1][0], gbk2[index2][0]);

    L_gbk12 = L_add(L_deposit_l(gbk1[index1][1]), L_deposit_l(gbk2[index2][1]));  // Q13
    tmp = extract_l(L_shr(L_gbk12, 1));                                          // Q12
    L_acc = L_mult(tmp, gcode0);
    L_acc = L_shl(L_acc, add(negate(exp_gcode0), 4));
    *gain_cod = extract_h(L_acc);

    Gain_update(past_qua_en, L_gbk12);

    return add(static_cast<Word16>(map1[index1] << 4), map2[index2]);
}

// Pre-selects the first rows cand1 (0..4) of gbk1 and cand2 (0..8) of gbk2
// from the unquantized gains: best_gain[0] Q9, best_gain[1] Q2, gcode0 Q4.
void G729AEncoder::Gbk_presel(const Word16 best_gain[], Word16* cand1, Word16* cand2,
                              Word16 gcode0) {
    Word16 acc_h;
    Word32 L_cfbg, L_preg, L_acc, x, y;

    // Rotate (best_gain[0], best_gain[1]) into the coordinates in which the
    // thresholds separate the codebook rows: x for gbk2, y for gbk1.
    L_cfbg = L_mult(coef[0][0], best_gain[0]);
    acc_h = extract_h(L_add(L_cfbg, L_shr(L_coef[1][1], 15)));
    L_preg = L_mult(acc_h, gcode0);

    L_acc = L_sub(L_shl(L_deposit_l(best_gain[1]), 7), L_preg);
    x = L_mult(extract_h(L_shl(L_acc, 2)), INV_COEF);

    acc_h = mult(extract_h(L_sub(L_cfbg, L_shr(L_coef[0][1], 10))), gcode0);
    L_acc = L_mult(acc_h, coef[1][0]);

    L_acc = L_sub(L_acc, L_shr(L_mult(coef[0][0], best_gain[1]), 3));
    y = L_mult(extract_h(L_shl(L_acc, 2)), INV_COEF);

    // Count the thresholds passed; they scale with gcode0, so a non-positive
    // gcode0 reverses the test.
    *cand1 = 0;
    *cand2 = 0;
    if (gcode0 > 0) {
        while (*cand1 < NCODE1 - NCAN1 && L_sub(y, L_shr(L_mult(thr1[*cand1], gcode0), 3)) > 0)
            *cand1 = add(*cand1, 1);
        while (*cand2 < NCODE2 - NCAN2 && L_sub(x, L_shr(L_mult(thr2[*cand2], gcode0), 5)) > 0)
            *cand2 = add(*cand2, 1);
    } else {
        while (*cand1 < NCODE1 - NCAN1 && L_sub(y, L_shr(L_mult(thr1[*cand1], gcode0), 3)) < 0)
            *cand1 = add(*cand1, 1);
        while (*cand2 < NCODE2 - NCAN2 && L_sub(x, L_shr(L_mult(thr2[*cand2], gcode0), 5)) < 0)
            *cand2 = add(*cand2, 1);
    }
}

}  // namespace brenvo
