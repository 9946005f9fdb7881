#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::M;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::NC0;
using brenvo::Word16;
using brenvo::Word32;

namespace {

using Row = std::array<Word16, M>;

struct PreSelect {
    std::string name;
    Row rbuf;
    std::vector<Row> cb1;  // NC0 rows; none: the codec's own codebook
};

void expect_pre_select_matches_reference(const PreSelect& c) {
    const Word16(*cb1)[M] = c.cb1.empty() ? brenvo::lspcb1 : reinterpret_cast<const Word16(*)[M]>(c.cb1[0].data());
    brenvo_test::expect_levels_match_reference(
        c.name, [&](const KernelTable& t, Word32& flag) { return t.lsp_pre_select(c.rbuf.data(), cb1, flag); });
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
    for (const PreSelect& c : cases) expect_pre_select_matches_reference(c);
}

}  // namespace
