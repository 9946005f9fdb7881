// Arbitrary bytes never crash, hang or leave the decoder's state ranges.
// BRENVO_RANDOM_FRAMES sets the number of random frames (default 20000);
// run millions under -DBRENVO_SANITIZE=address,undefined.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decoder_test_util.h"

using brenvo::G729ADecoder;
using namespace decoder_test;

namespace {

long random_frame_count() {
    const char* s = std::getenv("BRENVO_RANDOM_FRAMES");
    return s ? std::atol(s) : 20000;
}

void expect_state_in_range(const G729ADecoder& d, long frame) {
    ASSERT_GE(d.sharp, 3277) << frame;
    ASSERT_LE(d.sharp, 13017) << frame;
    ASSERT_GE(d.old_T0, 19) << frame;
    ASSERT_LE(d.old_T0, 144) << frame;  // a subframe-2 delay reaches 143 2/3
    for (int k = 0; k < 2; k++) {
        ASSERT_GE(d.T_dec[k], 19) << frame;
        ASSERT_LE(d.T_dec[k], 144) << frame;
    }
    ASSERT_EQ(d.exc, d.old_exc + 154);
    ASSERT_EQ(d.synth, d.synth_buf + 10);
}

TEST(RandomFrames, DecodeWithoutFault) {
    const long total = random_frame_count();
    const long per_stream = 5000;
    testing::internal::CaptureStdout();  // LSP stability warnings are expected here
    for (long done = 0, stream = 0; done < total; stream++) {
        const long n = std::min(per_stream, total - done);
        const std::vector<Frame> frames = random_frames(static_cast<size_t>(n), static_cast<uint32_t>(1000 + stream));
        G729ADecoder d;
        for (long i = 0; i < n; i++) {
            // Every 13th frame lost, to mix concealment into damaged streams.
            if (i % 13 == 12) {
                decode_lost(d);
            } else {
                decode(d, frames[i]);
            }
            expect_state_in_range(d, done + i);
            if (HasFatalFailure()) break;
        }
        done += n;
        if (HasFatalFailure()) break;
    }
    testing::internal::GetCapturedStdout();
}

TEST(RandomFrames, LoudestParametersRepeatedDoNotBreakTheDecoder) {
    // Each gain index held for 60 frames at the shortest delay (most pitch
    // sharpening and feedback), in fixed and in random codevectors.
    testing::internal::CaptureStdout();
    for (int gain = 0; gain < 128; gain++) {
        G729ADecoder d;
        for (int i = 0; i < 60; i++) {
            Params p = {i % 256, (i * 37) % 1024, 0, parity_of(0), (i * 811) % 8192, i % 16, gain,
                        0, (i * 613) % 8192, (i + 3) % 16, gain};
            decode(d, pack(p));
            expect_state_in_range(d, gain * 60 + i);
            if (HasFatalFailure()) break;
        }
        if (HasFatalFailure()) break;
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
