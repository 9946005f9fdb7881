// Frame synthesis: LP filters, excitation and 80 samples of speech from one
// frame's parameters, with concealment of lost frames and bad delays.
#include "G729ADecoder.h"
#include "rare_path.h"

namespace brenvo {

namespace {

constexpr int L_OLD_EXC = L_FRAME + L_EXC_PAST;  // 234

}  // namespace

void G729ADecoder::Init_Decod_ld8a() {
    exc = old_exc + L_EXC_PAST;
    Set_zero(old_exc, L_EXC_PAST);
    Set_zero(mem_syn, M);

    sharp = SHARP_MIN;
    old_T0 = 60;
    gain_code = 0;
    gain_pitch = 0;

    Lsp_decw_reset();
}

// prm: [0] bfi, [1..11] parameters with [4] = parity error of subframe 1.
// synth: 80 samples out (10 readable samples before it are not touched here).
// A_t: 2 x 11 Q12 LP coefficients out; T2: the two integer delays out.
// Lost subframes overwrite their position and sign entries of prm with random values.
void G729ADecoder::Decod_ld8a(Word16 prm[], Word16 synth_out[], Word16 A_t[], Word16* T2) {
    Word16 lsp_new[M];  // Q15
    Word16 code[L_SUBFR];  // Q13
    Word16 bfi, bad_pitch;
    Word16 T0 = 0, T0_frac = 0;
    Word16 i;

    bfi = prm[0];

    D_lsp(&prm[1], lsp_new, add(bfi, bad_lsf));
    Int_qlpc(lsp_old, lsp_new, A_t);
    Copy(lsp_new, lsp_old, M);

    for (int sf = 0; sf < 2; sf++) {
        const Word16 i_subfr = static_cast<Word16>(sf * L_SUBFR);
        const Word16* Az = A_t + sf * MP1;
        // Subframe 1: delay [3] (parity flag [4]), positions [5], signs [6], gains [7].
        // Subframe 2: delay [8], positions [9], signs [10], gains [11].
        Word16* p_pos = &prm[sf == 0 ? 5 : 9];
        Word16* p_sign = &prm[sf == 0 ? 6 : 10];
        const Word16 gain_index = prm[sf == 0 ? 7 : 11];

        bool use_index;
        if (sf == 0) {
            bad_pitch = add(bfi, prm[4]);
            use_index = (bad_pitch == 0);
        } else {
            use_index = (bfi == 0);
        }
        if (use_index) {
            Dec_lag3(prm[sf == 0 ? 3 : 8], PIT_MIN, PIT_MAX, i_subfr, &T0, &T0_frac);
            old_T0 = T0;
        } else {
            // Repeat the last delay; the next concealed subframe uses one more.
            BRENVO_RARE_PATH_IF(bfi == 0, ParityError);
            T0 = old_T0;
            T0_frac = 0;
            old_T0 = add(old_T0, 1);
            if (sub(old_T0, PIT_MAX) > 0) {
                BRENVO_RARE_PATH(ConcealedDelayCap);
                old_T0 = PIT_MAX;
            }
        }
        T2[sf] = T0;

        Pred_lt_3(&exc[i_subfr], T0, T0_frac, L_SUBFR);

        if (bfi != 0) {  // positions first, then signs
            *p_pos = static_cast<Word16>(Random() & 0x1fff);
            *p_sign = static_cast<Word16>(Random() & 0x000f);
        }
        Decod_ACELP(*p_sign, *p_pos, code);

        // Pitch sharpening of the codevector when the delay is below a subframe.
        Pitch_sharpen(code, T0, shl(sharp, 1));  // Q14 -> Q15

        Dec_gain(gain_index, code, L_SUBFR, bfi, &gain_pitch, &gain_code);

        sharp = Limit_sharp(gain_pitch);

        Build_excitation(&exc[i_subfr], code, gain_pitch, gain_code);

        // On saturation scale the whole excitation history by 1/4 and synthesize again.
        overflow_flag = 0;
        Syn_filt(Az, &exc[i_subfr], &synth_out[i_subfr], L_SUBFR, mem_syn, 0);
        if (overflow_flag != 0) {
            BRENVO_RARE_PATH(SynthesisOverflow);
            for (i = 0; i < L_OLD_EXC; i++) old_exc[i] = shr(old_exc[i], 2);
            Syn_filt(Az, &exc[i_subfr], &synth_out[i_subfr], L_SUBFR, mem_syn, 1);
        } else {
            Copy(&synth_out[i_subfr + L_SUBFR - M], mem_syn, M);
        }
    }

    Copy(&old_exc[L_FRAME], &old_exc[0], L_EXC_PAST);
}

}  // namespace brenvo
