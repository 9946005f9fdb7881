// One encoding stream: 80 samples of 16-bit speech in, one 10-byte frame out.
//
// All stream state lives in the object (including the gain-predictor memory),
// so any number of encoders can run side by side, on any threads, as long as
// one object is used by one thread at a time.
#ifndef BRENVO_G729A_ENCODER_H
#define BRENVO_G729A_ENCODER_H

#include "G729ACodecBase.h"

namespace brenvo {

class G729AEncoder : public G729ACodecBase {
public:
    G729AEncoder();
    virtual ~G729AEncoder();
    G729AEncoder(const G729AEncoder&) = delete;  // the views point into the object itself
    G729AEncoder& operator=(const G729AEncoder&) = delete;

    // Stream reset: histories, filter memories and predictor memories.
    // lsp_old, old_A and old_rc are kept, as after any frame.
    void Init();

    // Codes count / 80 whole frames (the rest is ignored) into 10 bytes each.
    void Encode(const short* samples, unsigned char* out, int count, unsigned int& out_bytes);

    // ---- Input high-pass filter (g729aen_pre_proc.cpp) ----
    void Init_Pre_Process();
    void Pre_Process(Word16 signal[], Word16 lg);

    // ---- Frame analysis loop (g729aen_cod_ld8a.cpp) ----
    void Init_Coder_ld8a();
    void Coder_ld8a(Word16 ana[]);

    // ---- LP analysis (g729aen_lpc.cpp) ----
    void Autocorr(const Word16 x[], Word16 r_h[], Word16 r_l[]);
    void Lag_window(Word16 m, Word16 r_h[], Word16 r_l[]);
    void Levinson(const Word16 Rh[], const Word16 Rl[], Word16 A[], Word16 rc[]);
    void Az_lsp(const Word16 a[], Word16 lsp[], const Word16 old_lsp[]);

    // ---- LSP quantizer (g729aen_qua_lsp.cpp) ----
    void Lsp_encw_reset();
    void Qua_lsp(const Word16 lsp[], Word16 lsp_q[], Word16 ana[]);
    void Lsp_qua_cs(const Word16 flsp_in[], Word16 lspq_out[], Word16 code[]);
    void Get_wegt(const Word16 flsp[], Word16 wegt[]);
    void Relspwed(const Word16 lsp[], const Word16 wegt[], Word16 lspq[],
                  const Word16 lspcb1[][M], const Word16 lspcb2[][M], const Word16 fg[][MA_NP][M],
                  Word16 freq_prev[][M], const Word16 fg_sum[][M], const Word16 fg_sum_inv[][M],
                  Word16 code_ana[]);
    void Lsp_pre_select(const Word16 rbuf[], const Word16 lspcb1[][M], Word16* cand);
    void Lsp_select_1(const Word16 rbuf[], const Word16 lspcb1[], const Word16 wegt[],
                      const Word16 lspcb2[][M], Word16* index);
    void Lsp_select_2(const Word16 rbuf[], const Word16 lspcb1[], const Word16 wegt[],
                      const Word16 lspcb2[][M], Word16* index);
    void Lsp_get_tdist(const Word16 wegt[], const Word16 buf[], Word32* L_tdist,
                       const Word16 rbuf[], const Word16 fg_sum[]);
    void Lsp_last_select(const Word32 L_tdist[], Word16* mode_index);

    // ---- Open-loop and closed-loop pitch (g729aen_pitch_a.cpp) ----
    Word16 Pitch_ol_fast(const Word16 signal[], Word16 pit_max, Word16 L_frame);
    Word32 Dot_Product(const Word16 x[], const Word16 y[], Word16 lg);
    Word16 Pitch_fr3_fast(Word16 exc[], const Word16 xn[], const Word16 h[], Word16 L_subfr,
                          Word16 t0_min, Word16 t0_max, Word16 i_subfr, Word16* pit_frac);
    Word16 Enc_lag3(Word16 T0, Word16 T0_frac, Word16* T0_min, Word16* T0_max, Word16 pit_min,
                    Word16 pit_max, Word16 pit_flag);
    Word16 G_pitch(const Word16 xn[], const Word16 y1[], Word16 g_coeff[], Word16 L_subfr);

    // ---- Algebraic codebook (g729aen_acelp_ca.cpp, g729aen_cor_func.cpp) ----
    Word16 ACELP_Code_A(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                        Word16 code[], Word16 y[], Word16* sign);
    void Cor_h(const Word16* H, Word16* rr);
    void Cor_h_X(const Word16 h[], const Word16 X[], Word16 D[]);
    Word16 D4i40_17_fast(Word16 dn[], Word16 rr[], const Word16 h[], Word16 cod[], Word16 y[],
                         Word16* sign);

    // ---- Gain quantizer (g729aen_qua_gain.cpp, g729aen_cor_func.cpp) ----
    void Corr_xy2(const Word16 xn[], const Word16 y1[], const Word16 y2[], Word16 g_coeff[],
                  Word16 exp_g_coeff[]);
    Word16 Qua_gain(const Word16 code[], const Word16 g_coeff[], const Word16 exp_g_coeff[],
                    Word16 L_subfr, Word16* gain_pit, Word16* gain_cod, Word16 tameflag);
    void Gbk_presel(const Word16 best_gain[], Word16* cand1, Word16* cand2, Word16 gcode0);

    // ---- Excitation error tracking (g729aen_taming.cpp) ----
    void Init_exc_err();
    Word16 test_err(Word16 T0, Word16 T0_frac);
    void update_exc_err(Word16 gain_pit, Word16 T0);

    // ---- Stream state ----
    Word16 old_speech[L_WINDOW];  // 120 past + 80 current + 40 look-ahead, pre-processed
    Word16* speech;               // old_speech + 120: frame being coded
    Word16* p_window;             // old_speech + 0: start of the LP analysis window
    Word16* new_speech;           // old_speech + 160: where the new input goes
    Word16 old_wsp[L_FRAME + PIT_MAX];  // weighted speech: 143 past + current frame
    Word16* wsp;                  // old_wsp + 143
    Word16 old_exc[L_FRAME + L_EXC_PAST];  // excitation: 154 past + current frame
    Word16* exc;                  // old_exc + 154
    Word16 lsp_old[M];            // Q15 unquantized LSPs of the previous frame
    Word16 lsp_old_q[M];          // Q15 quantized LSPs of the previous frame
    Word16 mem_w0[M];             // weighted synthesis filter memory (target)
    Word16 mem_w[M];              // weighted speech filter memory
    Word16 mem_zero[M];           // always zero
    Word16 sharp;                 // Q14 pitch sharpening gain, 3277..13017
    Word16 old_A[MP1];            // Q12 last stable LP filter
    Word16 old_rc[2];             // Q15 its first two reflection coefficients
    HighPassMemory pre_mem;       // input high-pass filter state
    Word16 freq_prev[MA_NP][M];   // Q13 LSP MA predictor memory
    Word32 L_exc_err[4];          // Q14 taming memory
    Word16 past_qua_en[4];        // Q10 gain predictor memory (dB)
    Word16 prm[PRM_SIZE];         // parameter vector of the frame being coded

    // Frame packer state, valid within one Encode call.
    UWord32 bit_acc;
    Word32 bit_count;
    unsigned char* out_pos;
};

}  // namespace brenvo

#endif
