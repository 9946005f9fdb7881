#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::M;
using brenvo::MA_NP;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace {

using Words = std::vector<Word16>;

void expect_lsp_lsf_matches_reference(const std::string& what, const Words& lsp, int m) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        Words lsf(M, -7);
        t.lsp_lsf(lsp.data(), lsf.data(), m, flag);
        return lsf;
    });
}

// Descending cosines as the root search gives them, unsorted and extreme
// vectors (the table search runs off either end, differences saturate), and
// shorter vectors (none: the flag stays).
TEST(LspLsf, VectorsMatchReference) {
    std::mt19937 rng(21);
    std::vector<std::pair<std::string, Words>> cases = {
        {"all 32767", Words(M, MAX_16)},
        {"all -32768", Words(M, MIN_16)},
        {"alternating extremes", {MAX_16, MIN_16, MAX_16, MIN_16, MAX_16, MIN_16, MAX_16, MIN_16, MAX_16, MIN_16}},
        {"ascending", {-30000, -20000, -10000, -5000, 0, 5000, 10000, 20000, 30000, 32767}},
    };
    for (int n = 0; n < 200; n++) {
        Words lsp = random_words(rng, M, 32768);
        if (n % 2 == 0) std::sort(lsp.begin(), lsp.end(), std::greater<Word16>());
        cases.push_back({(n % 2 ? "random " : "descending ") + std::to_string(n), lsp});
    }
    for (const auto& c : cases)
        for (int m : {M, 5, 1, 0}) expect_lsp_lsf_matches_reference(c.first + ", m " + std::to_string(m), c.second, m);
}

void expect_prev_extract_matches_reference(const std::string& what, const Words& lsp, const Words& prev,
                                           const Words& fg, const Words& inv) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        Words ele(M, -7);
        t.lsp_prev_extract(lsp.data(), ele.data(), reinterpret_cast<const Word16(*)[M]>(fg.data()),
                           reinterpret_cast<const Word16(*)[M]>(prev.data()), inv.data(), flag);
        return ele;
    });
}

// The codec's predictors on LSF-like memories, then full-scale and -32768
// values everywhere: products that saturate, chains that saturate and come
// back, a final shift that saturates.
TEST(LspPrevExtract, MemoriesAndPredictorsMatchReference) {
    std::mt19937 rng(22);
    const Words codec_fg(&brenvo::fg[0][0][0], &brenvo::fg[0][0][0] + MA_NP * M);
    const Words codec_inv(brenvo::fg_sum_inv[0], brenvo::fg_sum_inv[0] + M);
    for (int n = 0; n < 200; n++) {
        const int amplitude = n % 4 == 0 ? 32768 : 1 << (8 + n % 7);
        const bool codec = n % 2 == 0;
        expect_prev_extract_matches_reference(
            "case " + std::to_string(n), random_words(rng, M, 32768), random_words(rng, MA_NP * M, amplitude),
            codec ? codec_fg : random_words(rng, MA_NP * M, 32768), codec ? codec_inv : random_words(rng, M, 32768));
    }
    const Words low(MA_NP * M, MIN_16), high(MA_NP * M, MAX_16);
    expect_prev_extract_matches_reference("all -32768", Words(M, MIN_16), low, low, Words(M, MIN_16));
    expect_prev_extract_matches_reference("full scale against -32768", Words(M, MAX_16), low, low, Words(M, MAX_16));
    expect_prev_extract_matches_reference("full scale", Words(M, MIN_16), high, high, Words(M, MAX_16));
}

// ---- decoder and shared filters, round six ----

// Runs lsp_prev_compose with the predictor and sum where they are given (the
// fast version knows the codec's tables by address); returns lsp and the
// reference's flag through saturated.
Words run_prev_compose(const KernelTable& t, const Words& ele, const Words& prev, const Word16 (*fg)[M],
                       const Word16* sum, Word32& flag) {
    Words lsp(M, -7);
    t.lsp_prev_compose(ele.data(), lsp.data(), fg, reinterpret_cast<const Word16(*)[M]>(prev.data()), sum, flag);
    return lsp;
}

// The codec's predictors (by address, and as copies) on any Word16 values;
// then predictors too large for the plain sum: products of -32768, chains
// that saturate and come back. Those must reach the operators, so the
// reference saturating on some of them shows the fallback was exercised.
TEST(LspPrevCompose, PredictorsMatchReference) {
    std::mt19937 rng(23);
    bool saturated = false;
    for (int n = 0; n < 200; n++) {
        const int amplitude = n % 4 == 0 ? 32768 : 1 << (8 + n % 7);
        const int mode = n % 2;
        const Words ele = random_words(rng, M, amplitude), prev = random_words(rng, MA_NP * M, amplitude);
        const Words copy_fg(&brenvo::fg[mode][0][0], &brenvo::fg[mode][0][0] + MA_NP * M);
        const Words large_fg = random_words(rng, MA_NP * M, 32768), large_sum = random_words(rng, M, 32768);
        const std::vector<std::pair<const Word16(*)[M], const Word16*>> predictors = {
            {brenvo::fg[mode], brenvo::fg_sum[mode]},
            {reinterpret_cast<const Word16(*)[M]>(copy_fg.data()), brenvo::fg_sum[mode]},
            {reinterpret_cast<const Word16(*)[M]>(large_fg.data()), large_sum.data()},
        };
        for (size_t p = 0; p < predictors.size(); p++) {
            const std::string what = "case " + std::to_string(n) + ", predictor " + std::to_string(p);
            brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
                return run_prev_compose(t, ele, prev, predictors[p].first, predictors[p].second, flag);
            });
            Word32 flag = 0;
            run_prev_compose(brenvo::kernel_table(brenvo::KernelLevel::reference), ele, prev, predictors[p].first,
                             predictors[p].second, flag);
            saturated = saturated || flag != 0;
        }
    }
    // Magnitudes summing to 32768, one past the plain sum's bound: -32768
    // values make a chain that saturates at its last step.
    const Words low(MA_NP * M, MIN_16), high(MA_NP * M, MAX_16), low_sum(M, MIN_16), zero_sum(M, 0);
    const Words quarter(MA_NP * M, -8192);
    const std::vector<std::pair<const Words*, const Words*>> predictors = {{&low, &low_sum}, {&quarter, &zero_sum}};
    for (const auto& values : {low, high})
        for (const auto& p : predictors)
            brenvo_test::expect_levels_match_reference("extreme predictor", [&](const KernelTable& t, Word32& flag) {
                return run_prev_compose(t, Words(values.begin(), values.begin() + M), values,
                                        reinterpret_cast<const Word16(*)[M]>(p.first->data()), p.second->data(), flag);
            });
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

}  // namespace
