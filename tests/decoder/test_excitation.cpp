// Delay, codevector, gain and LSP decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "decoder_test_util.h"
#include "tab_ld8a.h"

using brenvo::G729ADecoder;
using brenvo::M;
using brenvo::Word16;
using brenvo::Word32;

namespace {

TEST(DecLag3, MapsIndicesToDelayAndThirds) {
    struct Case {
        Word16 index, i_subfr, T0_in, T0, frac;
    };
    const Case cases[] = {
        {0, 0, 0, 19, 1},     {1, 0, 0, 20, -1},    {196, 0, 0, 85, -1},
        {197, 0, 0, 85, 0},   {198, 0, 0, 86, 0},   {255, 0, 0, 143, 0},
        {1, 40, 140, 134, -1}, {30, 40, 140, 143, 1}, {31, 40, 140, 144, -1},  // window 134..143
        {2, 40, 22, 20, 0},   {0, 40, 22, 19, 1},                            // window held at 20
        {17, 40, 60, 60, 0},                                                  // centre of 55..64
    };
    for (const Case& c : cases) {
        G729ADecoder d;
        Word16 T0 = c.T0_in, frac = 99;
        d.Dec_lag3(c.index, 20, 143, c.i_subfr, &T0, &frac);
        EXPECT_EQ(T0, c.T0) << "index " << c.index << " subframe start " << c.i_subfr;
        EXPECT_EQ(frac, c.frac) << "index " << c.index << " subframe start " << c.i_subfr;
    }
}

TEST(DecodAcelp, PlacesFourSignedPulses) {
    struct Case {
        Word16 sign, index;
        int pos[4];
        Word16 amp[4];
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2, 3}, {-8192, -8192, -8192, -8192}},
        {15, 8191, {35, 36, 37, 39}, {8191, 8191, 8191, 8191}},
        // i0 = 3, i1 = 5, i2 = 1, track bit 1, i3 = 2; signs 1, 0, 1, 0
        {5, Word16(3 | 5 << 3 | 1 << 6 | 1 << 9 | 2 << 10), {15, 26, 7, 14}, {8191, -8192, 8191, -8192}},
    };
    for (const Case& c : cases) {
        G729ADecoder d;
        Word16 cod[40];
        std::fill(cod, cod + 40, Word16(77));
        d.Decod_ACELP(c.sign, c.index, cod);
        std::vector<Word16> expected(40, 0);
        for (int k = 0; k < 4; k++) expected[c.pos[k]] = c.amp[k];
        EXPECT_TRUE(std::equal(cod, cod + 40, expected.begin())) << "index " << c.index;
    }
}

// A codevector with four pulses, as Decod_ACELP builds them.
std::vector<Word16> some_code() {
    std::vector<Word16> code(40, 0);
    code[0] = 8191;
    code[11] = -8192;
    code[22] = 8191;
    code[38] = -8192;
    return code;
}

// Every row of both gain codebooks, reached through a transmitted index; the
// rows' values as printed in the codebook listing. With the predictor memory
// at 0 dB the predicted code gain is 10^(E/20), E = 127.298 dB less the
// codevector's energy in dB, so the code gain (Q1) is 2 * 10^(E/20) times the
// rows' correction factor (g1 + g2) / 8192, and the memory's new entry is the
// factor in dB (Q10).
TEST(DecGain, IndexSelectsTheMappedRowsAndAdvancesThePredictor) {
    struct Case {
        Word16 index;
        int row1[2], row2[2];  // (pitch Q14, code Q13) of the gbk1 and gbk2 rows
    };
    const Case cases[] = {
        {0x00, {3242, 9949}, {5142, 592}},    {0x11, {1551, 2425}, {17299, 1861}},
        {0x22, {2678, 27162}, {6160, 2395}},  {0x33, {1921, 9291}, {16112, 3392}},
        {0x44, {1831, 5022}, {826, 2005}},    {0x55, {1, 1516}, {18973, 5935}},
        {0x66, {356, 14756}, {1994, 0}},      {0x77, {57, 5404}, {15434, 237}},
        {0x08, {3242, 9949}, {10573, 2966}},  {0x19, {1551, 2425}, {15132, 4914}},
        {0x2a, {2678, 27162}, {11569, 1196}}, {0x3b, {1921, 9291}, {14194, 1630}},
        {0x4c, {1831, 5022}, {8091, 4861}},   {0x5d, {1, 1516}, {15161, 14276}},
        {0x6e, {356, 14756}, {9120, 525}},    {0x7f, {57, 5404}, {13260, 3256}},
    };
    const std::vector<Word16> code = some_code();
    double energy = 0;  // as the predictor sums it: twice the squares, Q13 squared
    for (Word16 c : code) energy += 2.0 * c * c;
    const double predicted = std::pow(10.0, (127.298 - 10.0 * std::log10(energy)) / 20.0);

    for (const Case& c : cases) {
        G729ADecoder d;
        std::fill(d.past_qua_en, d.past_qua_en + 4, Word16(0));
        Word16 gp = -1, gc = -1;
        d.Dec_gain(c.index, code.data(), 40, 0, &gp, &gc);
        const double factor = (c.row1[1] + c.row2[1]) / 8192.0;
        const double gc_expected = 2.0 * predicted * factor;
        EXPECT_EQ(gp, c.row1[0] + c.row2[0]) << c.index;
        EXPECT_NEAR(gc, gc_expected, 1.0 + 0.01 * gc_expected) << c.index;
        EXPECT_NEAR(d.past_qua_en[0], 1024.0 * 20.0 * std::log10(factor), 3.0) << c.index;
        EXPECT_EQ(std::vector<Word16>(d.past_qua_en + 1, d.past_qua_en + 4), std::vector<Word16>(3, 0)) << c.index;
    }
}

TEST(DecGain, FixedGainFollowsThePredictedEnergy) {
    // The same index after a louder history gives a larger fixed-codebook gain.
    const std::vector<Word16> code = some_code();
    G729ADecoder quiet, loud;
    for (Word16& e : loud.past_qua_en) e = 0;
    Word16 gp, gc_quiet, gc_loud;
    quiet.Dec_gain(0x40, code.data(), 40, 0, &gp, &gc_quiet);
    loud.Dec_gain(0x40, code.data(), 40, 0, &gp, &gc_loud);
    EXPECT_GT(gc_quiet, 0);
    EXPECT_GT(gc_loud, 10 * gc_quiet);  // about 25 dB more predicted energy
}

TEST(DecGain, LostSubframeAttenuatesAndLowersTheMemory) {
    struct Case {
        Word16 gp_in, gc_in, gp_out, gc_out;
        Word16 mem_in[4], mem_out[4];
    };
    const Case cases[] = {
        {16384, 1000, 14745, 979, {-14336, -14336, -14336, -14336}, {-14336, -14336, -14336, -14336}},
        {20000, 32767, 17999, 32110, {0, 0, 0, 0}, {-4096, 0, 0, 0}},
        {1, 1, 0, 0, {4000, 2000, -2000, -8000}, {-5096, 4000, 2000, -2000}},
        {0, 0, 0, 0, {-12000, -13000, -14000, -14336}, {-14336, -12000, -13000, -14000}},
    };
    for (const Case& c : cases) {
        G729ADecoder d;
        std::copy(c.mem_in, c.mem_in + 4, d.past_qua_en);
        Word16 gp = c.gp_in, gc = c.gc_in;
        d.Dec_gain(0x7f, nullptr, 40, 1, &gp, &gc);  // the codevector is not read
        EXPECT_EQ(gp, c.gp_out);
        EXPECT_EQ(gc, c.gc_out);
        EXPECT_TRUE(std::equal(d.past_qua_en, d.past_qua_en + 4, c.mem_out)) << c.mem_in[0];
    }
}

std::vector<Word16> lsp_of(const Word16 lsf[M]) {
    G729ADecoder op;
    std::vector<Word16> lsp(M);
    op.Lsf_lsp2(lsf, lsp.data(), M);
    return lsp;
}

TEST(DLsp, LostFramesRepeatTheLastGoodLsfsWhileTheMemoryMoves) {
    G729ADecoder d;
    const Word16 prm[2] = {0, 0};
    Word16 lsp[M];

    // Lost first frame: the reset vector, predictor pushed with mode 0.
    d.D_lsp(prm, lsp, 1);
    EXPECT_EQ(std::vector<Word16>(lsp, lsp + M), lsp_of(brenvo::g_de_freq_prev_reset));
    EXPECT_EQ(d.prev_ma, 0);

    const Word16 good[2] = {Word16(0x80 | 37), Word16(12 << 5 | 25)};
    d.D_lsp(good, lsp, 0);
    EXPECT_EQ(d.prev_ma, 1);
    const std::vector<Word16> good_lsp(lsp, lsp + M);
    const std::vector<Word16> good_lsf(d.prev_lsp, d.prev_lsp + M);

    for (int k = 0; k < 3; k++) {
        const std::vector<Word16> row0_before(d.freq_prev[0], d.freq_prev[0] + M);
        d.D_lsp(prm, lsp, 1);
        EXPECT_EQ(std::vector<Word16>(lsp, lsp + M), good_lsp) << k;
        EXPECT_EQ(std::vector<Word16>(d.prev_lsp, d.prev_lsp + M), good_lsf) << k;
        EXPECT_EQ(d.prev_ma, 1);
        EXPECT_EQ(std::vector<Word16>(d.freq_prev[1], d.freq_prev[1] + M), row0_before) << k;
    }
}

TEST(DLsp, BitsAboveTheFieldsAreIgnored) {
    G729ADecoder a, b;
    const Word16 clean[2] = {255, 1023};
    const Word16 dirty[2] = {Word16(0x7f00 | 255), Word16(0x7c00 | 1023)};
    Word16 la[M], lb[M];
    a.D_lsp(clean, la, 0);
    b.D_lsp(dirty, lb, 0);
    EXPECT_TRUE(std::equal(la, la + M, lb));
    EXPECT_EQ(b.prev_ma, 1);
}

}  // namespace
