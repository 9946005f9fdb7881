// Per-frame analysis: LP filter, LSP quantization, weighted speech, open-loop
// pitch, then per subframe the closed-loop pitch, the algebraic codebook and
// the gains, and the updates that carry the stream to the next frame.
#include <cstring>

#include "G729AEncoder.h"
#include "rare_path.h"

namespace brenvo {

namespace {
constexpr Word16 GAMMA_TILT = 22938;  // 0.7 in Q15, tilt of the weighted-speech filter
constexpr Word16 GPCLIP = 15564;      // 0.95 in Q14, pitch gain limit under taming
}  // namespace

// The codebook target xn2 = xn - gain_pit y1 (the reference version of the
// DSP layer's excitation family, like the memory update below).
void pitch_removed_reference(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow) {
    Operators op(overflow);
    Word16 i, temp;
    for (i = 0; i < L_SUBFR; i++) {
        const Word32 L_temp = op.L_mult(y1[i], gain_pit);
        temp = op.extract_h(op.L_shl(L_temp, 1));
        xn2[i] = op.sub(xn[i], temp);
    }
    overflow = op.overflow_flag;
}

// The weighted error of the subframe's last 10 samples, the memory of the
// next subframe's target: xn - (gain_pit y1 + gain_code y2).
void filter_memory_reference(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                             Word16* mem_w0, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j, k, temp;
    for (i = L_SUBFR - M, j = 0; i < L_SUBFR; i++, j++) {
        Word32 L_temp = op.L_mult(y1[i], gain_pit);
        L_temp = op.L_shl(L_temp, 1);
        temp = op.extract_h(L_temp);

        L_temp = op.L_mult(y2[i], gain_code);
        L_temp = op.L_shl(L_temp, 2);
        k = op.extract_h(L_temp);

        mem_w0[j] = op.sub(xn[i], op.add(temp, k));
    }
    overflow = op.overflow_flag;
}

void G729AEncoder::Init_Coder_ld8a() {
    new_speech = old_speech + L_WINDOW - L_FRAME;  // 160
    speech = new_speech - L_NEXT;                  // 120
    p_window = old_speech;                         // 0
    wsp = old_wsp + PIT_MAX;
    exc = old_exc + L_EXC_PAST;

    Set_zero(old_speech, L_WINDOW);
    Set_zero(old_exc, L_EXC_PAST);
    Set_zero(old_wsp, PIT_MAX);
    Set_zero(mem_w, M);
    Set_zero(mem_w0, M);
    Set_zero(mem_zero, M);
    sharp = SHARP_MIN;

    Copy(lsp_old, lsp_old_q, M);
    Lsp_encw_reset();
    Init_exc_err();
}

void G729AEncoder::Coder_ld8a(Word16 ana[]) {
    Word16 Aq_t[MP1 * 2];  // quantized filters of both subframes, Q12
    Word16 Ap_t[MP1 * 2];  // weighted filters A(z/gamma), Q12
    Word16* Ap;

    Word16 h1[L_SUBFR];    // impulse response, Q12
    Word16 xn[L_SUBFR];    // pitch target
    Word16 xn2[L_SUBFR];   // codebook target
    Word16 code[L_SUBFR];  // fixed codevector, Q13
    Word16 y1[L_SUBFR];    // filtered adaptive vector
    Word16 y2[L_SUBFR];    // filtered fixed codevector, Q12
    Word16 g_coeff[4];
    Word16 g_coeff_cs[5];
    Word16 exp_g_coeff_cs[5];

    Word16 i, i_subfr;
    Word16 T_op, T0, T0_min, T0_max, T0_frac;
    Word16 gain_pit, gain_code, index;
    Word16 taming;
    Word16 sign = 0;

    // ---- LP analysis, LSPs and their quantization ----
    {
        Word16 r_l[MP1], r_h[MP1];
        Word16 rc[M];
        Word16 lsp_new[M], lsp_new_q[M];

        Autocorr(p_window, r_h, r_l);
        Lag_window(M, r_h, r_l);
        Levinson(r_h, r_l, Ap_t, rc);  // unquantized A(z) parked in Ap_t

        Az_lsp(Ap_t, lsp_new, lsp_old);
        Qua_lsp(lsp_new, lsp_new_q, ana);
        ana += 2;

        Int_qlpc(lsp_old_q, lsp_new_q, Aq_t);

        // Weighting uses the quantized filters.
        Weight_Az(&Aq_t[0], GAMMA1, M, &Ap_t[0]);
        Weight_Az(&Aq_t[MP1], GAMMA1, M, &Ap_t[MP1]);

        Copy(lsp_new, lsp_old, M);
        Copy(lsp_new_q, lsp_old_q, M);
    }

    // ---- LP residual of the frame into exc ----
    Residu(&Aq_t[0], &speech[0], &exc[0], L_SUBFR);
    Residu(&Aq_t[MP1], &speech[L_SUBFR], &exc[L_SUBFR], L_SUBFR);

    // ---- Weighted speech: A(z/gamma)(1 - 0.7z^-1), order-11 term dropped ----
    {
        Word16 Ap1[MP1];

        Ap = Ap_t;
        Ap1[0] = 4096;
        for (i = 1; i <= M; i++) Ap1[i] = sub(Ap[i], mult(Ap[i - 1], GAMMA_TILT));
        Syn_filt(Ap1, &exc[0], &wsp[0], L_SUBFR, mem_w, 1);

        Ap += MP1;
        for (i = 1; i <= M; i++) Ap1[i] = sub(Ap[i], mult(Ap[i - 1], GAMMA_TILT));
        Syn_filt(Ap1, &exc[L_SUBFR], &wsp[L_SUBFR], L_SUBFR, mem_w, 1);
    }

    // ---- Open-loop pitch and the first subframe's 7-delay window ----
    T_op = Pitch_ol_fast(wsp, PIT_MAX, L_FRAME);

    T0_min = sub(T_op, 3);
    if (sub(T0_min, PIT_MIN) < 0) {
        BRENVO_RARE_PATH(PitchWindowLowClamp);
        T0_min = PIT_MIN;
    }
    T0_max = add(T0_min, 6);
    if (sub(T0_max, PIT_MAX) > 0) {
        BRENVO_RARE_PATH(PitchWindowHighClamp);
        T0_max = PIT_MAX;
        T0_min = sub(PIT_MAX, 6);
    }

    // ---- Subframe loop ----
    Ap = Ap_t;
    for (i_subfr = 0; i_subfr < L_FRAME; i_subfr += L_SUBFR) {
        // Impulse response of the weighted synthesis filter (zero tail as memory).
        h1[0] = 4096;
        Set_zero(&h1[1], L_SUBFR - 1);
        Syn_filt(Ap, h1, h1, L_SUBFR, &h1[1], 0);

        // Target: residual through the weighted synthesis filter from mem_w0.
        Syn_filt(Ap, &exc[i_subfr], xn, L_SUBFR, mem_w0, 0);

        // Closed-loop pitch; leaves the adaptive vector in exc.
        T0 = Pitch_fr3_fast(&exc[i_subfr], xn, h1, L_SUBFR, T0_min, T0_max, i_subfr, &T0_frac);

        index = Enc_lag3(T0, T0_frac, &T0_min, &T0_max, PIT_MIN, PIT_MAX, i_subfr);
        *ana++ = index;
        if (i_subfr == 0) *ana++ = Parity_Pitch(index);

        // Filtered adaptive vector and its gain.
        Syn_filt(Ap, &exc[i_subfr], y1, L_SUBFR, mem_zero, 0);
        gain_pit = G_pitch(xn, y1, g_coeff, L_SUBFR);

        taming = test_err(T0, T0_frac);
        if (taming == 1) {
            BRENVO_RARE_PATH(TamingEngaged);
            if (sub(gain_pit, GPCLIP) > 0) {
                BRENVO_RARE_PATH(TamedPitchGainClip);
                gain_pit = GPCLIP;
            }
        }

        // Codebook target: remove the pitch contribution.
        dsp().excitation.pitch_removed(xn, y1, gain_pit, xn2, overflow_flag);

        index = ACELP_Code_A(xn2, h1, T0, sharp, code, y2, &sign);
        *ana++ = index;
        *ana++ = sign;

        // Correlations for the gain quantizer: two from G_pitch, three from Corr_xy2.
        g_coeff_cs[0] = g_coeff[0];
        exp_g_coeff_cs[0] = negate(g_coeff[1]);
        g_coeff_cs[1] = negate(g_coeff[2]);
        exp_g_coeff_cs[1] = negate(add(g_coeff[3], 1));
        Corr_xy2(xn, y1, y2, g_coeff_cs, exp_g_coeff_cs);

        *ana++ = Qua_gain(code, g_coeff_cs, exp_g_coeff_cs, L_SUBFR, &gain_pit, &gain_code,
                          taming);

        // Sharpening for the next subframe follows the quantized pitch gain.
        sharp = Limit_sharp(gain_pit);

        Build_excitation(&exc[i_subfr], code, gain_pit, gain_code);

        update_exc_err(gain_pit, T0);

        // Filter memory for the next target: the last 10 samples of the error.
        dsp().excitation.filter_memory(xn, y1, y2, gain_pit, gain_code, mem_w0, overflow_flag);

        Ap += MP1;
    }

    // ---- Slide the histories by one frame (plain moves: the same values as
    // an ascending Copy onto itself) ----
    std::memmove(&old_speech[0], &old_speech[L_FRAME], sizeof(Word16) * (L_WINDOW - L_FRAME));
    std::memmove(&old_wsp[0], &old_wsp[L_FRAME], sizeof(Word16) * PIT_MAX);
    std::memmove(&old_exc[0], &old_exc[L_FRAME], sizeof(Word16) * L_EXC_PAST);
}

}  // namespace brenvo
