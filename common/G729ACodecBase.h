// The arithmetic and the speech-processing toolkit that encoder and decoder share.
//
// Every routine is written once here and acts on the calling object's own
// overflow_flag, carry_flag (operators.h) and random seed, so two codec
// objects never influence each other.
#ifndef BRENVO_G729A_CODEC_BASE_H
#define BRENVO_G729A_CODEC_BASE_H

#include "dsp.h"
#include "operators.h"

namespace brenvo {

class G729ACodecBase : public Operators {
public:
    // State of Random(); per object so streams stay independent.
    Word16 seed = SEED_INIT;

    static constexpr Word16 SEED_INIT = 21845;

    // ---- Concealment's random numbers (util.cpp) ----
    Word16 Random();

    // ---- Filters and fractional-delay interpolation (filter.cpp; the first four inline below) ----
    void Residu(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg);
    void Syn_filt(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg, Word16 mem[],
                  Word16 update);
    void Weight_Az(const Word16 a[], Word16 gamma, Word16 m, Word16 ap[]);
    void Pred_lt_3(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr);
    void High_pass(Word16 signal[], Word16 lg, const Word16 b[3], const Word16 a[3],
                   Word16 state_shift, Word16 output_shift, HighPassMemory& mem);

    // ---- LSP / LSF / LP conversions (lpcfunc.cpp) ----
    void Lsf_lsp2(const Word16 lsf[], Word16 lsp[], Word16 m);
    void Lsp_lsf2(const Word16 lsp[], Word16 lsf[], Word16 m);
    void Lsp_Az(const Word16 lsp[], Word16 a[]);
    void Int_qlpc(const Word16 lsp_old[], const Word16 lsp_new[], Word16 Az[]);

    // ---- LSP codebook reconstruction and predictor memory (lspgetq.cpp) ----
    void Lsp_get_quant(const Word16 lspcb1[][M], const Word16 lspcb2[][M], Word16 code0,
                       Word16 code1, Word16 code2, const Word16 fg[][M], Word16 freq_prev[][M],
                       Word16 lspq[], const Word16 fg_sum[]);
    void Lsp_expand_1(Word16 buf[], Word16 gap);
    void Lsp_expand_2(Word16 buf[], Word16 gap);
    void Lsp_expand_1_2(Word16 buf[], Word16 gap);
    void Lsp_prev_compose(const Word16 lsp_ele[], Word16 lsp[], const Word16 fg[][M],
                          const Word16 freq_prev[][M], const Word16 fg_sum[]);
    void Lsp_prev_extract(const Word16 lsp[], Word16 lsp_ele[], const Word16 fg[][M],
                          const Word16 freq_prev[][M], const Word16 fg_sum_inv[]);
    void Lsp_prev_update(const Word16 lsp_ele[], Word16 freq_prev[][M]);
    void Lsp_stability(Word16 buf[]);

    // ---- Gain prediction (gainpred.cpp) ----
    void Gain_predict(const Word16 past_qua_en[], const Word16 code[], Word16 L_subfr,
                      Word16* gcode0, Word16* exp_gcode0);
    void Gain_update(Word16 past_qua_en[], Word32 L_gbk12);
    void Gain_update_erasure(Word16 past_qua_en[]);

    // ---- Subframe excitation steps (excitation.cpp) ----
    void Pitch_sharpen(Word16 x[], Word16 T0, Word16 sharp_q15);
    Word16 Limit_sharp(Word16 gain_pit);
    void Build_excitation(Word16 exc[], const Word16 code[], Word16 gain_pit, Word16 gain_code);

    // ---- Pitch parity (p_parity.cpp) ----
    Word16 Parity_Pitch(Word16 pitch_index);
    Word16 Check_Parity_Pitch(Word16 pitch_index, Word16 parity);

protected:
    G729ACodecBase() = default;
    ~G729ACodecBase() = default;
    G729ACodecBase(const G729ACodecBase&) = default;
    G729ACodecBase& operator=(const G729ACodecBase&) = default;
};

// The statements of the LSP routines above that the DSP layer's reference
// versions share, on operators of their own (the members run them on the
// object's). lsp_get_quant runs the compose version given: the reference
// within a reference, the process's chosen one for the member.
void lsf_lsp2(Operators& op, const Word16 lsf[], Word16 lsp[], Word16 m);
void lsp_get_quant(Operators& op, const Word16 lspcb1[][M], const Word16 lspcb2[][M], Word16 code0, Word16 code1,
                   Word16 code2, const Word16 fg[][M], Word16 freq_prev[][M], Word16 lspq[], const Word16 fg_sum[],
                   LspPrevCompose* compose);
void lsp_prev_update(Operators& op, const Word16 lsp_ele[], Word16 freq_prev[][M]);
void lsp_stability(Operators& op, Word16 buf[]);

}  // namespace brenvo

namespace brenvo {

// The filters below are stated in filter.cpp and run through the DSP layer's
// filters family; the calls are inline, so that a caller reaches the
// chosen version in one indirect call, with no frame between.

// y[i] = residual of x through A(z) (a in Q12); x[-10..-1] must be valid and
// y must not overlap x[-10..lg-1].
inline void G729ACodecBase::Residu(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg) {
    dsp().filters.residu(a, x, y, lg, overflow_flag);
}

// y = x through 1/A(z) from mem (oldest first). mem is read completely before
// y is written, so y may equal x and mem may lie inside the same array.
// overflow_flag is only ever set here, so callers can clear it and test after.
inline void G729ACodecBase::Syn_filt(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg, Word16 mem[],
                                     Word16 update) {
    dsp().filters.syn_filt(a, x, y, lg, mem, update, overflow_flag);
}

// Adaptive-codebook vector: the past excitation read T0 + frac/3 samples
// back. exc[0..L_subfr-1] is produced in ascending order and each sample is
// stored before the next is computed: for delays shorter than the subframe
// the call reads its own output, which repeats the excitation periodically.
inline void G729ACodecBase::Pred_lt_3(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr) {
    dsp().filters.pred_lt_3(exc, T0, frac, L_subfr, overflow_flag);
}

// The second-order pole-zero section behind the encoder's input and the
// decoder's output high-pass filters, in place:
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2].
// The sum is shifted left by state_shift to the scale kept as the next y[n-1]
// (unrounded, split form); only the emitted sample gets the further
// output_shift, so a saturation there never feeds back.
inline void G729ACodecBase::High_pass(Word16 signal[], Word16 lg, const Word16 b[3], const Word16 a[3],
                                      Word16 state_shift, Word16 output_shift, HighPassMemory& mem) {
    dsp().filters.high_pass(signal, lg, b, a, state_shift, output_shift, mem, overflow_flag);
}

}  // namespace brenvo

#endif
