// Sequences of handle-interface calls: create, code, conceal and release on a
// few slots of encoders and decoders, plus calls with the null handle. Every
// call's result is checked against what the interface promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brenvo.h"

namespace {

// Treats the fuzz input as a small program: each step takes one opcode byte and up to ten operand
// bytes, and the two handle arrays carry state from step to step. A zero entry means an empty
// slot, so the handle itself predicts the result: 1 when it is live, 0 when it is null.
constexpr int kSlots = 4;

// Aborting makes a broken promise a crash the fuzzer can report, and unlike assert it stays active
// under NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned long enc[kSlots] = {0}, dec[kSlots] = {0};
    short pcm[BRENVO_FRAME_SAMPLES];
    unsigned char frame[BRENVO_FRAME_BYTES];
    size_t pos = 0;

    while (pos < size) {
        const uint8_t op = data[pos++];
        // The low four bits pick the call and the next two the slot: 0x25 releases the encoder in
        // slot 2.
        const int slot = (op >> 4) % kSlots;
        // Up to 10 following bytes feed the call's buffers.
        const size_t avail = size - pos < 10 ? size - pos : 10;
        // Clears what an earlier encode left here and zero-pads a short tail; with no bytes left,
        // the frame is all zeros, which the decoder conceals as lost.
        std::memset(frame, 0, sizeof frame);
        std::memcpy(frame, data + pos, avail);
        for (int i = 0; i < BRENVO_FRAME_SAMPLES; i++)
            pcm[i] = static_cast<short>((frame[i % 10] << 8) | frame[(i + 3) % 10]);
        pos += avail;

        switch (op & 15) {
            case 0:
                // A live slot is left alone, since overwriting its handle would leak the encoder.
                if (!enc[slot]) check((enc[slot] = Brenvo_init_encoder()) != 0);
                break;
            case 1:
                if (!dec[slot]) check((dec[slot] = Brenvo_init_decoder()) != 0);
                break;
            case 2:
                check(Brenvo_encoder(enc[slot], pcm, frame) == (enc[slot] != 0));
                break;
            case 3:
                check(Brenvo_decoder(dec[slot], frame, pcm) == (dec[slot] != 0));
                break;
            case 4:
                check(Brenvo_decoder_lost(dec[slot], pcm) == (dec[slot] != 0));
                break;
            case 5:
                check(Brenvo_release_encoder(enc[slot]) == (enc[slot] != 0));
                // Emptying the slot makes later calls on it expect refusal and lets opcode 0 fill
                // it again.
                enc[slot] = 0;
                break;
            case 6:
                check(Brenvo_release_decoder(dec[slot]) == (dec[slot] != 0));
                dec[slot] = 0;
                break;
            case 7: {
                // The null handle touches nothing.
                unsigned char before[BRENVO_FRAME_BYTES];
                short pcm_before[BRENVO_FRAME_SAMPLES];
                std::memcpy(before, frame, sizeof frame);
                std::memcpy(pcm_before, pcm, sizeof pcm);
                check(Brenvo_encoder(0, pcm, frame) == 0);
                check(Brenvo_decoder(0, frame, pcm) == 0);
                check(Brenvo_decoder_lost(0, pcm) == 0);
                check(Brenvo_release_encoder(0) == 0 && Brenvo_release_decoder(0) == 0);
                check(std::memcmp(before, frame, sizeof frame) == 0);
                check(std::memcmp(pcm_before, pcm, sizeof pcm) == 0);
                break;
            }
            // Opcodes 8 to 15 all land here.
            default: {
                // Encode, then decode what was encoded, on the slot's pair.
                if (enc[slot] && dec[slot]) {
                    check(Brenvo_encoder(enc[slot], pcm, frame) == 1);
                    check(Brenvo_decoder(dec[slot], frame, pcm) == 1);
                }
                break;
            }
        }
    }
    // Streams still live are released so none outlasts this input.
    for (int s = 0; s < kSlots; s++) {
        if (enc[s]) Brenvo_release_encoder(enc[s]);
        if (dec[s]) Brenvo_release_decoder(dec[s]);
    }
    return 0;
}
