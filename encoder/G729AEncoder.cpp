// The encoder object: construction, stream reset, and Encode, which runs the
// analysis frame by frame and packs each parameter vector into 10 bytes.
#include "G729AEncoder.h"

#include <cstring>

#include "g729aen_pack.h"
#include "tab_ld8a.h"

namespace brenvo {

G729AEncoder::G729AEncoder() {
    // Init clears only the past part of these two.
    std::memset(old_wsp, 0, sizeof(old_wsp));
    std::memset(old_exc, 0, sizeof(old_exc));

    // Kept across Init, so set only here.
    Copy(g_en_lsp_old, lsp_old, M);
    Copy(g_en_old_A, old_A, MP1);
    old_rc[0] = 0;
    old_rc[1] = 0;

    bit_acc = 0;
    bit_count = 0;
    out_pos = nullptr;

    Init();
}

G729AEncoder::~G729AEncoder() = default;

// lsp_old, old_A, old_rc and the flags carry over; the gain predictor memory
// and the seed are per stream here and start again.
void G729AEncoder::Init() {
    Init_Pre_Process();
    Init_Coder_ld8a();
    std::memset(prm, 0, sizeof(prm));
    for (Word16& e : past_qua_en) e = PAST_QUA_EN_INIT;
    seed = SEED_INIT;
}

void G729AEncoder::Encode(const short* samples, unsigned char* out, int count,
                          unsigned int& out_bytes) {
    out_bytes = 0;
    out_pos = out;
    bit_acc = 0;
    bit_count = 0;

    const int frames = count / L_FRAME;  // a partial frame is ignored
    for (int k = 0; k < frames; k++) {
        std::memcpy(new_speech, samples + k * L_FRAME, L_FRAME * sizeof(Word16));
        Pre_Process(new_speech, L_FRAME);
        Coder_ld8a(prm);

        Pack_prm(prm, bit_acc, bit_count, out_pos);
        out_bytes += FRAME_BYTES;
    }

    Pack_flush(bit_acc, bit_count, out_pos);
}

}  // namespace brenvo
