#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "G729AEncoder.h"

using brenvo::G729AEncoder;
using brenvo::Word16;
using brenvo::Word32;

namespace {

// A decaying, ringing impulse response in Q12 (h[0] = 1.0).
void impulse_response(Word16 h[40], double decay = 0.8) {
    for (int i = 0; i < 40; i++)
        h[i] = static_cast<Word16>(std::lround(4096 * std::pow(decay, i) * std::cos(0.9 * i)));
}

// Direct evaluation of one element: extract_h of sum_{m=0}^{39-max(i,j)} of
// the doubled products h[m] h[m+|i-j|], saturating at every step.
Word16 phi(const Word16 h[40], int i, int j) {
    const int lag = std::abs(i - j);
    int64_t s = 0;
    for (int m = 0; m <= 39 - std::max(i, j); m++) {
        s += 2 * int64_t(h[m]) * h[m + lag];
        s = std::min<int64_t>(std::max<int64_t>(s, INT32_MIN), INT32_MAX);
    }
    return static_cast<Word16>(s >> 16);
}

// The matrix layout: diagonals of tracks 0..4, then blocks 01 02 03 04 12 13 14 23 24.
std::vector<Word16> direct_rr(const Word16 h[40]) {
    std::vector<Word16> rr;
    for (int t = 0; t < 5; t++)
        for (int r = 0; r < 8; r++) rr.push_back(phi(h, t + 5 * r, t + 5 * r));
    const int pairs[9][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                             {1, 3}, {1, 4}, {2, 3}, {2, 4}};
    for (const auto& p : pairs)
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) rr.push_back(phi(h, p[0] + 5 * r, p[1] + 5 * c));
    return rr;
}

// Cor_h scales h before correlating: halved if the energy's upper half
// exceeds 32000, else shifted up by half its normalisation.
std::vector<Word16> scaled(const Word16 H[40]) {
    int64_t e = 0;
    for (int i = 0; i < 40; i++) e += 2 * int64_t(H[i]) * H[i];
    e = std::min<int64_t>(e, INT32_MAX);
    std::vector<Word16> h(40);
    int k = 0;
    if ((e >> 16) > 32000) {
        for (int i = 0; i < 40; i++) h[i] = static_cast<Word16>(H[i] >> 1);
        return h;
    }
    while (e != 0 && e < 0x40000000) {
        e <<= 1;
        k++;
    }
    k /= 2;
    for (int i = 0; i < 40; i++) h[i] = static_cast<Word16>(H[i] * (1 << k));
    return h;
}

TEST(CorH, MatchesTheDirectEvaluationOfEveryElement) {
    std::vector<std::vector<Word16>> responses;
    Word16 h[40];
    impulse_response(h);
    responses.emplace_back(h, h + 40);
    impulse_response(h, 0.97);
    responses.emplace_back(h, h + 40);
    std::mt19937 rng(3);
    for (int amp : {300, 4096, 12000}) {  // shifted up, shifted up, halved
        std::vector<Word16> r(40);
        for (Word16& v : r) v = static_cast<Word16>(static_cast<int>(rng() % (2 * amp + 1)) - amp);
        responses.push_back(r);
    }
    for (const std::vector<Word16>& H : responses) {
        G729AEncoder enc;
        Word16 rr[brenvo::RR_SIZE];
        enc.Cor_h(H.data(), rr);
        const std::vector<Word16> expected = direct_rr(scaled(H.data()).data());
        ASSERT_EQ(expected.size(), size_t(brenvo::RR_SIZE));
        for (int k = 0; k < brenvo::RR_SIZE; k++) ASSERT_EQ(rr[k], expected[k]) << "element " << k;
    }
}

// Position index: pulse 0..2 codes p/5 in bits 0-2, 3-5, 6-8; pulse 3 (track 3
// or 4) codes 2*(p/5) + (p%5 - 3) in bits 9-12. Sign bit k set = pulse k positive.
Word16 position_index(const int p[4]) {
    const int code3 = 2 * (p[3] / 5) + (p[3] % 5 - 3);
    return static_cast<Word16>(p[0] / 5 + ((p[1] / 5) << 3) + ((p[2] / 5) << 6) + (code3 << 9));
}

// The filtered codevector: signed, shifted copies of h.
std::vector<Word16> filtered(const Word16 h[40], const int p[4], const int s[4]) {
    std::vector<Word16> y(40, 0);
    for (int k = 0; k < 4; k++)
        for (int i = p[k]; i < 40; i++) y[i] = static_cast<Word16>(y[i] + s[k] * h[i - p[k]]);
    return y;
}

TEST(AcelpCodeA, ZeroTargetTakesTheFirstCandidateOfEveryPhase) {
    G729AEncoder enc;
    Word16 x[40] = {0}, h[40], code[40], y[40], sign = -1;
    impulse_response(h);
    const Word16 index = enc.ACELP_Code_A(x, h, 60, 3277, code, y, &sign);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(sign, 15);
    const int p[4] = {0, 1, 2, 3}, s[4] = {1, 1, 1, 1};
    for (int i = 0; i < 40; i++) EXPECT_EQ(code[i], i < 4 ? 8191 : 0) << i;
    const std::vector<Word16> yy = filtered(h, p, s);
    EXPECT_TRUE(std::equal(yy.begin(), yy.end(), y));
}

// A target made of four planted pulses is found again, with the index and
// sign layout, the +8191 / -8192 codevector and the filtered codevector.
TEST(AcelpCodeA, RecoversPlantedPulses) {
    struct Case {
        int p[4], s[4];
    };
    const Case cases[] = {
        {{5, 11, 27, 39}, {1, -1, 1, -1}},   // pulse 3 at 39 codes 15
        {{0, 16, 32, 3}, {-1, 1, -1, 1}},    // at 3 codes 0
        {{35, 1, 7, 4}, {1, 1, -1, -1}},     // at 4 codes 1
        {{20, 36, 17, 23}, {-1, -1, -1, -1}},
        {{10, 26, 2, 14}, {1, 1, 1, 1}},
    };
    Word16 h0[40];
    impulse_response(h0);
    for (const Case& c : cases) {
        std::vector<Word16> target = filtered(h0, c.p, c.s);
        for (Word16& v : target) v = static_cast<Word16>(v / 8);
        G729AEncoder enc;
        Word16 h[40], code[40], y[40], sign;
        std::copy(h0, h0 + 40, h);
        const Word16 index = enc.ACELP_Code_A(target.data(), h, 143, 8000, code, y, &sign);
        EXPECT_EQ(index, position_index(c.p)) << "pulse 0 at " << c.p[0];
        const int expected_sign = (c.s[0] > 0) + 2 * (c.s[1] > 0) + 4 * (c.s[2] > 0) + 8 * (c.s[3] > 0);
        EXPECT_EQ(sign, expected_sign) << "pulse 0 at " << c.p[0];
        Word16 expected_code[40] = {0};
        for (int k = 0; k < 4; k++) expected_code[c.p[k]] = c.s[k] > 0 ? 8191 : -8192;
        EXPECT_TRUE(std::equal(code, code + 40, expected_code)) << "pulse 0 at " << c.p[0];
        const std::vector<Word16> yy = filtered(h0, c.p, c.s);
        EXPECT_TRUE(std::equal(yy.begin(), yy.end(), y)) << "pulse 0 at " << c.p[0];
    }
}

// Delays below 40 add sharp * (value T0 earlier) to h and to the codevector,
// in place and ascending, so from 2*T0 on the added value is itself sharpened.
TEST(AcelpCodeA, PitchSharpeningOfShortDelays) {
    const Word16 T0 = 15, sharp = 13017;  // Q14; the routine works in Q15
    Word16 h0[40];
    impulse_response(h0, 0.95);
    Word16 x[40];
    for (int i = 0; i < 40; i++) x[i] = static_cast<Word16>((i * 73) % 41 - 20);

    G729AEncoder enc;
    Word16 h[40], code[40], y[40], sign;
    std::copy(h0, h0 + 40, h);
    const Word16 index = enc.ACELP_Code_A(x, h, T0, sharp, code, y, &sign);

    auto sharpened = [&](const Word16* before, const Word16* after, int i) {
        return static_cast<Word16>(before[i] + ((after[i - T0] * (2 * sharp)) >> 15));
    };
    for (int i = 0; i < T0; i++) EXPECT_EQ(h[i], h0[i]);
    for (int i = T0; i < 40; i++) EXPECT_EQ(h[i], sharpened(h0, h, i)) << i;

    // Rebuild the unsharpened codevector from the indices.
    int p[4] = {(index & 7) * 5, ((index >> 3) & 7) * 5 + 1, ((index >> 6) & 7) * 5 + 2, 0};
    const int code3 = (index >> 9) & 15;
    p[3] = (code3 >> 1) * 5 + 3 + (code3 & 1);
    Word16 raw[40] = {0};
    for (int k = 0; k < 4; k++) raw[p[k]] = ((sign >> k) & 1) ? 8191 : -8192;
    for (int i = 0; i < T0; i++) EXPECT_EQ(code[i], raw[i]);
    for (int i = T0; i < 40; i++) EXPECT_EQ(code[i], sharpened(raw, code, i)) << i;

    // y is the filtered codevector of the raw pulses through the sharpened h.
    const int s[4] = {raw[p[0]] > 0 ? 1 : -1, raw[p[1]] > 0 ? 1 : -1, raw[p[2]] > 0 ? 1 : -1,
                      raw[p[3]] > 0 ? 1 : -1};
    const std::vector<Word16> yy = filtered(h, p, s);
    EXPECT_TRUE(std::equal(yy.begin(), yy.end(), y));
}

TEST(AcelpCodeA, NoSharpeningFromDelay40On) {
    Word16 h0[40], x[40];
    impulse_response(h0);
    for (int i = 0; i < 40; i++) x[i] = static_cast<Word16>(i % 7 * 100 - 300);
    G729AEncoder enc;
    Word16 h[40], code[40], y[40], sign;
    std::copy(h0, h0 + 40, h);
    enc.ACELP_Code_A(x, h, 40, 13017, code, y, &sign);
    EXPECT_TRUE(std::equal(h, h + 40, h0));
    EXPECT_EQ(std::count_if(code, code + 40, [](Word16 v) { return v != 0; }), 4);
}

}  // namespace
