// The LSP family: every level against the reference, on ordered, random and
// extreme LSPs and LSFs, codebook targets, weights and predictor memories.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::M;
using brenvo::MAX_16;
using brenvo::MA_NP;
using brenvo::MIN_16;
using brenvo::NC0;
using brenvo::NC1;
using brenvo::NC;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace conversion_tests {
using Words = std::vector<Word16>;

void expect_lsp_lsf_matches_reference(const std::string& what, const Words& lsp, int m) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        Words lsf(M, -7);
        t.lsp.lsp_lsf(lsp.data(), lsf.data(), m, flag);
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
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        Words ele(M, -7);
        t.lsp.lsp_prev_extract(lsp.data(), ele.data(), reinterpret_cast<const Word16(*)[M]>(fg.data()),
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


// Runs lsp_prev_compose with the predictor and sum where they are given (the
// fast version knows the codec's tables by address); returns lsp and the
// reference's flag through saturated.
Words run_prev_compose(const DspTables& t, const Words& ele, const Words& prev, const Word16 (*fg)[M],
                       const Word16* sum, Word32& flag) {
    Words lsp(M, -7);
    t.lsp.lsp_prev_compose(ele.data(), lsp.data(), fg, reinterpret_cast<const Word16(*)[M]>(prev.data()), sum, flag);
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
            brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
                return run_prev_compose(t, ele, prev, predictors[p].first, predictors[p].second, flag);
            });
            Word32 flag = 0;
            run_prev_compose(brenvo::dsp_tables(brenvo::KernelLevel::reference), ele, prev, predictors[p].first,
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
            brenvo_test::expect_levels_match_reference("extreme predictor", [&](const DspTables& t, Word32& flag) {
                return run_prev_compose(t, Words(values.begin(), values.begin() + M), values,
                                        reinterpret_cast<const Word16(*)[M]>(p.first->data()), p.second->data(), flag);
            });
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

}  // namespace conversion_tests

namespace lsp_az_tests {
// Get_lsp_pol is no table entry (Lsp_Az runs it within itself): its one
// fast version against the reference.
void expect_lsp_pol_matches(const std::string& what, const std::vector<Word16>& lsp) {
    brenvo_test::expect_versions_match_reference(what, brenvo::lsp_pol_reference,
                                                 {{brenvo::KernelLevel::scalar, brenvo::lsp_pol_scalar}},
                                                 [&](brenvo::LspPol* version, Word32& flag) {
                                                     std::vector<Word32> f(6);
                                                     version(lsp.data(), f.data(), flag);
                                                     return f;
                                                 });
}

// Ordered LSPs keep every coefficient in range; LSPs piled up near -1 (or at
// -32768) push the last factors' coefficients past 32 bits: the reference.
TEST(LspPol, OrderedAndExtremeLspsMatchReference) {
    std::mt19937 rng(53);
    for (int n = 0; n < 200; n++) expect_lsp_pol_matches("random " + std::to_string(n), random_words(rng, 10, 32768));
    std::vector<Word16> ordered(10);
    for (int i = 0; i < 10; i++) ordered[i] = static_cast<Word16>(30000 - 6000 * i);
    expect_lsp_pol_matches("ordered", ordered);
    for (Word16 v : {-32768, -32767, -30000, -20000, 32767, 0})
        expect_lsp_pol_matches("all " + std::to_string(v), std::vector<Word16>(10, v));
}

// Lsp_Az on the same kinds of vectors: ordered LSPs take the plain sums;
// LSPs piled up at one end make polynomials whose folded sums saturate, which
// only the operators get right (the reference's flag shows they were reached).
TEST(LspAz, OrderedAndExtremeLspsMatchReference) {
    std::mt19937 rng(54);
    std::vector<std::pair<std::string, std::vector<Word16>>> cases;
    for (int n = 0; n < 200; n++) cases.push_back({"random " + std::to_string(n), random_words(rng, 10, 32768)});
    std::vector<Word16> ordered(10);
    for (int i = 0; i < 10; i++) ordered[i] = static_cast<Word16>(30000 - 6000 * i);
    cases.push_back({"ordered", ordered});
    for (Word16 v : {-32768, -32767, -30000, -20000, 20000, 32767, 0})
        cases.push_back({"all " + std::to_string(v), std::vector<Word16>(10, v)});
    bool saturated = false;
    for (const auto& c : cases) {
        const auto run = [&](const DspTables& t, Word32& flag) {
            std::vector<Word16> a(11, -7);
            t.lsp.lsp_az(c.second.data(), a.data(), flag);
            return a;
        };
        saturated = brenvo_test::expect_levels_match_reference_saturating(c.first, run) || saturated;
    }
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

}  // namespace lsp_az_tests

namespace lsp_decode_tests {

std::vector<Word16> ordered_lsps(int top, int step) {
    std::vector<Word16> lsp(10);
    for (int i = 0; i < 10; i++) lsp[i] = static_cast<Word16>(top - step * i);
    return lsp;
}

// Int_qlpc's four polynomials: ordered LSPs keep them in range; LSPs piled
// up at one end (in the old vector, the new one, or both) push some past the
// bound, one lane or all; the sweep of equal LSPs crosses the bound of 2^29
// value by value. The reference's flag shows saturating cases are among them.
TEST(IntQlpc, OrderedRandomAndPiledUpLspsMatchReference) {
    std::mt19937 rng(71);
    std::vector<std::pair<std::string, std::pair<std::vector<Word16>, std::vector<Word16>>>> cases;
    for (int n = 0; n < 200; n++)
        cases.push_back({"random " + std::to_string(n), {random_words(rng, 10, 32768), random_words(rng, 10, 32768)}});
    const std::vector<Word16> ordered = ordered_lsps(30000, 6000), narrow = ordered_lsps(32000, 500);
    cases.push_back({"ordered", {ordered, ordered_lsps(31000, 6500)}});
    for (Word16 v : {-32768, -32767, -30000, 32767, 0}) {
        const std::vector<Word16> all(10, v);
        cases.push_back({"old all " + std::to_string(v), {all, ordered}});
        cases.push_back({"new all " + std::to_string(v), {ordered, all}});
        cases.push_back({"both all " + std::to_string(v), {all, all}});
    }
    cases.push_back({"narrow new", {ordered, narrow}});
    std::vector<Word16> odd_piled = ordered;
    for (int i = 1; i < 10; i += 2) odd_piled[i] = 32767;
    cases.push_back({"odd LSPs piled up", {odd_piled, odd_piled}});
    for (int v = -32768; v < 32768; v += 37) cases.push_back({"sweep " + std::to_string(v), {ordered, std::vector<Word16>(10, static_cast<Word16>(v))}});
    bool saturated = false;
    for (const auto& c : cases) {
        const auto run = [&](const DspTables& t, Word32& flag) {
            std::vector<Word16> az(22, -7);
            t.lsp.int_qlpc(c.second.first.data(), c.second.second.data(), az.data(), flag);
            return az;
        };
        saturated = brenvo_test::expect_levels_match_reference_saturating(c.first, run) || saturated;
    }
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

using Memory = std::vector<std::vector<Word16>>;

// Lsp_decode with the memory given row by row: (LSFs, LSPs) and the memory after.
std::pair<std::pair<std::vector<Word16>, std::vector<Word16>>, Memory> lsp_decode(
    const DspTables& t, Word16 c0, Word16 c1, Word16 c2, int mode, const Memory& memory, Word32& flag) {
    Word16 freq_prev[brenvo::MA_NP][brenvo::M];
    for (int k = 0; k < brenvo::MA_NP; k++)
        for (int j = 0; j < brenvo::M; j++) freq_prev[k][j] = memory[k][j];
    std::vector<Word16> lsf(brenvo::M, -7), lsp(brenvo::M, -7);
    t.lsp.lsp_decode(c0, c1, c2, mode, freq_prev, lsf.data(), lsp.data(), flag);
    Memory after;
    for (const auto& row : freq_prev) after.emplace_back(row, row + brenvo::M);
    return {{lsf, lsp}, after};
}

// The whole LSP decoding of a good frame, memory included: speech-like
// memories (codebook sums) keep every step plain; full-scale memories (what
// concealment can leave) drive the stability limits, and memories all at
// full scale give the highest LSFs the tables allow.
TEST(LspDecode, CodesAndMemoriesMatchReference) {
    std::mt19937 rng(72);
    std::uniform_int_distribution<int> code0(0, 127), code12(0, 31), mode(0, 1);
    for (int n = 0; n < 600; n++) {
        const int amplitude = n % 3 == 0 ? 300 : n % 3 == 1 ? 12000 : 32768;
        Memory memory;
        for (int k = 0; k < brenvo::MA_NP; k++) {
            std::vector<Word16> row = random_words(rng, brenvo::M, amplitude);
            if (amplitude < 32768)
                for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(row[j] + 2400 * j + 2000);
            memory.push_back(row);
        }
        if (n % 30 == 2) memory = Memory(brenvo::MA_NP, std::vector<Word16>(brenvo::M, brenvo::MAX_16));
        const Word16 c0 = static_cast<Word16>(code0(rng)), c1 = static_cast<Word16>(code12(rng)),
                     c2 = static_cast<Word16>(code12(rng));
        const int m = mode(rng);
        brenvo_test::expect_levels_match_reference("case " + std::to_string(n), [&](const DspTables& t, Word32& flag) {
            return lsp_decode(t, c0, c1, c2, m, memory, flag);
        });
    }
}

// Memory rows all alike: speech-like LSFs, column `column` at w and the
// last column at `last`.
Memory alike_rows(int column, int w, int last) {
    std::vector<Word16> row(brenvo::M);
    for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(2000 + 2400 * j);
    row[column] = static_cast<Word16>(w);
    row[brenvo::M - 1] = static_cast<Word16>(last);
    return Memory(brenvo::MA_NP, row);
}

// A w at which reached(LSFs of the reference) turns from false to true:
// down from `from` in steps of 256 to one where it is false, then by
// bisection up to 32767, where it must hold (w may go down to -32768).
template <typename Reached>
int first_w(int column, int last, int from, Reached reached) {
    const DspTables reference = brenvo::dsp_tables(brenvo::KernelLevel::reference);
    const auto at = [&](int w) {
        Word32 flag = 0;
        return reached(lsp_decode(reference, 0, 0, 0, 0, alike_rows(column, w, last), flag).first.first);
    };
    int below = from, above = brenvo::MAX_16;
    while (below > brenvo::MIN_16 && at(below)) below = std::max(below - 256, int{brenvo::MIN_16});
    EXPECT_FALSE(at(below));
    EXPECT_TRUE(at(above));
    while (above - below > 1) {
        const int middle = (below + above) / 2;
        (at(middle) ? above : below) = middle;
    }
    return above;
}

// Decodes with memories of w = from..to (within 16 bits) at every level; the
// number of them whose reference LSPs hold `seen`.
template <typename Seen>
int walk_column(int column, int last, int from, int to, Seen seen) {
    int count = 0;
    for (int w = std::max(from, int{brenvo::MIN_16}); w <= std::min(to, int{brenvo::MAX_16}); w++) {
        const Memory memory = alike_rows(column, w, last);
        const auto run = [&](const DspTables& t, Word32& flag) { return lsp_decode(t, 0, 0, 0, 0, memory, flag); };
        brenvo_test::expect_levels_match_reference("column " + std::to_string(column) + " at " + std::to_string(w), run);
        Word32 flag = 0;
        count += seen(run(brenvo::dsp_tables(brenvo::KernelLevel::reference), flag).first.second) ? 1 : 0;
    }
    return count;
}

// LSFs just above the top limit take Lsf_lsp2's add past -32768 (a clamp);
// only the last LSF is held below that limit. So LSF 8 is walked across it,
// the last column at full scale to stay above it.
TEST(LspDecode, LsfsAboveTheTopLimitMatchReference) {
    const int w = first_w(8, brenvo::MAX_16, 0, [](const std::vector<Word16>& lsf) { return lsf[8] >= 25700; });
    const int clamped = walk_column(8, brenvo::MAX_16, w, w + 80,
                                    [](const std::vector<Word16>& lsp) { return lsp[8] == brenvo::MIN_16; });
    EXPECT_GT(clamped, 0) << "no case takes Lsf_lsp2's add to its clamp";
}

// Two neighbours walked across the minimum spacing and the first LSF across
// the low limit, one value at a time: predicted 320 apart the neighbours are
// moved, 321 apart they are not; a first LSF of 39 is raised, 40 is kept.
TEST(LspDecode, NeighboursAndFirstLsfAcrossTheirLimitsMatchReference) {
    const auto none = [](const std::vector<Word16>&) { return false; };
    const int apart = first_w(5, 23600, 2000 + 2400 * 4, [](const std::vector<Word16>& lsf) { return lsf[5] - lsf[4] > 340; });
    walk_column(5, 23600, apart - 60, apart, none);
    const int low = first_w(0, 23600, 2000, [](const std::vector<Word16>& lsf) { return lsf[0] > 60; });
    walk_column(0, 23600, low - 60, low, none);
}

}  // namespace lsp_decode_tests

namespace lsp_decode_edge_tests {
struct Codes {
    Word16 c0, c1, c2;
};

// The widest step down between neighbouring sums of the two stages: the
// expansion moves a pair when it plus the gap is above 1.
int widest_step(const Codes& c) {
    int sums[brenvo::M];
    for (int j = 0; j < brenvo::M; j++)
        sums[j] = brenvo::lspcb1[c.c0][j] + brenvo::lspcb2[j < brenvo::NC ? c.c1 : c.c2][j];
    int widest = sums[0] - sums[1];
    for (int j = 2; j < brenvo::M; j++) widest = std::max(widest, sums[j - 1] - sums[j]);
    return widest;
}

// Codes whose sums stand exactly at the first expansion's edge (a step plus
// the gap of 1: nothing moves; of 2: a pair moves by 1), and the second
// pass's (a step plus its gap of 2: only it moves), decoded at every level
// with a speech-like memory.
TEST(LspDecode, CodesAtTheExpansionsEdgesMatchReference) {
    std::vector<std::vector<Codes>> found(3);
    const int edges[3] = {1 - brenvo::GAP1, 2 - brenvo::GAP1, 2 - brenvo::GAP2};
    for (int c0 = 0; c0 < brenvo::NC0; c0++)
        for (int c1 = 0; c1 < brenvo::NC1; c1++)
            for (int c2 = 0; c2 < brenvo::NC1; c2++) {
                const Codes c{static_cast<Word16>(c0), static_cast<Word16>(c1), static_cast<Word16>(c2)};
                const int widest = widest_step(c);
                for (int e = 0; e < 3; e++)
                    if (widest == edges[e] && found[e].size() < 8) found[e].push_back(c);
            }
    Word16 memory[brenvo::MA_NP][brenvo::M];
    for (auto& row : memory)
        for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(2000 + 2400 * j);
    for (int e = 0; e < 3; e++) {
        ASSERT_FALSE(found[e].empty()) << "no codes with a widest step of " << edges[e];
        for (const Codes& c : found[e])
            brenvo_test::expect_levels_match_reference(
                "codes " + std::to_string(c.c0) + " " + std::to_string(c.c1) + " " + std::to_string(c.c2),
                [&](const DspTables& t, Word32& flag) {
                    Word16 freq_prev[brenvo::MA_NP][brenvo::M];
                    std::copy(&memory[0][0], &memory[0][0] + brenvo::MA_NP * brenvo::M, &freq_prev[0][0]);
                    std::vector<Word16> lsf(brenvo::M), lsp(brenvo::M);
                    t.lsp.lsp_decode(c.c0, c.c1, c.c2, 0, freq_prev, lsf.data(), lsp.data(), flag);
                    lsf.insert(lsf.end(), lsp.begin(), lsp.end());
                    lsf.insert(lsf.end(), &freq_prev[0][0], &freq_prev[0][0] + brenvo::M);
                    return lsf;
                });
    }
}

}  // namespace lsp_decode_edge_tests

namespace search_tests {
using Row = std::array<Word16, M>;

struct PreSelect {
    std::string name;
    Row rbuf;
    std::vector<Row> cb1;  // NC0 rows; none: the codec's own codebook
};

void expect_pre_select_matches_reference(const PreSelect& c) {
    const Word16(*cb1)[M] = c.cb1.empty() ? brenvo::lspcb1 : reinterpret_cast<const Word16(*)[M]>(c.cb1[0].data());
    brenvo_test::expect_levels_match_reference(
        c.name, [&](const DspTables& t, Word32& flag) { return t.lsp.lsp_pre_select(c.rbuf.data(), cb1, flag); });
}

Row filled(Word16 v) {
    Row r;
    r.fill(v);
    return r;
}

// sqrt(2^30 / 10) rounded down and up: ten of them square to just under and
// just over 2^30, where the doubled sum leaves the 32-bit range.
constexpr Word16 kBelowCap = 10362, kAboveCap = 10363;

TEST(LspPreSelect, CodecCodebookAndRandomTargetsMatchReference) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> lsf(0, 25736), any(MIN_16, MAX_16);
    for (int n = 0; n < 200; n++) {
        PreSelect c{"codec codebook, random target " + std::to_string(n), {}, {}};
        for (Word16& v : c.rbuf) v = static_cast<Word16>(n < 150 ? lsf(rng) - 6000 : any(rng));
        expect_pre_select_matches_reference(c);
    }
    for (int n = 0; n < 50; n++) {
        PreSelect c{"random codebook " + std::to_string(n), {}, std::vector<Row>(NC0)};
        for (Word16& v : c.rbuf) v = static_cast<Word16>(any(rng));
        for (Row& r : c.cb1)
            for (Word16& v : r) v = static_cast<Word16>(n % 2 ? any(rng) : c.rbuf[&v - r.data()] + any(rng) / 8);
        expect_pre_select_matches_reference(c);
    }
}

// Saturated subtractions, -32768 differences, distances at the cap, ties,
// and last rows that leave the flag set or clear.
TEST(LspPreSelect, SaturatingAndTiedRowsMatchReference) {
    std::vector<PreSelect> cases;
    auto add = [&](std::string name, Row rbuf, Row fill, std::vector<std::pair<int, Row>> rows) {
        PreSelect c{std::move(name), rbuf, std::vector<Row>(NC0, fill)};
        for (auto& [i, r] : rows) c.cb1[i] = r;
        cases.push_back(c);
    };
    const Row zero = filled(0);
    add("every distance saturates", filled(MAX_16), filled(MIN_16), {{50, filled(-30000)}});
    add("every difference is -32768", filled(MIN_16), filled(0), {});
    add("one -32768 difference in the nearest row", zero, filled(9000), {{77, [] { Row r{}; r[3] = 32767; return r; }()}});
    add("ties go to the lowest row", zero, filled(500), {{9, filled(3)}, {4, filled(-3)}, {100, filled(3)}});
    add("just under the cap beats the cap", zero, filled(kAboveCap), {{90, filled(kBelowCap)}});
    add("all at the cap but one beyond", zero, filled(kAboveCap), {{0, filled(20000)}});
    add("last row saturates at its last step", zero, filled(kBelowCap),
        {{NC0 - 1, [] { Row r = filled(kBelowCap); r[M - 1] = 12000; return r; }()}});
    add("last row ends in a saturated subtraction", filled(MAX_16), filled(0), {{NC0 - 1, filled(-5)}});
    add("saturated subtraction early in the last row only", filled(MAX_16), filled(30000),
        {{NC0 - 1, [] { Row r = filled(30000); r[0] = -5; return r; }()}});
    add("exact match in the last row", filled(1234), filled(0), {{NC0 - 1, filled(1234)}});
    add("last row: one saturated difference at its last step, the rest 0",
        [] { Row r{}; r[M - 1] = MAX_16; return r; }(), filled(0), {{NC0 - 1, [] { Row r{}; r[M - 1] = -5; return r; }()}});
    for (const PreSelect& c : cases) expect_pre_select_matches_reference(c);
}

struct SelectHalf {
    std::string name;
    Row rbuf, row, wegt;
    std::vector<Row> cb2;  // NC1 rows
};

// Both halves of each case.
void expect_select_half_matches_reference(const SelectHalf& c) {
    const auto* cb2 = reinterpret_cast<const Word16(*)[M]>(c.cb2[0].data());
    for (const auto& half : {std::pair<int, int>{0, NC}, {NC, M}}) {
        const int lo = half.first, hi = half.second;  // named: lambdas may not capture structured bindings in C++17
        brenvo_test::expect_levels_match_reference(
            c.name + ", coefficients from " + std::to_string(lo), [&](const DspTables& t, Word32& flag) {
                return t.lsp.lsp_select_half(c.rbuf.data(), c.row.data(), c.wegt.data(), cb2, lo, hi, flag);
            });
    }
}

TEST(LspSelectHalf, RandomTargetsAndWeightsMatchReference) {
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> any(MIN_16, MAX_16), weight(0, MAX_16), small(-3000, 3000);
    std::vector<Row> codec(NC1);
    for (int k = 0; k < NC1; k++) std::copy(brenvo::lspcb2[k], brenvo::lspcb2[k] + M, codec[k].begin());
    for (int n = 0; n < 200; n++) {
        const bool wide = n % 2 == 1;
        SelectHalf c{(wide ? "any values " : "codec codebook ") + std::to_string(n), {}, {}, {}, codec};
        for (int j = 0; j < M; j++) {
            c.rbuf[j] = static_cast<Word16>(wide ? any(rng) : small(rng));
            c.row[j] = static_cast<Word16>(wide ? any(rng) : small(rng) / 4);
            c.wegt[j] = static_cast<Word16>(n % 5 == 0 ? any(rng) : weight(rng));  // some negative: reference
        }
        if (wide)
            for (Row& r : c.cb2)
                for (Word16& v : r) v = static_cast<Word16>(any(rng));
        expect_select_half_matches_reference(c);
    }
}

// Saturated subtractions, -32768 differences, full weights, distances at the
// cap, ties, last rows that set the flag, and negative weights.
TEST(LspSelectHalf, SaturatingTiedAndNegativelyWeightedRowsMatchReference) {
    const Row zero = filled(0), full = filled(MAX_16);
    auto with = [](Row r, int j, Word16 v) {
        r[j] = v;
        r[j + NC] = v;
        return r;
    };
    auto book = [](Row fill, std::vector<std::pair<int, Row>> rows) {
        std::vector<Row> cb2(NC1, fill);
        for (auto& [k, r] : rows) cb2[k] = r;
        return cb2;
    };
    const std::vector<SelectHalf> cases = {
        {"every distance saturates", full, filled(-20000), full, book(filled(MIN_16), {})},
        {"saturated rows tie at the cap", filled(5000), zero, full, book(filled(-20000), {{5, filled(-19000)}})},
        {"differences of -32768", filled(MIN_16), zero, full, book(zero, {{3, filled(1)}})},
        {"weights of -32768", filled(100), zero, filled(MIN_16), book(filled(-200), {{7, filled(90)}})},
        {"one negative weight", filled(100), zero, with(full, 2, -5), book(filled(-200), {{7, filled(90)}})},
        {"ties go to the lowest row", zero, zero, full, book(filled(700), {{20, filled(4)}, {6, filled(-4)}})},
        {"zero weights: all rows tie", filled(1000), zero, zero, book(filled(5), {{9, filled(1000)}})},
        {"last row saturates at its last step", zero, zero, full,
         book(filled(20000), {{NC1 - 1, with(filled(20000), NC - 1, 30000)}})},
        {"last row nearest", filled(321), zero, filled(16384), book(zero, {{NC1 - 1, filled(321)}})},
    };
    for (const SelectHalf& c : cases) expect_select_half_matches_reference(c);
}

}  // namespace search_tests

namespace weights_tests {
void expect_weights_match_reference(const std::string& what, const std::vector<Word16>& flsp) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> wegt(M, -1);
        t.lsp.lsp_weights(flsp.data(), wegt.data(), flag);
        return wegt;
    });
}

// Ordered LSFs (Q13, 0..pi) as the quantizer sees them, spread from
// crowded (every neighbour close: the 1 + 10 d^2 branch) to wide.
TEST(LspWeights, OrderedFrequenciesMatchReference) {
    std::mt19937 rng(10);
    for (int spread : {40, 400, 1500, 2600, 25000})
        for (int n = 0; n < 20; n++) {
            std::vector<Word16> flsp = random_words(rng, M, spread / 2);
            for (Word16& f : flsp) f = static_cast<Word16>(f + spread / 2);
            std::sort(flsp.begin(), flsp.end());
            expect_weights_match_reference("ordered, spread " + std::to_string(spread), flsp);
        }
}

// Any values: the differences and the squares saturate (a difference of
// -32768 squares to the saturated MAX_32), weights reach 32767.
TEST(LspWeights, ExtremeFrequenciesMatchReference) {
    std::mt19937 rng(11);
    for (int n = 0; n < 40; n++) expect_weights_match_reference("random full scale", random_words(rng, M, 32768));
    std::vector<Word16> alternating(M);
    for (int i = 0; i < M; i++) alternating[i] = i % 2 ? -32768 : 32767;
    std::vector<Word16> falling(M);
    for (int i = 0; i < M; i++) falling[i] = static_cast<Word16>(32767 - 7000 * i);
    const struct {
        const char* name;
        std::vector<Word16> flsp;
    } cases[] = {
        {"all zero", std::vector<Word16>(M, 0)},
        {"all 32767", std::vector<Word16>(M, 32767)},
        {"all -32768", std::vector<Word16>(M, -32768)},
        {"alternating extremes", alternating},
        {"falling through the range", falling},
    };
    for (const auto& c : cases) expect_weights_match_reference(c.name, c.flsp);
}

}  // namespace

namespace {

struct Distance {
    std::vector<Word16> wegt, buf, rbuf, fgm_sum;
};

void expect_distance_matches_reference(const std::string& what, const Distance& d) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        Word32 total = -1;
        t.lsp.lsp_tdist(d.wegt.data(), d.buf.data(), &total, d.rbuf.data(), d.fgm_sum.data(), flag);
        return total;
    });
}

// Quantizer-like inputs (positive weights and fg_sum, small differences),
// any values (the differences, the products, the L_shl and the chain
// saturate, and come back), and the corners of -32768.
TEST(LspDistance, QuantizerLikeAndExtremeDistancesMatchReference) {
    std::mt19937 rng(12);
    auto positive = [&](int amplitude) {
        std::vector<Word16> v = random_words(rng, M, amplitude);
        for (Word16& x : v) x = static_cast<Word16>(x < 0 ? -(x + 1) : x);
        return v;
    };
    for (int n = 0; n < 30; n++)
        expect_distance_matches_reference("quantizer-like", {positive(16384), random_words(rng, M, 3000),
                                                             random_words(rng, M, 3000), positive(32768)});
    for (int amplitude : {300, 8192, 32768})
        for (int n = 0; n < 30; n++)
            expect_distance_matches_reference("random, amplitude " + std::to_string(amplitude),
                                              {random_words(rng, M, amplitude), random_words(rng, M, amplitude),
                                               random_words(rng, M, amplitude), random_words(rng, M, amplitude)});
    const std::vector<Word16> low(M, -32768), high(M, 32767), zero(M, 0);
    std::vector<Word16> mixed(M);
    for (int i = 0; i < M; i++) mixed[i] = i % 3 ? -32768 : 32767;
    // The last difference saturates, its product with fg_sum does not: mult
    // writes the flag 0 after sub set it, and nothing sets it again.
    std::vector<Word16> last_high(M, 0), last_low(M, 0);
    last_high[M - 1] = 32767;
    last_low[M - 1] = -32768;
    const struct {
        const char* name;
        Distance d;
    } cases[] = {
        {"-32768 everywhere but rbuf: every product saturates", {low, low, zero, low}},
        {"largest differences, largest weights", {high, high, low, high}},
        {"differences of -32768 times fg_sum -32768", {mixed, low, zero, low}},
        {"the chain saturates and comes back", {high, mixed, zero, high}},
        {"zero differences", {high, mixed, mixed, high}},
        {"a saturated difference last, then nothing saturates", {high, last_high, last_low, std::vector<Word16>(M, 1)}},
    };
    for (const auto& c : cases) expect_distance_matches_reference(c.name, c.d);
}

}  // namespace weights_tests
