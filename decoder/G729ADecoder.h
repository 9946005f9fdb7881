// One decoding stream: a 10-byte frame (or the news that it was lost) in,
// 80 samples of 16-bit speech out.
//
// All stream state lives in the object (gain-predictor memory, post-filter
// gain and tilt memories and the concealment random seed included), so
// decoders are independent of each other.
#ifndef BRENVO_G729A_DECODER_H
#define BRENVO_G729A_DECODER_H

#include "G729ACodecBase.h"

namespace brenvo {

class G729ADecoder : public G729ACodecBase {
public:
    G729ADecoder();
    virtual ~G729ADecoder();
    G729ADecoder(const G729ADecoder&) = delete;  // the views point into the object itself
    G729ADecoder& operator=(const G729ADecoder&) = delete;

    // Stream reset. lsp_old is kept, as after any frame.
    void Init();

    // Decodes len / 10 whole frames into 80 samples each. The caller's bytes
    // are only read. A frame of ten zero bytes is treated as lost.
    void Decode(const unsigned char* frame, short* samples, int len, unsigned int& out_bytes);

    // Conceals one lost frame: 80 samples out.
    void DecodeLost(short* samples);

    // ---- Frame unpacking (g729ade_bits.cpp) ----
    void bits2prm_ld8k(const Word16 bits[], Word16 prm[]);

    // ---- Frame synthesis loop (g729ade_dec_ld8a.cpp) ----
    void Init_Decod_ld8a();
    void Decod_ld8a(Word16 parm[], Word16 synth[], Word16 A_t[], Word16* T2);

    // ---- LSP decoding (g729ade_lspdec.cpp) ----
    void Lsp_decw_reset();
    void D_lsp(const Word16 prm[], Word16 lsp_q[], Word16 erase);

    // ---- Excitation parameters (g729ade_dec_lag3.cpp, g729ade_de_acelp.cpp, g729ade_dec_gain.cpp) ----
    void Dec_lag3(Word16 index, Word16 pit_min, Word16 pit_max, Word16 i_subfr, Word16* T0,
                  Word16* T0_frac);
    void Decod_ACELP(Word16 sign, Word16 index, Word16 cod[]);
    void Dec_gain(Word16 index, const Word16 code[], Word16 L_subfr, Word16 bfi, Word16* gain_pit,
                  Word16* gain_cod);

    // ---- Post-filter (g729ade_postfilt.cpp) ----
    void Init_Post_Filter();
    void Post_Filter(Word16* syn, const Word16* Az_4, const Word16* T);
    void pit_pst_filt(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst);
    void preemphasis(Word16* signal, Word16 g, Word16 L);
    void agc(const Word16* sig_in, Word16* sig_out, Word16 l_trm);

    // ---- Output high-pass filter (g729ade_post_pro.cpp) ----
    void Init_Post_Process();
    void Post_Process(Word16 signal[], Word16 lg);

    // ---- Stream state ----
    Word16 res2_buf[PIT_MAX + L_FRAME];       // post-filter residual: 143 past + frame
    Word16 mem_syn_pst[M];                    // short-term post-filter memory
    HighPassMemory post_mem;                  // output high-pass filter state
    Word16 old_exc[L_FRAME + L_EXC_PAST];  // excitation: 154 past + current frame
    Word16* exc;                              // old_exc + 154
    Word16 lsp_old[M];                        // Q15 LSPs of the previous frame
    Word16 mem_syn[M];                        // synthesis filter memory
    Word16 sharp;                             // Q14 pitch sharpening gain, 3277..13017
    Word16 old_T0;                            // last integer delay, for concealment
    Word16 gain_code;                         // Q1 last fixed-codebook gain
    Word16 gain_pitch;                        // Q14 last adaptive-codebook gain
    Word16 freq_prev[MA_NP][M];               // Q13 LSP MA predictor memory
    Word16 freq_prev_reset[M];                // Q13 its reset vector
    Word16 prev_ma;                           // MA mode of the last good frame
    Word16 prev_lsp[M];                       // Q13 LSFs of the last good frame
    Word16 bad_lsf;                           // extra LSF erasure indicator, always 0
    Word16 synth_buf[L_FRAME + M];            // 10 past output samples + current frame
    Word16* synth;                            // synth_buf + 10
    Word16 parm[PRM_SIZE + 1];                // [0] bad-frame indicator, [1..11] parameters
    Word16 frame_words[FRAME_BYTES / 2];      // the frame as five big-endian 16-bit words
    Word16 Az_dec[2 * MP1];                   // Q12 LP filters of both subframes
    Word16 T_dec[2];                          // integer delays of both subframes
    Word16 past_qua_en[4];                    // Q10 gain predictor memory (dB)
    Word16 past_gain;                         // Q12 post-filter gain control memory
    Word16 mem_pre;                           // last input of the tilt compensation filter
};

}  // namespace brenvo

#endif
