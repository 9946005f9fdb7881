// Handle functions: null handles, forwarding to the codec objects, and
// independence of handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "brenvo.h"
#include "handle_coding.h"
#include "speech_corpus.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<short> speech(const std::string& name) {
    std::vector<short> x;
    EXPECT_TRUE(brenvo_test::read_speech(name, x)) << brenvo_test::speech_path(name);
    return x;
}

}  // namespace

TEST(Handles, NullHandleTouchesNothing) {
    const short samples_in[BRENVO_FRAME_SAMPLES] = {1, 2, 3};
    unsigned char frame[BRENVO_FRAME_BYTES];
    std::fill(frame, frame + BRENVO_FRAME_BYTES, 0xAB);
    EXPECT_EQ(Brenvo_encoder(0, samples_in, frame), 0);
    EXPECT_EQ(Bytes(frame, frame + BRENVO_FRAME_BYTES), Bytes(BRENVO_FRAME_BYTES, 0xAB));
    EXPECT_EQ(Brenvo_release_encoder(0), 0);

    short samples_out[BRENVO_FRAME_SAMPLES];
    std::fill(samples_out, samples_out + BRENVO_FRAME_SAMPLES, static_cast<short>(-7));
    EXPECT_EQ(Brenvo_decoder(0, frame, samples_out), 0);
    EXPECT_EQ(Brenvo_decoder_lost(0, samples_out), 0);
    EXPECT_EQ(std::vector<short>(samples_out, samples_out + BRENVO_FRAME_SAMPLES),
              std::vector<short>(BRENVO_FRAME_SAMPLES, -7));
    EXPECT_EQ(Brenvo_release_decoder(0), 0);
}

TEST(Handles, EncoderHandleCodesLikeTheEncoderObject) {
    const std::vector<short> x = speech("hts1a");
    const unsigned long h = Brenvo_init_encoder();
    ASSERT_NE(h, 0ul);
    const Bytes via_handle = brenvo_test::encode_with_handle(h, x);
    EXPECT_EQ(Brenvo_release_encoder(h), 1);

    brenvo::G729AEncoder enc;
    Bytes direct(x.size() / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES);
    unsigned int n = 0;
    enc.Encode(x.data(), direct.data(), static_cast<int>(x.size()), n);
    EXPECT_EQ(n, direct.size());
    EXPECT_EQ(via_handle, direct);
}

// Each handle owns its whole stream state: interleaved calls on two handles
// give each the bytes it gives alone.
TEST(Handles, InterleavedEncoderHandlesAreIndependent) {
    const std::vector<short> x = speech("hts1a");
    const std::vector<short> y = speech("hts2a");
    const size_t frames = std::min(x.size(), y.size()) / BRENVO_FRAME_SAMPLES;

    const unsigned long ax = Brenvo_init_encoder();
    const Bytes alone_x = brenvo_test::encode_with_handle(ax, x);
    Brenvo_release_encoder(ax);
    const unsigned long ay = Brenvo_init_encoder();
    const Bytes alone_y = brenvo_test::encode_with_handle(ay, y);
    Brenvo_release_encoder(ay);

    const unsigned long hx = Brenvo_init_encoder();
    const unsigned long hy = Brenvo_init_encoder();
    Bytes got_x, got_y;
    unsigned char frame[BRENVO_FRAME_BYTES];
    for (size_t k = 0; k < frames; k++) {
        Brenvo_encoder(hx, &x[k * BRENVO_FRAME_SAMPLES], frame);
        got_x.insert(got_x.end(), frame, frame + BRENVO_FRAME_BYTES);
        Brenvo_encoder(hy, &y[k * BRENVO_FRAME_SAMPLES], frame);
        got_y.insert(got_y.end(), frame, frame + BRENVO_FRAME_BYTES);
    }
    Brenvo_release_encoder(hx);
    Brenvo_release_encoder(hy);
    EXPECT_EQ(got_x, Bytes(alone_x.begin(), alone_x.begin() + got_x.size()));
    EXPECT_EQ(got_y, Bytes(alone_y.begin(), alone_y.begin() + got_y.size()));
}

// The decoder handles forward to Decode and DecodeLost; the frame is only read.
TEST(Handles, DecoderHandleDecodesLikeTheDecoderObject) {
    const std::vector<short> x = speech("hts1a");
    const unsigned long he = Brenvo_init_encoder();
    const Bytes bits = brenvo_test::encode_with_handle(he, std::vector<short>(x.begin(), x.begin() + 80 * 50));
    Brenvo_release_encoder(he);

    const unsigned long hd = Brenvo_init_decoder();
    ASSERT_NE(hd, 0ul);
    brenvo::G729ADecoder dec;
    for (size_t k = 0; k < bits.size(); k += BRENVO_FRAME_BYTES) {
        const Bytes frame(bits.begin() + k, bits.begin() + k + BRENVO_FRAME_BYTES);
        Bytes copy = frame;
        short via_handle[BRENVO_FRAME_SAMPLES], direct[BRENVO_FRAME_SAMPLES];
        if (k / BRENVO_FRAME_BYTES % 7 == 3) {
            EXPECT_EQ(Brenvo_decoder_lost(hd, via_handle), 1);
            dec.DecodeLost(direct);
        } else {
            EXPECT_EQ(Brenvo_decoder(hd, copy.data(), via_handle), 1);
            unsigned int n = 0;
            dec.Decode(frame.data(), direct, BRENVO_FRAME_BYTES, n);
            EXPECT_EQ(n, 160u);
        }
        EXPECT_EQ(copy, frame);
        ASSERT_EQ(std::vector<short>(via_handle, via_handle + BRENVO_FRAME_SAMPLES),
                  std::vector<short>(direct, direct + BRENVO_FRAME_SAMPLES))
            << "frame " << k / BRENVO_FRAME_BYTES;
    }
    EXPECT_EQ(Brenvo_release_decoder(hd), 1);
}

TEST(Handles, VersionComesFromTheProjectVersion) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d.%d.%d", BRENVO_VERSION_MAJOR, BRENVO_VERSION_MINOR,
                  BRENVO_VERSION_PATCH);
    EXPECT_STREQ(Brenvo_version(), expected);
    EXPECT_STREQ(Brenvo_version(), BRENVO_VERSION_STRING);
}
