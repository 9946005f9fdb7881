// Decoder on arbitrary byte streams. Each step reads one control byte: when
// its low three bits are zero the next frame is reported lost, otherwise the
// next 10 bytes are decoded as a frame (all-zero frames included).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brenvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned long dec = Brenvo_init_decoder();
    short pcm[BRENVO_FRAME_SAMPLES];
    size_t pos = 0;
    while (pos < size) {
        const uint8_t control = data[pos++];
        if ((control & 7) == 0) {
            Brenvo_decoder_lost(dec, pcm);
            continue;
        }
        unsigned char frame[BRENVO_FRAME_BYTES] = {0};
        const size_t n = size - pos < BRENVO_FRAME_BYTES ? size - pos : BRENVO_FRAME_BYTES;
        std::memcpy(frame, data + pos, n);
        pos += n;
        Brenvo_decoder(dec, frame, pcm);
    }
    Brenvo_release_decoder(dec);
    return 0;
}
