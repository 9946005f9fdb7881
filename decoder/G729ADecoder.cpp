// The decoder object: construction, stream reset and the per-frame entry points.
#include "G729ADecoder.h"

#include <cstring>

#include "tab_ld8a.h"

namespace brenvo {

namespace {

constexpr Word16 PAST_GAIN_INIT = 4096;      // Q12, 1.0

// Stands in for a lost frame: ten zero bytes are what marks one.
const unsigned char kLostFrame[FRAME_BYTES] = {0};

}  // namespace

G729ADecoder::G729ADecoder() {
    // Init clears only the past part of old_exc and synth_buf; the per-frame
    // scratch is cleared so it never holds indeterminate values.
    Set_zero(old_exc, L_FRAME + L_EXC_PAST);
    Set_zero(synth_buf, L_FRAME + M);
    Set_zero(parm, PRM_SIZE + 1);
    Set_zero(frame_words, FRAME_BYTES / 2);
    Set_zero(Az_dec, 2 * MP1);
    Set_zero(T_dec, 2);

    // Kept across Init, so set only here.
    Copy(g_de_lsp_old, lsp_old, M);
    Copy(g_de_freq_prev_reset, freq_prev_reset, M);
    Init();
}

G729ADecoder::~G729ADecoder() = default;

// Everything of the stream except lsp_old, the flags and the per-frame
// scratch (parm, frame_words, Az_dec, T_dec) goes back to its start value.
void G729ADecoder::Init() {
    synth = synth_buf + M;
    Set_zero(synth_buf, M);
    bad_lsf = 0;
    for (int i = 0; i < 4; i++) past_qua_en[i] = PAST_QUA_EN_INIT;
    past_gain = PAST_GAIN_INIT;
    mem_pre = 0;
    seed = SEED_INIT;
    Init_Decod_ld8a();
    Init_Post_Filter();
    Init_Post_Process();
}

void G729ADecoder::Decode(const unsigned char* frame, short* samples, int len,
                          unsigned int& out_bytes) {
    out_bytes = 0;
    const int frames = len / FRAME_BYTES;
    for (int f = 0; f < frames; f++) {
        const unsigned char* bytes = frame + FRAME_BYTES * f;

        // Big-endian 16-bit words, read from the caller's bytes without touching them.
        bool all_zero = true;
        for (int k = 0; k < FRAME_BYTES / 2; k++) {
            const unsigned int w = (static_cast<unsigned int>(bytes[2 * k]) << 8) | bytes[2 * k + 1];
            frame_words[k] = extract_l(static_cast<Word32>(w));
            if (w != 0) all_zero = false;
        }
        bits2prm_ld8k(frame_words, &parm[1]);

        // Only a frame of ten zero bytes is lost: real frames can hold a zero word.
        parm[0] = all_zero ? 1 : 0;
        parm[4] = Check_Parity_Pitch(parm[3], parm[4]);  // 1 = bad delay in subframe 1

        Decod_ld8a(parm, synth, Az_dec, T_dec);
        Post_Filter(synth, Az_dec, T_dec);
        Post_Process(synth, L_FRAME);

        std::memcpy(samples + L_FRAME * f, synth, sizeof(short) * L_FRAME);  // the caller's buffer, apart from ours
        out_bytes += L_FRAME * sizeof(short);
    }
}

void G729ADecoder::DecodeLost(short* samples) {
    unsigned int out_bytes;
    Decode(kLostFrame, samples, FRAME_BYTES, out_bytes);
}

}  // namespace brenvo
