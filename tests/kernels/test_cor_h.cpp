#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo::RR_SIZE;
using brenvo::Word16;
using brenvo::Word32;

namespace {

std::vector<Word16> rr_of(const KernelTable& t, const std::vector<Word16>& H, Word32& flag) {
    std::vector<Word16> rr(RR_SIZE);
    t.cor_h(H.data(), rr.data(), flag);
    return rr;
}

void expect_cor_h_matches_reference(const std::string& what, const std::vector<Word16>& H) {
    brenvo_test::expect_levels_match_reference(
        what, [&](const KernelTable& t, Word32& flag) { return rr_of(t, H, flag); });
}

// A decaying resonance in Q12 with h[0] = 1.0, as the weighted synthesis filter gives.
std::vector<Word16> resonance(double decay, double freq, double gain) {
    std::vector<Word16> h(40);
    for (int i = 0; i < 40; i++) {
        const double v = i == 0 ? 4096 : gain * 4096 * std::pow(decay, i) * std::cos(freq * i);
        h[i] = static_cast<Word16>(std::lround(std::max(-32768.0, std::min(32767.0, v))));
    }
    return h;
}

// Impulse responses and random vectors over every scaling branch: shifted up
// by 0..7, halved, and halved with an energy still above 2^31 (the fallback).
TEST(CorH, ImpulseResponsesAndRandomVectorsMatchReference) {
    for (double decay : {0.3, 0.8, 0.95, 0.99})
        for (double gain : {0.5, 1.0, 3.0, 7.5})
            expect_cor_h_matches_reference(
                "resonance, decay " + std::to_string(decay) + ", gain " + std::to_string(gain),
                resonance(decay, 0.7, gain));
    std::mt19937 rng(21);
    for (int amplitude : {0, 1, 5, 60, 700, 3000, 9000, 20000, 32768})
        for (int n = 0; n < 8; n++)
            expect_cor_h_matches_reference("random, amplitude " + std::to_string(amplitude),
                                           brenvo_test::random_words(rng, 40, amplitude));
}

// Energies at the scaling threshold (upper half 32000 or 32001) and at the
// limits: full scale, -32768 throughout, one -32768 among small values.
TEST(CorH, SaturatingAndThresholdInputsMatchReference) {
    // 2 * 40 * v^2 >> 16 = 32000 gives v = 5120, 5121 lands above.
    const std::vector<std::pair<std::string, std::vector<Word16>>> cases = {
        {"energy upper half 32000", std::vector<Word16>(40, 5120)},
        {"energy upper half above 32000", std::vector<Word16>(40, 5121)},
        {"energy just below 2^31 after the shift up", std::vector<Word16>(40, 5180)},
        {"32767 throughout", std::vector<Word16>(40, 32767)},
        {"-32768 throughout", std::vector<Word16>(40, -32768)},
        {"alternating full scale", [] {
             std::vector<Word16> v(40);
             for (int i = 0; i < 40; i++) v[i] = i % 2 ? -32768 : 32767;
             return v;
         }()},
        {"one -32768 among small values", [] {
             std::vector<Word16> v(40, 3);
             v[17] = -32768;
             return v;
         }()},
        {"all zero", std::vector<Word16>(40, 0)},
    };
    for (const auto& c : cases) expect_cor_h_matches_reference(c.first, c.second);
}

// Full-scale h stays above 2^31 after halving: the chains saturate, and a
// fast version that skipped the exact loop would wrap instead.
TEST(CorH, FallbackIsTakenAndExact) {
    const std::vector<Word16> H(40, 32767);
    Word32 flag = 0;
    const std::vector<Word16> exact = rr_of(brenvo::kernel_table(brenvo::KernelLevel::reference), H, flag);
    EXPECT_EQ(flag, 1) << "the reference does not saturate, so the fallback is not needed here";
    EXPECT_EQ(exact[0], 32767);
    expect_cor_h_matches_reference("32767 throughout", H);
}

}  // namespace
