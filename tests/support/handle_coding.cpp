/*
 * Feeds streams to the C interface one frame at a time, in stream order, because the codec state
 * behind a handle carries over from call to call. The new-handle functions pair each init with its
 * release.
 */
#include "handle_coding.h"

#include <gtest/gtest.h>

#include "brenvo.h"

namespace brenvo_test {

std::vector<unsigned char> encode_with_handle(unsigned long h, const std::vector<short>& x) {
    std::vector<unsigned char> out;
    unsigned char frame[BRENVO_FRAME_BYTES];
    for (size_t k = 0; k + BRENVO_FRAME_SAMPLES <= x.size(); k += BRENVO_FRAME_SAMPLES) {
        // EXPECT rather than ASSERT: the loop goes on after a failure, so the output keeps one
        // frame per input frame and the caller still releases its handle.
        EXPECT_EQ(Brenvo_encoder(h, &x[k], frame), 1) << "frame " << k / BRENVO_FRAME_SAMPLES;
        out.insert(out.end(), frame, frame + BRENVO_FRAME_BYTES);
    }
    return out;
}

std::vector<unsigned char> encode_with_new_handle(const std::vector<short>& x) {
    const unsigned long h = Brenvo_init_encoder();
    std::vector<unsigned char> out = encode_with_handle(h, x);
    Brenvo_release_encoder(h);
    return out;
}

std::vector<short> decode_with_new_handle(const std::vector<unsigned char>& frames, const std::vector<bool>& lost) {
    const unsigned long h = Brenvo_init_decoder();
    std::vector<short> out;
    short pcm[BRENVO_FRAME_SAMPLES];
    for (size_t k = 0; (k + 1) * BRENVO_FRAME_BYTES <= frames.size(); k++) {
        // The size test guards lost[k]. A lost frame also yields a full frame of samples, so later
        // output keeps its position.
        const int ok = k < lost.size() && lost[k] ? Brenvo_decoder_lost(h, pcm)
                                                  : Brenvo_decoder(h, &frames[k * BRENVO_FRAME_BYTES], pcm);
        EXPECT_EQ(ok, 1) << "frame " << k;
        out.insert(out.end(), pcm, pcm + BRENVO_FRAME_SAMPLES);
    }
    Brenvo_release_decoder(h);
    return out;
}

std::string decoded_bytes(const std::vector<unsigned char>& frames) {
    const std::vector<short> pcm = decode_with_new_handle(frames);
    return std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * sizeof(short));
}

}  // namespace brenvo_test
