#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo_test::random_words;
using brenvo::Word16;
using brenvo::Word32;

namespace {

constexpr int kHistory = 160;  // excitation before the subframe

struct Search {
    std::vector<Word16> dn;
    std::vector<Word16> exc;  // kHistory samples, then the subframe's 40
    Word16 t_min, t_max;
};

void expect_search_matches_reference(const std::string& what, const Search& s) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        return t.pitch_search(s.dn.data(), s.exc.data() + kHistory, s.t_min, s.t_max, flag);
    });
}

// Windows of 7 and 10 delays as the encoder searches, any width up to 20
// (one and two vectors of delays, and past them), at every amplitude.
TEST(PitchSearch, RandomInputsMatchReference) {
    std::mt19937 rng(50);
    const std::pair<int, int> windows[] = {{20, 26}, {137, 143}, {40, 49}, {134, 143}, {60, 60},
                                           {30, 37}, {30, 38}, {100, 115}, {100, 116}, {21, 40}};
    for (const auto& w : windows)
        for (int a_dn : {1, 8191, 32768})
            for (int a_exc : {0, 300, 6000, 32768})
                expect_search_matches_reference(
                    "random, delays " + std::to_string(w.first) + ".." + std::to_string(w.second) + ", dn " +
                        std::to_string(a_dn) + ", exc " + std::to_string(a_exc),
                    Search{random_words(rng, 40, a_dn), random_words(rng, kHistory + 40, a_exc),
                           static_cast<Word16>(w.first), static_cast<Word16>(w.second)});
}

// Periodic excitation with equal correlations at several delays (the
// smallest stays), an empty range, and full-scale inputs whose correlations
// saturate or differ by more than 2^31 (L_sub saturates).
TEST(PitchSearch, TiesEmptyRangesAndSaturationMatchReference) {
    std::vector<Word16> periodic(kHistory + 40), impulse(40, 0), alternating(kHistory + 40);
    for (size_t i = 0; i < periodic.size(); i++) periodic[i] = i % 5 == 0 ? 1000 : 0;
    for (size_t i = 0; i < alternating.size(); i++) alternating[i] = i % 2 ? -32768 : 32767;
    impulse[0] = 8000;
    const std::vector<Word16> full_dn(40, 32767), low_dn(40, -32768);
    const std::vector<Word16> full_exc(kHistory + 40, 32767), low_exc(kHistory + 40, -32768);
    const struct {
        std::string name;
        Search s;
    } cases[] = {
        {"periodic excitation: ties every 5 delays", {impulse, periodic, 20, 29}},
        {"zero correlations everywhere", {std::vector<Word16>(40, 0), full_exc, 40, 49}},
        {"empty range", {full_dn, full_exc, 50, 49}},
        {"full scale: every sum saturates", {full_dn, full_exc, 20, 26}},
        {"-32768 products", {low_dn, low_exc, 134, 143}},
        {"sums swinging between the limits", {full_dn, alternating, 40, 49}},
        {"negative saturation", {low_dn, full_exc, 100, 109}},
    };
    for (const auto& c : cases) expect_search_matches_reference(c.name, c.s);
}

// Full-scale sums saturate: the plain wide sums would all tie at a huge
// value and pick another delay than the saturating chains.
TEST(PitchSearch, FallbackIsTakenAndExact) {
    std::vector<Word16> exc(kHistory + 40);
    for (size_t i = 0; i < exc.size(); i++) exc[i] = static_cast<Word16>(30000 - static_cast<int>(i) * 100);
    const Search s{std::vector<Word16>(40, 32767), exc, 40, 49};
    Word32 flag = 0;
    const Word16 exact = brenvo::kernel_table(brenvo::KernelLevel::reference)
                             .pitch_search(s.dn.data(), s.exc.data() + kHistory, s.t_min, s.t_max, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(exact, 40) << "saturated sums tie, so the first delay stays";
    expect_search_matches_reference("full-scale dn against a loud falling excitation", s);
}

}  // namespace
