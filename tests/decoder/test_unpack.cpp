// Frame unpacking, erasure marking and the Decode entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decoder_test_util.h"

using brenvo::G729ADecoder;
using brenvo::Word16;
using namespace decoder_test;

namespace {

// The eleven values of kWorkedParams packed most significant bit first in fields of 8, 10, 8, 1,
// 13, 4, 7, 5, 13, 4 and 7 bits, 80 in all. The ten bits after 0xA5 are 1011000011, which is 707,
// and the next eight are 01011010, which is 90.
const Frame kWorked = {0xA5, 0xB0, 0xD6, 0x81, 0x23, 0x9A, 0xB1, 0x19, 0x0B, 0x2A};
const Params kWorkedParams = {165, 707, 90, 0, 291, 9, 85, 17, 801, 6, 42};

TEST(Bits2Prm, WorkedFrameUnpacks) {
    G729ADecoder d;
    // Each word is a byte pair, high byte first. Values from 0x8000 up need the cast, since braces
    // reject a constant that does not fit a signed 16-bit type.
    const Word16 words[5] = {Word16(0xA5B0), Word16(0xD681), 0x239A, Word16(0xB119), 0x0B2A};
    Word16 prm[11];
    d.bits2prm_ld8k(words, prm);
    for (int i = 0; i < 11; i++) EXPECT_EQ(prm[i], kWorkedParams[i]) << i;
}

TEST(Bits2Prm, EveryFieldAtItsLimitsRoundTripsThroughPacking) {
    // The first set holds the largest value of each field, 8191 for 13 bits, so a mask that is too
    // narrow shows up. The second exposes a field read one bit off, which all ones would hide.
    const Params all_ones = {255, 1023, 255, 1, 8191, 15, 127, 31, 8191, 15, 127};
    const Params alternating = {0xAA, 0x155, 0x55, 1, 0x0AAA, 0x5, 0x2A, 0x15, 0x1555, 0xA, 0x55};
    for (const Params& p : {all_ones, alternating, kWorkedParams}) {
        const Frame f = pack(p);
        Word16 words[5];
        for (int k = 0; k < 5; k++) words[k] = Word16((f[2 * k] << 8) | f[2 * k + 1]);
        G729ADecoder d;
        Word16 prm[11];
        d.bits2prm_ld8k(words, prm);
        for (int i = 0; i < 11; i++) EXPECT_EQ(prm[i], p[i]) << i;
    }
    // Ties pack to literal bytes; the loop alone would also pass if packing and unpacking shared
    // the same wrong layout.
    EXPECT_EQ(pack(kWorkedParams), kWorked);
}

TEST(Decode, WorkedFrameGivesParametersAndCleanParity) {
    G729ADecoder d;
    Frame f = kWorked;
    short out[80];
    unsigned int n = 0;
    d.Decode(f.data(), out, 10, n);
    // The count is in bytes: 80 samples of two bytes.
    EXPECT_EQ(n, 160u);
    EXPECT_EQ(d.parm[0], 0);
    EXPECT_EQ(d.parm[4], 0);  // parity of 90 is 0: no error
    // Parameters sit one place higher in parm because parm[0] is the lost-frame flag. Index 4 is
    // left out, as it holds the parity result checked above.
    for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(d.parm[i], kWorkedParams[i - 1]) << i;
    // Without the cast 0xA5B0 would be read as a negative number and differ from the int on the
    // right.
    for (int k = 0; k < 5; k++) EXPECT_EQ(uint16_t(d.frame_words[k]), (f[2 * k] << 8) | f[2 * k + 1]);
}

TEST(Decode, LeavesTheCallersBytesAloneAndDecodesTheSameParametersTwice) {
    G729ADecoder d;
    const Frame original = kWorked;
    Frame f = kWorked;
    short out[80];
    unsigned int n;
    d.Decode(f.data(), out, 10, n);
    EXPECT_EQ(f, original);
    Word16 first[12];
    std::copy(d.parm, d.parm + 12, first);
    // The second call starts from the state the first one left, so only the parameters are
    // compared, not the samples.
    d.Decode(f.data(), out, 10, n);
    EXPECT_EQ(f, original);
    EXPECT_TRUE(std::equal(first, first + 12, d.parm));
}

TEST(Decode, OnlyTenZeroBytesMarkALostFrame) {
    struct Case {
        const char* what;
        Frame frame;
        int bfi;
    };
    // Bytes 4 and 5 form one whole 16-bit word, while bytes 1 and 2 straddle two words.
    Frame pair45 = kWorked;
    pair45[4] = pair45[5] = 0;
    Frame bytes12 = kWorked;
    bytes12[1] = bytes12[2] = 0;
    Frame nine_zero{};
    nine_zero[9] = 1;
    Frame first_bit{};
    first_bit[0] = 0x80;
    const Case cases[] = {
        {"ten zero bytes", Frame{}, 1},
        {"zero byte pair 4-5", pair45, 0},
        {"zero bytes 1 and 2", bytes12, 0},
        {"only the last byte set", nine_zero, 0},
        {"only the first bit set", first_bit, 0},
        {"worked frame", kWorked, 0},
    };
    for (const Case& c : cases) {
        // A new decoder per case keeps the flag of one case from reaching the next.
        G729ADecoder d;
        decode(d, c.frame);
        EXPECT_EQ(d.parm[0], c.bfi) << c.what;
    }
}

TEST(Decode, FrameCountFollowsTheLength) {
    const std::vector<Frame> frames = random_frames(2, 7);
    unsigned char buf[25];
    std::memcpy(buf, frames[0].data(), 10);
    std::memcpy(buf + 10, frames[1].data(), 10);
    std::memset(buf + 20, 0x55, 5);

    G729ADecoder one_by_one;
    const auto a = decode(one_by_one, frames[0]);
    const auto b = decode(one_by_one, frames[1]);

    for (int len : {20, 25}) {
        G729ADecoder d;
        short out[160];
        unsigned int n = 99;
        d.Decode(buf, out, len, n);
        EXPECT_EQ(n, 320u) << len;
        EXPECT_TRUE(std::equal(a.begin(), a.end(), out)) << len;
        EXPECT_TRUE(std::equal(b.begin(), b.end(), out + 80)) << len;
    }
    // Less than one frame gives no output: n is still overwritten with 0, and the 1234 fill shows
    // that no sample was touched.
    for (int len : {8, 0, -10}) {
        G729ADecoder d;
        short out[80];
        std::fill(out, out + 80, short(1234));
        unsigned int n = 99;
        d.Decode(buf, out, len, n);
        EXPECT_EQ(n, 0u) << len;
        EXPECT_TRUE(std::all_of(out, out + 80, [](short s) { return s == 1234; })) << len;
    }
}

TEST(Decode, ParityErrorFlagsTheFirstDelayOnly) {
    Params p = kWorkedParams;
    p[3] = 1;  // wrong parity for P1 = 90
    G729ADecoder d;
    decode(d, pack(p));
    // The frame still counts as received; only the parity flag is raised.
    EXPECT_EQ(d.parm[0], 0);
    EXPECT_EQ(d.parm[4], 1);
}

// A lost frame, given as ten zero bytes or through DecodeLost, repeats the
// LSPs of the last good frame and attenuates its gains by 0.9 (pitch) and
// 0.98 (code) per subframe, truncated as a Q15 product truncates.
TEST(DecodeLost, RepeatsTheLastGoodLspsAndAttenuatesTheGains) {
    const std::vector<Frame> frames = random_frames(4, 11);
    G729ADecoder by_zero_bytes, by_call;
    for (const Frame& f : frames) {
        decode(by_zero_bytes, f);
        decode(by_call, f);
    }
    const std::vector<Word16> good_lsp(by_call.lsp_old, by_call.lsp_old + 10);
    int gain_pitch = by_call.gain_pitch, gain_code = by_call.gain_code;
    // Zero gains would stay zero under attenuation and prove nothing.
    ASSERT_GT(gain_pitch, 0);
    ASSERT_GT(gain_code, 0);
    for (int lost = 1; lost <= 3; lost++) {
        const auto x = decode(by_zero_bytes, Frame{});
        const auto y = decode_lost(by_call);
        EXPECT_EQ(x, y) << lost;
        // Truncation happens at each subframe, so the factor is applied twice instead of once
        // squared: a pitch gain of 16384 becomes 14745, then 13270.
        for (int sf = 0; sf < 2; sf++) {
            gain_pitch = gain_pitch * 29491 >> 15;
            gain_code = gain_code * 32111 >> 15;
        }
        for (const G729ADecoder* d : {&by_zero_bytes, &by_call}) {
            EXPECT_EQ(d->parm[0], 1);
            EXPECT_EQ(std::vector<Word16>(d->lsp_old, d->lsp_old + 10), good_lsp) << lost;
            EXPECT_EQ(d->gain_pitch, gain_pitch) << lost;
            EXPECT_EQ(d->gain_code, gain_code) << lost;
        }
    }
}

}  // namespace
