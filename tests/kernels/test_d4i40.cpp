#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelLevel;
using brenvo::KernelTable;
using brenvo_test::random_words;
using brenvo::RR_SIZE;
using brenvo::Word16;
using brenvo::Word32;

namespace {

struct Search {
    std::vector<Word16> dn, rr, h;
};

// Everything the search writes: index, sign index, dn, rr, codevector, filtered codevector.
using Outcome = std::tuple<Word16, Word16, std::vector<Word16>, std::vector<Word16>, std::vector<Word16>,
                           std::vector<Word16>>;

Outcome run(const KernelTable& t, Search s, Word32& flag) {
    std::vector<Word16> cod(40), y(40);
    Word16 sign = -1;
    const Word16 index = t.d4i40_17_fast(s.dn.data(), s.rr.data(), s.h.data(), cod.data(), y.data(), &sign, flag);
    return Outcome{index, sign, s.dn, s.rr, cod, y};
}

void expect_search_matches_reference(const std::string& what, const Search& s) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) { return run(t, s, flag); });
}

// A search as the encoder sets it up: rr and dn from an impulse response and
// a target through the reference correlations.
Search from_response(std::mt19937& rng, double decay, int target_amplitude) {
    Search s{std::vector<Word16>(40), std::vector<Word16>(RR_SIZE), std::vector<Word16>(40)};
    for (int i = 0; i < 40; i++)
        s.h[i] = static_cast<Word16>(std::lround(4096 * std::pow(decay, i) * std::cos(0.6 * i)));
    const std::vector<Word16> target = random_words(rng, 40, target_amplitude);
    const KernelTable reference = brenvo::kernel_table(KernelLevel::reference);
    Word32 flag = 0;
    reference.cor_h(s.h.data(), s.rr.data(), flag);
    reference.cor_h_x(s.h.data(), target.data(), s.dn.data(), flag);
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

}  // namespace
