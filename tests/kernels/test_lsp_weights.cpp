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
