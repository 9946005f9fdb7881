// Frame synthesis: concealment of lost frames and bad delays, and the
// per-object stream state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "decoder_test_util.h"
#include "tab_ld8a.h"

using brenvo::G729ADecoder;
using brenvo::Word16;
using namespace decoder_test;

namespace {

TEST(Concealment, LostFramesRepeatTheDelayPlusOnePerSubframeUpTo143) {
    G729ADecoder d;
    decode_lost(d);
    EXPECT_EQ(d.T_dec[0], 60);
    EXPECT_EQ(d.T_dec[1], 61);
    EXPECT_EQ(d.old_T0, 62);

    d.old_T0 = 142;
    decode_lost(d);
    EXPECT_EQ(d.T_dec[0], 142);
    EXPECT_EQ(d.T_dec[1], 143);
    EXPECT_EQ(d.old_T0, 143);
    decode_lost(d);
    EXPECT_EQ(d.T_dec[0], 143);
    EXPECT_EQ(d.T_dec[1], 143);
    EXPECT_EQ(d.old_T0, 143);
}

TEST(Concealment, DrawsPositionsThenSignsTwicePerFrame) {
    G729ADecoder d;
    decode(d, random_frames(1, 3)[0]);  // any state
    G729ADecoder rng;
    rng.seed = d.seed;
    const Word16 r[4] = {rng.Random(), rng.Random(), rng.Random(), rng.Random()};

    decode_lost(d);
    EXPECT_EQ(d.seed, rng.seed);
    EXPECT_EQ(d.parm[5], r[0] & 0x1fff);
    EXPECT_EQ(d.parm[6], r[1] & 0xf);
    EXPECT_EQ(d.parm[9], r[2] & 0x1fff);
    EXPECT_EQ(d.parm[10], r[3] & 0xf);
}

TEST(Concealment, FirstSeedValuesOfAFreshDecoder) {
    G729ADecoder d;
    decode_lost(d);
    // Random() from 21845 gives 3242, 23867, -11048, ...
    EXPECT_EQ(d.parm[5], 3242 & 0x1fff);
    EXPECT_EQ(d.parm[6], 23867 & 0xf);
    EXPECT_EQ(d.parm[9], -11048 & 0x1fff);
}

TEST(Concealment, ParityErrorReusesTheLastDelayInSubframeOneOnly) {
    // P1 = 90 is a delay of 49 1/3; P2 = 17 is 0 relative to the window.
    Params good = {165, 707, 90, 0, 291, 9, 85, 17, 801, 6, 42};
    Params bad = good;
    bad[3] = 1;

    G729ADecoder d;
    decode(d, pack(good));
    EXPECT_EQ(d.T_dec[0], 49);
    EXPECT_EQ(d.T_dec[1], 49);

    d.old_T0 = 100;
    decode(d, pack(bad));
    EXPECT_EQ(d.T_dec[0], 100);
    EXPECT_EQ(d.T_dec[1], 100);  // decoded against the concealed delay (window 95..104)
    EXPECT_EQ(d.old_T0, 100);
}

TEST(Concealment, LongRunsStayBoundedAndFadeOut) {
    G729ADecoder d;
    for (const Frame& f : random_frames(20, 5)) decode(d, f);
    int peak_last = 0;
    for (int k = 0; k < 200; k++) {
        const auto out = decode_lost(d);
        if (k >= 190)
            for (short s : out) peak_last = std::max(peak_last, std::abs(int(s)));
    }
    EXPECT_LT(peak_last, 100);  // gains shrink by 0.9 and 0.98 per subframe
}

TEST(Synthesis, OverflowScalesTheExcitationHistoryAndSynthesizesAgain) {
    // A loud periodic history at delay 40 with the largest pitch gain makes
    // the first subframe's synthesis saturate.
    int gain_index = 0;
    for (int i = 1; i < 128; i++) {
        auto g = [](int k) { return brenvo::gbk1[brenvo::imap1[k >> 4]][0] + brenvo::gbk2[brenvo::imap2[k & 15]][0]; };
        if (g(i) > g(gain_index)) gain_index = i;
    }
    G729ADecoder d;
    std::vector<Word16> history(154);
    for (int i = 0; i < 154; i++) history[i] = static_cast<Word16>((i % 40) < 20 ? 16000 : -16000);
    std::copy(history.begin(), history.end(), d.old_exc);
    const Word16 mem_before[10] = {0};

    // P1 = 62 is delay 40; P2 = 17 keeps it.
    const Params p = {0x20, 0x155, 62, parity_of(62), 1234, 5, gain_index, 17, 4321, 9, gain_index};
    Word16 prm[12] = {0};
    for (int i = 0; i < 11; i++) prm[i + 1] = static_cast<Word16>(p[i]);
    Word16 synth[80], Az[22], T[2];
    d.Decod_ld8a(prm, synth, Az, T);

    // The whole history was scaled by 1/4 once (it is now old_exc[0..73] after the slide) ...
    for (int i = 0; i < 74; i++) ASSERT_EQ(d.old_exc[i], history[80 + i] >> 2) << i;
    // ... and both subframes are the synthesis of the excitation as it was left.
    G729ADecoder ref;
    Word16 mem[10], expected[80];
    std::copy(mem_before, mem_before + 10, mem);
    ref.Syn_filt(Az, &d.old_exc[74], expected, 40, mem, 1);
    ref.Syn_filt(Az + 11, &d.old_exc[114], expected + 40, 40, mem, 1);
    EXPECT_TRUE(std::equal(synth, synth + 80, expected));
    EXPECT_TRUE(std::equal(mem, mem + 10, d.mem_syn));
}

// Lost frames mixed in, so the random draws take part.
std::vector<Frame> mixed_stream(size_t n, uint32_t seed) {
    std::vector<Frame> frames = random_frames(n, seed);
    for (size_t i = 3; i < n; i += 7) frames[i] = Frame{};
    return frames;
}

TEST(StreamState, InterleavedDecodersEachProduceWhatTheyProduceAlone) {
    const std::vector<Frame> sa = mixed_stream(120, 21), sb = mixed_stream(120, 22);
    std::vector<std::array<short, 80>> alone_a, alone_b;
    {
        G729ADecoder a, b;
        for (const Frame& f : sa) alone_a.push_back(decode(a, f));
        for (const Frame& f : sb) alone_b.push_back(decode(b, f));
    }
    G729ADecoder a, b;
    for (size_t i = 0; i < sa.size(); i++) {
        EXPECT_EQ(decode(a, sa[i]), alone_a[i]) << i;
        EXPECT_EQ(decode(b, sb[i]), alone_b[i]) << i;
    }
}

TEST(StreamState, InitBehavesAsAFreshDecoderWithTheSameLspOld) {
    const std::vector<Frame> warm = mixed_stream(50, 31), after = mixed_stream(60, 32);
    G729ADecoder used;
    for (const Frame& f : warm) decode(used, f);
    used.Init();

    G729ADecoder fresh;
    std::copy(used.lsp_old, used.lsp_old + 10, fresh.lsp_old);  // kept by Init, by design
    for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(decode(used, after[i]), decode(fresh, after[i])) << i;
}

TEST(StreamState, PerObjectValuesStartAndRestartAtTheirInitialValues) {
    G729ADecoder d;
    for (int round = 0; round < 2; round++) {
        for (Word16 e : d.past_qua_en) EXPECT_EQ(e, -14336);
        EXPECT_EQ(d.past_gain, 4096);
        EXPECT_EQ(d.mem_pre, 0);
        EXPECT_EQ(d.seed, 21845);
        for (const Frame& f : mixed_stream(10, 41)) decode(d, f);
        d.Init();
    }
}

}  // namespace
