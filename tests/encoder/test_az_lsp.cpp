// LP-to-LSP conversion: root positions, the Q10 coefficient path, and the
// fallback to the previous LSPs when the root search comes up short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "G729AEncoder.h"
#include "synthetic_signals.h"

using namespace brenvo;

namespace {

const Word16 kSentinelLsp[M] = {31000, 27000, 22000, 16000, 9000, 1000, -7000, -14000, -20000, -25000};

// Q15 LSPs (cosines) of the given LSFs in radians.
std::vector<Word16> lsp_of(const std::vector<double>& lsf) {
    std::vector<Word16> lsp;
    for (double w : lsf) lsp.push_back(static_cast<Word16>(std::lround(32767.0 * std::cos(w))));
    return lsp;
}

// A filter built from known LSFs, and the LSPs that Az_lsp finds in it.
struct RootSearch {
    std::vector<Word16> lsp_in;
    std::vector<Word16> lsp_out;
    Word16 a[MP1];
};

RootSearch search_roots_of(const std::vector<double>& lsf) {
    G729AEncoder enc;
    RootSearch r;
    r.lsp_in = lsp_of(lsf);
    enc.Lsp_Az(r.lsp_in.data(), r.a);
    r.lsp_out.resize(M);
    enc.Az_lsp(r.a, r.lsp_out.data(), kSentinelLsp);
    return r;
}

}  // namespace

// A(z) = 1: F1 and F2 have their roots at k*pi/11.
TEST(AzLsp, UnitFilterGivesEvenlySpacedRoots) {
    G729AEncoder enc;
    const Word16 a[MP1] = {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Word16 lsp[M];
    enc.Az_lsp(a, lsp, kSentinelLsp);
    for (int k = 1; k <= M; k++) {
        const double expected = 32768.0 * std::cos(k * M_PI / 11.0);
        EXPECT_NEAR(lsp[k - 1], expected, 4.0) << "root " << k;
        if (k > 1) {
            EXPECT_LT(lsp[k - 1], lsp[k - 2]);
        }
    }
}

// A filter rebuilt from known LSPs gives them back.
TEST(AzLsp, RecoversTheLspsOfASpeechLikeFilter) {
    const RootSearch r = search_roots_of({0.25, 0.45, 0.80, 1.10, 1.40, 1.75, 2.10, 2.45, 2.70, 2.95});
    for (int i = 0; i < M; i++) EXPECT_NEAR(r.lsp_out[i], r.lsp_in[i], 40) << i;
}

// Three line frequencies inside one grid interval: a polynomial sees two of
// its roots between neighbouring grid points, the search misses them, and the
// previous vector comes back whole.
TEST(AzLsp, MissingRootsReturnThePreviousLspsExactly) {
    const RootSearch r = search_roots_of({0.30, 0.60, 0.95, 1.30, 1.602, 1.612, 1.622, 2.20, 2.55, 2.90});
    EXPECT_EQ(r.lsp_out, std::vector<Word16>(kSentinelLsp, kSentinelLsp + M));
}

// Closely packed low lines give a sum polynomial with a coefficient above 16,
// beyond Q11: the frame switches to Q10 coefficients and still finds all roots.
TEST(AzLsp, CoefficientsBeyondQ11SwitchToQ10) {
    const RootSearch r = search_roots_of({0.55, 0.687, 0.777, 1.04, 1.094, 1.145, 1.203, 1.88, 2.071, 2.344});

    // Precondition: the Q11 recursion leaves the 16-bit range.
    const Word16* a = r.a;
    int f1 = 2048, f2 = 2048, largest = 0;
    for (int i = 0; i < M / 2; i++) {
        f1 = ((a[i + 1] + a[M - i]) >> 1) - f1;
        f2 = ((a[i + 1] - a[M - i]) >> 1) + f2;
        largest = std::max({largest, std::abs(f1), std::abs(f2)});
    }
    ASSERT_GT(largest, 32767);
    for (int i = 0; i < M; i++) EXPECT_NEAR(r.lsp_out[i], r.lsp_in[i], 150) << i;
}

// In the frame loop a failed root search keeps the previous frame's
// unquantized LSPs, not the quantized ones. The frames where it fails (a few
// in the synthetic sweeps) are found independently: a probe runs the same LP
// analysis on the same window and asks Az_lsp for the roots with a sentinel
// fallback.
TEST(AzLsp, FrameLoopFallsBackToThePreviousUnquantizedLsps) {
    int failed_frames = 0;
    testing::internal::CaptureStdout();
    for (const auto& signal : brenvo_test::synthetic_signals()) {
        const std::vector<short>& x = signal.samples;
        G729AEncoder enc, probe;  // probe: the same input filter, then the analysis alone
        for (size_t k = 0; k + L_FRAME <= x.size(); k += L_FRAME) {
            Word16 window[L_WINDOW];
            std::copy(enc.old_speech, enc.old_speech + L_WINDOW - L_FRAME, window);
            std::copy(&x[k], &x[k] + L_FRAME, window + L_WINDOW - L_FRAME);
            probe.Pre_Process(window + L_WINDOW - L_FRAME, L_FRAME);
            Word16 r_h[MP1], r_l[MP1], a[MP1], rc[M], lsp[M];
            probe.Autocorr(window, r_h, r_l);
            probe.Lag_window(M, r_h, r_l);
            probe.Levinson(r_h, r_l, a, rc);
            probe.Az_lsp(a, lsp, kSentinelLsp);
            const bool fails = std::equal(lsp, lsp + M, kSentinelLsp);

            const std::vector<Word16> old(enc.lsp_old, enc.lsp_old + M), old_q(enc.lsp_old_q, enc.lsp_old_q + M);
            unsigned char frame[10];
            unsigned int n;
            enc.Encode(&x[k], frame, L_FRAME, n);
            if (fails) {
                failed_frames++;
                EXPECT_NE(old, old_q) << signal.name << " frame " << k / L_FRAME << ": indistinguishable";
                EXPECT_EQ(std::vector<Word16>(enc.lsp_old, enc.lsp_old + M), old) << signal.name << " frame " << k / L_FRAME;
            }
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(failed_frames, 0);
}
