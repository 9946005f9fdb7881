// Post-filter pieces and the output high-pass filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "decoder_test_util.h"

using brenvo::G729ADecoder;
using brenvo::Word16;

namespace {

std::vector<Word16> filled(int n, Word16 v) { return std::vector<Word16>(n, v); }

TEST(Agc, GainTowardsTheReferenceLevel) {
    struct Case {
        const char* what;
        Word16 ref, out;
        int n;
        Word16 past_gain_in, past_gain_out, last_out;
    };
    const Case cases[] = {
        // Equal levels: g0 = 409 (0.1 in Q12), the smoothed gain stays near 1.0.
        {"equal, 40 samples", 1000, 1000, 40, 4096, 4089, 998},
        // One sample from a zero gain: the new gain is g0 itself.
        {"equal, g0", 1000, 1000, 1, 0, 409, 99},
        {"output twice the reference, g0", 1000, 2000, 1, 0, 204, 99},
    };
    for (const Case& c : cases) {
        G729ADecoder d;
        d.past_gain = c.past_gain_in;
        std::vector<Word16> ref = filled(c.n, c.ref), out = filled(c.n, c.out);
        d.agc(ref.data(), out.data(), static_cast<Word16>(c.n));
        EXPECT_EQ(d.past_gain, c.past_gain_out) << c.what;
        EXPECT_EQ(out.back(), c.last_out) << c.what;
    }
}

TEST(Agc, ZeroOutputEnergyAfterTheShiftLeavesTheOutputAndZeroesTheGain) {
    std::vector<Word16> out(40);
    for (int i = 0; i < 40; i++) out[i] = static_cast<Word16>(i % 4);  // 0..3: zero after >> 2
    const std::vector<Word16> before = out;
    const std::vector<Word16> ref = filled(40, 1000);
    G729ADecoder d;
    d.agc(ref.data(), out.data(), 40);
    EXPECT_EQ(out, before);
    EXPECT_EQ(d.past_gain, 0);
}

TEST(Agc, NegativeSmallSamplesStillCountAsEnergy) {
    // The shift is arithmetic: -1..-3 >> 2 = -1, so the energy is not zero.
    std::vector<Word16> out(40);
    for (int i = 0; i < 40; i++) out[i] = static_cast<Word16>(-1 - i % 3);
    const std::vector<Word16> ref = filled(40, 4);
    G729ADecoder d;
    d.agc(ref.data(), out.data(), 40);
    EXPECT_NE(d.past_gain, 0);
}

TEST(Agc, ZeroReferenceEnergyDecaysTheGainBy09PerSample) {
    const std::vector<Word16> ref = filled(40, 2);  // 2 >> 2 = 0
    std::vector<Word16> out = filled(40, 1000);
    G729ADecoder d;
    d.agc(ref.data(), out.data(), 40);
    Word16 gain = 4096;
    for (int i = 0; i < 40; i++) gain = d.mult(gain, 29491);
    EXPECT_EQ(d.past_gain, gain);
    EXPECT_EQ(out[0], 899);  // 1000 x 3686/4096, truncated
}

TEST(Preemphasis, SubtractsTheScaledPreviousInputAndKeepsTheLastOne) {
    G729ADecoder d;
    d.mem_pre = 400;
    Word16 x[5] = {100, 200, 300, -400, 500};
    d.preemphasis(x, 16384, 5);  // g = 0.5
    const Word16 expected[5] = {-100, 150, 200, -550, 700};
    EXPECT_TRUE(std::equal(x, x + 5, expected));
    EXPECT_EQ(d.mem_pre, 500);

    Word16 y[3] = {7, 8, 9};
    d.preemphasis(y, 0, 3);  // coefficient 0: unchanged, memory still moves
    EXPECT_EQ(y[2], 9);
    EXPECT_EQ(y[0], 7);
    EXPECT_EQ(d.mem_pre, 9);
}

// 143 samples of history followed by a 40-sample subframe.
struct Residual {
    std::vector<Word16> res = std::vector<Word16>(183, 0);
    Word16* r() { return res.data() + 143; }
};

std::vector<Word16> noise(int n, uint32_t seed, int amp) {
    std::mt19937 rng(seed);
    std::vector<Word16> v(n);
    for (Word16& x : v) x = static_cast<Word16>(static_cast<int>(rng() % (2 * amp + 1)) - amp);
    return v;
}

TEST(PitPstFilt, UnvoicedSubframeIsCopiedThrough) {
    // Independent noise in history and subframe: correlation far below 1/sqrt(2).
    Residual r;
    r.res = noise(183, 1, 3000);
    Word16 out[40];
    G729ADecoder d;
    d.pit_pst_filt(r.r(), 47, 53, out);
    EXPECT_TRUE(std::equal(out, out + 40, r.r()));
}

TEST(PitPstFilt, GainAboveOneUsesTheFixedTwoThirdsOneThird) {
    Residual r;
    const std::vector<Word16> v = noise(40, 2, 1000);
    for (int j = 0; j < 40; j++) {
        r.r()[j - 50] = static_cast<Word16>(4 * v[j]);
        r.r()[j] = static_cast<Word16>(8 * v[j]);  // twice the delayed copy
    }
    Word16 out[40];
    G729ADecoder d;
    d.pit_pst_filt(r.r(), 47, 53, out);
    for (int j = 0; j < 40; j++)
        EXPECT_EQ(out[j], d.add(d.mult(21845, r.r()[j]), d.mult(10923, r.r()[j - 50]))) << j;
}

TEST(PitPstFilt, EqualCorrelationsKeepTheShorterDelay) {
    // Period 2 in the scaled residual: delays 48, 50 and 52 correlate equally.
    // The low two bits differ, so the filtered output shows which delay was used.
    Residual r;
    const std::vector<Word16> low = noise(183, 3, 1);
    for (int i = 0; i < 183; i++) r.res[i] = static_cast<Word16>(((i % 2) ? 2000 : -1200) + (low[i] & 3));
    G729ADecoder d;
    Word16 searched[40], only48[40], only50[40];
    d.pit_pst_filt(r.r(), 47, 53, searched);
    d.pit_pst_filt(r.r(), 48, 48, only48);
    d.pit_pst_filt(r.r(), 50, 50, only50);
    EXPECT_TRUE(std::equal(searched, searched + 40, only48));
    EXPECT_FALSE(std::equal(searched, searched + 40, only50));
}

TEST(PostFilter, KeepsTheLastTenUnfilteredSamplesAsHistory) {
    G729ADecoder d;
    std::vector<Word16> buf(90, 0);
    const std::vector<Word16> v = noise(80, 4, 2000);
    std::copy(v.begin(), v.end(), buf.begin() + 10);
    Word16 Az[22];
    d.Lsp_Az(d.lsp_old, Az);
    std::copy(Az, Az + 11, Az + 11);
    const Word16 T[2] = {60, 141};
    d.Post_Filter(buf.data() + 10, Az, T);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, v.begin() + 70));
    EXPECT_FALSE(std::equal(buf.begin() + 10, buf.end(), v.begin()));
}

TEST(PostFilter, FlatFilterHasNoTiltButPreemphasisStillMovesItsMemory) {
    // A(z) = 1: the impulse response is a single pulse, its first-lag
    // correlation 0, so the tilt coefficient is 0. Noise passes the pitch
    // post-filter unchanged, so the tilt filter's memory ends on syn[79].
    G729ADecoder d;
    d.mem_pre = 1234;
    std::vector<Word16> buf(90, 0);
    const std::vector<Word16> v = noise(80, 5, 2000);
    std::copy(v.begin(), v.end(), buf.begin() + 10);
    Word16 Az[22] = {0};
    Az[0] = Az[11] = 4096;
    const Word16 T[2] = {50, 50};
    d.Post_Filter(buf.data() + 10, Az, T);
    EXPECT_EQ(d.mem_pre, v[79]);
}

// The post-filter of one subframe, modelled in floating point: A(z) =
// (1 - 0.95 z^-1)^3 and, after silence, an impulse of 8000 as the unfiltered
// synthesis. Nothing is periodic, so the pitch post-filter passes the
// residual of A(z/0.55) through; the tilt coefficient is 0.8 times the
// first-lag over the zero-lag correlation of the impulse response of
// A(z/0.55) / A(z/0.7) (about 0.44 here), and shapes much of the output.
std::vector<double> modelled_post_filter(const std::vector<double>& a, double impulse) {
    const size_t m = a.size() - 1;
    std::vector<double> num(m + 1), den(m + 1);
    for (size_t k = 0; k <= m; k++) {
        num[k] = a[k] * std::pow(0.55, k);
        den[k] = a[k] * std::pow(0.70, k);
    }
    // 1/den applied to x, zero memory.
    auto through_den = [&](const std::vector<double>& x) {
        std::vector<double> y(x.size());
        for (size_t n = 0; n < x.size(); n++) {
            y[n] = x[n];
            for (size_t k = 1; k <= m && k <= n; k++) y[n] -= den[k] * y[n - k];
        }
        return y;
    };
    std::vector<double> h(22, 0.0);
    std::copy(num.begin(), num.end(), h.begin());
    h = through_den(h);
    double e0 = 0, e1 = 0;
    for (size_t n = 0; n < 22; n++) e0 += h[n] * h[n];
    for (size_t n = 0; n + 1 < 22; n++) e1 += h[n] * h[n + 1];
    const double tilt = e1 > 0 ? 0.8 * e1 / e0 : 0.0;

    std::vector<double> residual(40, 0.0);  // of the impulse: num itself, scaled
    for (size_t k = 0; k <= m; k++) residual[k] = impulse * num[k];
    std::vector<double> tilted(40);
    for (size_t n = 0; n < 40; n++) tilted[n] = residual[n] - (n ? tilt * residual[n - 1] : 0.0);
    std::vector<double> out = through_den(tilted);

    // Gain control from 1.0: each sample's gain is 0.9 times the last plus a
    // tenth of the level ratio of the unfiltered to the filtered subframe.
    double energy = 0;
    for (double v : out) energy += v * v;
    const double g0 = 0.1 * std::sqrt(impulse * impulse / energy);
    double gain = 1.0;
    for (double& v : out) {
        gain = 0.9 * gain + g0;
        v *= gain;
    }
    return out;
}

TEST(PostFilter, TiltFollowsTheImpulseResponseOfTheWeightedFilters) {
    const Word16 a[4] = {4096, -11674, 11090, -3512};  // (1 - 0.95 z^-1)^3 in Q12
    Word16 Az[22] = {0};
    for (int k = 0; k < 4; k++) Az[k] = Az[11 + k] = a[k];
    std::vector<Word16> buf(90, 0);
    buf[10] = 8000;
    const Word16 T[2] = {60, 60};
    G729ADecoder d;
    d.Post_Filter(buf.data() + 10, Az, T);

    const std::vector<double> expected = modelled_post_filter({1.0, -11674 / 4096.0, 11090 / 4096.0, -3512 / 4096.0}, 8000);
    // The fixed-point filter stays within 8 of the model; a tilt factor of 0.7
    // in place of 0.8 moves samples by hundreds.
    for (int n = 0; n < 40; n++) EXPECT_NEAR(buf[10 + n], expected[n], 16) << n;
}

TEST(PostProcess, StepResponses) {
    struct Case {
        Word16 in;
        std::vector<Word16> first;
    };
    const Case cases[] = {
        {1000, {1880, 1754, 1631, 1512}},
        {20000, {32767, 32767, 32626}},  // the doubled output saturates, the state does not
        {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        G729ADecoder d;
        std::vector<Word16> x = filled(80, c.in);
        d.Post_Process(x.data(), 80);
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), x.begin())) << c.in;
    }
}

TEST(PostProcess, ConstantInputDiesAwayAndZeroLengthDoesNothing) {
    G729ADecoder d;
    std::vector<Word16> x = filled(400, 1000);
    d.Post_Process(x.data(), 400);
    for (int i = 230; i < 400; i++) EXPECT_LE(std::abs(x[i]), 1) << i;

    const brenvo::HighPassMemory& m = d.post_mem;
    const Word16 state[6] = {m.y2_hi, m.y2_lo, m.y1_hi, m.y1_lo, m.x0, m.x1};
    Word16 y[1] = {1234};
    d.Post_Process(y, 0);
    EXPECT_EQ(y[0], 1234);
    const Word16 after[6] = {m.y2_hi, m.y2_lo, m.y1_hi, m.y1_lo, m.x0, m.x1};
    EXPECT_TRUE(std::equal(state, state + 6, after));
}

}  // namespace
