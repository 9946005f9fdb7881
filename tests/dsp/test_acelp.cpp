// The algebraic codebook family: every level against the reference, on
// impulse responses, targets and codebook indices from silent to full scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::KernelLevel;
using brenvo::RR_SIZE;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace cor_h_tests {
std::vector<Word16> rr_of(const DspTables& t, const std::vector<Word16>& H, Word32& flag) {
    std::vector<Word16> rr(RR_SIZE);
    t.acelp.cor_h(H.data(), rr.data(), flag);
    return rr;
}

void expect_cor_h_matches_reference(const std::string& what, const std::vector<Word16>& H) {
    brenvo_test::expect_levels_match_reference(
        what, [&](const DspTables& t, Word32& flag) { return rr_of(t, H, flag); });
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
    const std::vector<Word16> exact = rr_of(brenvo::dsp_tables(brenvo::KernelLevel::reference), H, flag);
    EXPECT_EQ(flag, 1) << "the reference does not saturate, so the fallback is not needed here";
    EXPECT_EQ(exact[0], 32767);
    expect_cor_h_matches_reference("32767 throughout", H);
}

}  // namespace cor_h_tests

namespace cor_h_x_tests {
std::vector<Word16> d_of(const DspTables& t, const std::vector<Word16>& h, const std::vector<Word16>& X,
                         Word32& flag) {
    std::vector<Word16> D(40);
    t.acelp.cor_h_x(h.data(), X.data(), D.data(), flag);
    return D;
}

void expect_cor_h_x_matches_reference(const std::string& what, const std::vector<Word16>& h,
                                      const std::vector<Word16>& X) {
    brenvo_test::expect_levels_match_reference(
        what, [&](const DspTables& t, Word32& flag) { return d_of(t, h, X, flag); });
}

// Amplitudes from silence to full scale on both sides: small peaks (shift
// held at 2), every shift, energies on both sides of the bound, sums that
// saturate.
TEST(CorHX, RandomInputsMatchReference) {
    std::mt19937 rng(33);
    for (int ah : {0, 1, 300, 4096, 12000, 32768})
        for (int ax : {0, 1, 40, 2000, 9000, 32768})
            for (int n = 0; n < 4; n++)
                expect_cor_h_x_matches_reference(
                    "random, h amplitude " + std::to_string(ah) + ", X amplitude " + std::to_string(ax),
                    random_words(rng, 40, ah), random_words(rng, 40, ax));
}

TEST(CorHX, SaturatingInputsMatchReference) {
    const std::vector<Word16> full(40, 32767), low(40, -32768), zero(40, 0);
    std::vector<Word16> alternating(40), impulse(40, 0), spike(40, 2);
    for (int i = 0; i < 40; i++) alternating[i] = i % 2 ? -32768 : 32767;
    impulse[0] = 4096;
    spike[39] = -32768;
    const struct {
        std::string name;
        std::vector<Word16> h, X;
    } cases[] = {
        {"full scale both", full, full},
        {"-32768 both", low, low},
        {"-32768 against full scale", low, full},
        {"alternating full scale", alternating, alternating},
        {"one -32768 product at the end", impulse, spike},
        {"-32768 h against a -32768 target sample", low, spike},
        {"zero target", impulse, zero},
        {"zero response", zero, full},
    };
    for (const auto& c : cases) expect_cor_h_x_matches_reference(c.name, c.h, c.X);
}

// Full-scale inputs saturate every long chain: the plain wide sums would
// give other values, so a fast version that skipped the exact loop fails.
TEST(CorHX, FallbackIsTakenAndExact) {
    const std::vector<Word16> h(40, 32767), X(40, 20000);
    Word32 flag = 1;
    const std::vector<Word16> exact = d_of(brenvo::dsp_tables(brenvo::KernelLevel::reference), h, X, flag);
    EXPECT_EQ(flag, 0);  // the final sub() always writes 0
    int64_t wide0 = 0;
    for (int j = 0; j < 40; j++) wide0 += 2 * int64_t(X[j]) * h[j];
    EXPECT_GT(wide0, INT32_MAX) << "no chain saturates, so the fallback is not needed here";
    EXPECT_EQ(exact[0], 8191) << "saturated sums all give the largest value";
    EXPECT_EQ(exact[39], (2 * 20000 * 32767) >> 18) << "the shortest chain does not saturate";
    expect_cor_h_x_matches_reference("full-scale response, loud target", h, X);
}

}  // namespace cor_h_x_tests

namespace d4i40_tests {
struct Search {
    std::vector<Word16> dn, rr, h;
};

// Everything the search writes: index, sign index, dn, rr, codevector, filtered codevector.
using Outcome = std::tuple<Word16, Word16, std::vector<Word16>, std::vector<Word16>, std::vector<Word16>,
                           std::vector<Word16>>;

Outcome run(const DspTables& t, Search s, Word32& flag) {
    std::vector<Word16> cod(40), y(40);
    Word16 sign = -1;
    const Word16 index = t.acelp.d4i40_17_fast(s.dn.data(), s.rr.data(), s.h.data(), cod.data(), y.data(), &sign, flag);
    return Outcome{index, sign, s.dn, s.rr, cod, y};
}

void expect_search_matches_reference(const std::string& what, const Search& s) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) { return run(t, s, flag); });
}

// A search as the encoder sets it up: rr and dn from an impulse response and
// a target through the reference correlations.
Search from_response(std::mt19937& rng, double decay, int target_amplitude) {
    Search s{std::vector<Word16>(40), std::vector<Word16>(RR_SIZE), std::vector<Word16>(40)};
    for (int i = 0; i < 40; i++)
        s.h[i] = static_cast<Word16>(std::lround(4096 * std::pow(decay, i) * std::cos(0.6 * i)));
    const std::vector<Word16> target = random_words(rng, 40, target_amplitude);
    const DspTables reference = brenvo::dsp_tables(KernelLevel::reference);
    Word32 flag = 0;
    reference.acelp.cor_h(s.h.data(), s.rr.data(), flag);
    reference.acelp.cor_h_x(s.h.data(), target.data(), s.dn.data(), flag);
    return s;
}

TEST(D4i40, EncoderLikeAndRandomSearchesMatchReference) {
    std::mt19937 rng(40);
    for (double decay : {0.5, 0.85, 0.97})
        for (int amplitude : {0, 1, 100, 5000, 32768})
            for (int n = 0; n < 3; n++)
                expect_search_matches_reference(
                    "encoder-like, decay " + std::to_string(decay) + ", target " + std::to_string(amplitude),
                    from_response(rng, decay, amplitude));
    // Any dn, rr and h: negative diagonals and energies, saturating sums.
    for (int amplitude : {1, 300, 8192, 32768})
        for (int n = 0; n < 6; n++)
            expect_search_matches_reference("random, amplitude " + std::to_string(amplitude),
                                            Search{random_words(rng, 40, amplitude),
                                                   random_words(rng, RR_SIZE, amplitude),
                                                   random_words(rng, 40, amplitude)});
}

// Extremes: full-scale and -32768 everywhere (sign folding saturates, ps
// saturates, y saturates), ties everywhere, nothing ever accepted.
TEST(D4i40, ExtremeAndTiedSearchesMatchReference) {
    std::mt19937 rng(41);
    const std::vector<Word16> zero40(40, 0), zero_rr(RR_SIZE, 0);
    auto filled = [](int n, Word16 v) { return std::vector<Word16>(n, v); };
    std::vector<Word16> alternating(40);
    for (int i = 0; i < 40; i++) alternating[i] = i % 3 ? -32768 : 32767;
    std::vector<Word16> ramp_rr(RR_SIZE);
    for (int k = 0; k < RR_SIZE; k++) ramp_rr[k] = static_cast<Word16>(k * 97 - 30000);
    // Real energies but negative ones at positions 0 and 1 (the first
    // positions of tracks 0 and 1): only the first row of a step is not positive.
    Search negative_first = from_response(rng, 0.8, 3000);
    negative_first.rr[0] = -32768;
    negative_first.rr[8] = -20000;
    const struct {
        std::string name;
        Search s;
    } cases[] = {
        {"all zero: no candidate is ever accepted", {zero40, zero_rr, zero40}},
        {"zero target, real energies", {zero40, from_response(rng, 0.8, 1000).rr, from_response(rng, 0.8, 1000).h}},
        {"-32768 everywhere", {filled(40, -32768), filled(RR_SIZE, -32768), filled(40, -32768)}},
        {"32767 everywhere", {filled(40, 32767), filled(RR_SIZE, 32767), filled(40, 32767)}},
        {"mixed signs at full scale", {alternating, filled(RR_SIZE, -32768), alternating}},
        {"equal dn, equal energies: ties throughout", {filled(40, 1234), filled(RR_SIZE, 3000), filled(40, 4096)}},
        {"equal dn, negative energies", {filled(40, 77), filled(RR_SIZE, -5000), filled(40, 100)}},
        {"energies ramping through zero", {alternating, ramp_rr, alternating}},
        {"negative energies at the first row only", negative_first},
    };
    for (const auto& c : cases) expect_search_matches_reference(c.name, c.s);
}

}  // namespace d4i40_tests

namespace decod_acelp_tests {
// Every position index with the sign bits turning over, and negative
// fields (never decoded): codevector and flag.
TEST(DecodAcelp, EveryIndexAndSignMatchesReference) {
    const auto check = [](Word16 sign, Word16 index) {
        brenvo_test::expect_levels_match_reference(
            "sign " + std::to_string(sign) + ", index " + std::to_string(index), [&](const DspTables& t, Word32& flag) {
                std::vector<Word16> cod(brenvo::L_SUBFR, 5);
                t.acelp.decod_acelp(sign, index, cod.data(), flag);
                return cod;
            });
    };
    for (int index = 0; index < 8192; index++) check(static_cast<Word16>(index % 16), static_cast<Word16>(index));
    for (const int sign : {-1, -16, -6, 0x7fff}) check(static_cast<Word16>(sign), 1234);
    for (const int index : {-1, -8192, -1234, 32767}) check(9, static_cast<Word16>(index));
}

}  // namespace decod_acelp_tests
