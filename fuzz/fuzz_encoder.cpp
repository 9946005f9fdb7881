// Encoder on arbitrary PCM: the input is read as 16-bit little-endian
// samples, 80 per frame; a short last frame is padded with zeros. Every frame
// is decoded again, so the decoder also sees the extreme but well-formed
// frames that hostile signals make.
#include <cstddef>
#include <cstdint>

#include "brenvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned long enc = Brenvo_init_encoder();
    const unsigned long dec = Brenvo_init_decoder();
    const size_t samples = size / 2;
    for (size_t start = 0; start < samples; start += BRENVO_FRAME_SAMPLES) {
        short pcm[BRENVO_FRAME_SAMPLES] = {0};
        for (size_t i = 0; i < BRENVO_FRAME_SAMPLES && start + i < samples; i++) {
            const size_t b = 2 * (start + i);
            pcm[i] = static_cast<short>(static_cast<uint16_t>(data[b] | (data[b + 1] << 8)));
        }
        unsigned char frame[BRENVO_FRAME_BYTES];
        Brenvo_encoder(enc, pcm, frame);
        Brenvo_decoder(dec, frame, pcm);
    }
    Brenvo_release_decoder(dec);
    Brenvo_release_encoder(enc);
    return 0;
}
