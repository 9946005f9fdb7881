#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo::M;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace {

void expect_weights_match_reference(const std::string& what, const std::vector<Word16>& flsp) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        std::vector<Word16> wegt(M, -1);
        t.lsp_weights(flsp.data(), wegt.data(), flag);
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
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        Word32 total = -1;
        t.lsp_tdist(d.wegt.data(), d.buf.data(), &total, d.rbuf.data(), d.fgm_sum.data(), flag);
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

}  // namespace
