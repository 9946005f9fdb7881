#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "random_words.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::L_WINDOW;
using brenvo::MIN_16;
using brenvo::MP1;
using brenvo::Word16;
using brenvo::Word32;

namespace {

struct Frame {
    std::string name;
    std::vector<Word16> x;
    std::vector<Word16> window = std::vector<Word16>(brenvo::hamwindow, brenvo::hamwindow + L_WINDOW);
};

void expect_autocorr_matches_reference(const Frame& f) {
    brenvo_test::expect_levels_match_reference(f.name, [&](const KernelTable& t, Word32& flag) {
        std::vector<Word16> r_h(MP1, -7), r_l(MP1, -7);
        t.autocorr(f.x.data(), f.window.data(), r_h.data(), r_l.data(), flag);
        return std::make_pair(r_h, r_l);
    });
}

// x starting with head, zeros after; the window -32768 makes the windowed
// frame -x (32767 for -32768, mult_r's one saturation), so the energy is exact.
Frame negated(std::string name, const std::vector<Word16>& head) {
    Frame f{std::move(name), std::vector<Word16>(L_WINDOW, 0), std::vector<Word16>(L_WINDOW, MIN_16)};
    std::copy(head.begin(), head.end(), f.x.begin());
    return f;
}

TEST(AutocorrKernel, RandomFramesOfEveryLoudness) {
    std::mt19937 rng(9);
    // Amplitudes from quiet through loud speech to full scale, where the
    // energy saturates once or more and the windowed samples are scaled down.
    for (int amplitude : {0, 1, 40, 700, 3000, 6000, 12000, 32768})
        for (int trial = 0; trial < 4; trial++)
            expect_autocorr_matches_reference(
                {"amplitude " + std::to_string(amplitude), brenvo_test::random_words(rng, L_WINDOW, amplitude)});
}

TEST(AutocorrKernel, FullScaleAndTheEnergyBound) {
    // sum x^2 = 2^30 - 1: the energy chain 1 + 2 sum y^2 ends at MAX_32
    // exactly; with large lags of either sign right up to it.
    const std::vector<Word16> at_bound = {16384, 16384, 16384, 16383, 181, 2, 1};
    const std::vector<Word16> at_bound_mixed = {16384, -16384, 16384, -16383, 181, -2, 1};
    // sum x^2 = 2^30: one past it, the retry.
    const std::vector<Word16> past_bound = {16384, 16384, 16384, 16384};
    for (const Frame& f : {negated("energy at the bound", at_bound), negated("alternating at the bound", at_bound_mixed),
                           negated("energy one past the bound", past_bound),
                           negated("-32768 under a window of -32768", {MIN_16}),
                           Frame{"all 32767", std::vector<Word16>(L_WINDOW, 32767)},
                           Frame{"all -32768", std::vector<Word16>(L_WINDOW, MIN_16)},
                           negated("all -32768, window -32768", std::vector<Word16>(L_WINDOW, MIN_16))})
        expect_autocorr_matches_reference(f);
}

}  // namespace
