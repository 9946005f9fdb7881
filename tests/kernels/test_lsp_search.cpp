/*
 * Checks two LSP codebook searches, one over NC0 whole rows and one over NC1 rows for half a
 * vector at a time, by handing the same inputs to the kernel tables under test and to the
 * reference. Each case struct owns its vectors, and a helper turns them into raw pointers inside a
 * lambda that returns the kernel's result and passes on its overflow flag. No expected index is
 * written down: a case name says what the data provokes, and agreement with the reference decides
 * the outcome. Random cases cover ordinary and full-range values, hand-built ones the ties and
 * saturation limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::M;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::NC;
using brenvo::NC0;
using brenvo::NC1;
using brenvo::Word16;
using brenvo::Word32;

namespace {

using Row = std::array<Word16, M>;

struct PreSelect {
    std::string name;
    Row rbuf;
    std::vector<Row> cb1;  // NC0 rows; none: the codec's own codebook
};

// The case must outlive the comparison, since the lambda captures it by reference and reads it on
// each call.
void expect_pre_select_matches_reference(const PreSelect& c) {
    // The rows lie back to back in the vector, so its first element can be viewed as a table of
    // M-word rows. An empty cb1 has no element 0 and takes the other branch.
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
    // The fixed seed makes failures repeatable. Adding or removing a draw shifts the values of all
    // later cases.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> lsf(0, 25736), any(MIN_16, MAX_16);
    for (int n = 0; n < 200; n++) {
        PreSelect c{"codec codebook, random target " + std::to_string(n), {}, {}};
        // The first 150 targets lie in -6000..19736, the last 50 anywhere in 16 bits.
        for (Word16& v : c.rbuf) v = static_cast<Word16>(n < 150 ? lsf(rng) - 6000 : any(rng));
        expect_pre_select_matches_reference(c);
    }
    for (int n = 0; n < 50; n++) {
        PreSelect c{"random codebook " + std::to_string(n), {}, std::vector<Row>(NC0)};
        for (Word16& v : c.rbuf) v = static_cast<Word16>(any(rng));
        // Odd cases fill the rows with unrelated values. Even ones stay within 4096 of the target
        // unless the cast wraps, so ten squared differences, doubled, reach at most 335544320 and
        // the rows compete without saturating.
        for (Row& r : c.cb1)
            for (Word16& v : r) v = static_cast<Word16>(n % 2 ? any(rng) : c.rbuf[&v - r.data()] + any(rng) / 8);
        expect_pre_select_matches_reference(c);
    }
}

// Saturated subtractions, -32768 differences, distances at the cap, ties,
// and last rows that leave the flag set or clear.
TEST(LspPreSelect, SaturatingAndTiedRowsMatchReference) {
    std::vector<PreSelect> cases;
    // Starts from NC0 copies of fill, then overwrites the listed rows. Indices are not checked and
    // must be below NC0; for a repeated index the later entry wins.
    auto add = [&](std::string name, Row rbuf, Row fill, std::vector<std::pair<int, Row>> rows) {
        PreSelect c{std::move(name), rbuf, std::vector<Row>(NC0, fill)};
        for (auto& [i, r] : rows) c.cb1[i] = r;
        cases.push_back(c);
    };
    // With a zero target the differences have the magnitudes of the row values, so distances can
    // be worked out from the codebook alone.
    const Row zero = filled(0);
    // The differences 65535 and, in row 50, 62767 both clamp to 32767, so the closer row gains
    // nothing.
    add("every distance saturates", filled(MAX_16), filled(MIN_16), {{50, filled(-30000)}});
    add("every difference is -32768", filled(MIN_16), filled(0), {});
    add("one -32768 difference in the nearest row", zero, filled(9000), {{77, [] { Row r{}; r[3] = 32767; return r; }()}});
    // Rows 4, 9 and 100 each give 2 * 10 * 9 = 180, against 5000000 elsewhere. Row 9 is listed
    // before row 4 to keep list order apart from row order.
    add("ties go to the lowest row", zero, filled(500), {{9, filled(3)}, {4, filled(-3)}, {100, filled(3)}});
    // Row 90 sums to 2147420880, only 62767 below MAX_32, while the other rows clamp to MAX_32.
    add("just under the cap beats the cap", zero, filled(kAboveCap), {{90, filled(kBelowCap)}});
    add("all at the cap but one beyond", zero, filled(kAboveCap), {{0, filled(20000)}});
    // Nine terms of 10362 give 1932678792 and still fit; the tenth adds 288000000 and passes
    // MAX_32.
    add("last row saturates at its last step", zero, filled(kBelowCap),
        {{NC0 - 1, [] { Row r = filled(kBelowCap); r[M - 1] = 12000; return r; }()}});
    add("last row ends in a saturated subtraction", filled(MAX_16), filled(0), {{NC0 - 1, filled(-5)}});
    add("saturated subtraction early in the last row only", filled(MAX_16), filled(30000),
        {{NC0 - 1, [] { Row r = filled(30000); r[0] = -5; return r; }()}});
    add("exact match in the last row", filled(1234), filled(0), {{NC0 - 1, filled(1234)}});
    // 32767 + 5 clamps to 32767, whose doubled square, 2147352578, still fits. The subtraction is
    // thus the only step of this row that saturates.
    add("last row: one saturated difference at its last step, the rest 0",
        [] { Row r{}; r[M - 1] = MAX_16; return r; }(), filled(0), {{NC0 - 1, [] { Row r{}; r[M - 1] = -5; return r; }()}});
    for (const PreSelect& c : cases) expect_pre_select_matches_reference(c);
}

struct SelectHalf {
    std::string name;
    Row rbuf, row, wegt;
    // Must not be empty: unlike cb1, it has no codec fallback, and the helper takes the address of
    // row 0.
    std::vector<Row> cb2;  // NC1 rows
};

// Both halves of each case.
void expect_select_half_matches_reference(const SelectHalf& c) {
    const auto* cb2 = reinterpret_cast<const Word16(*)[M]>(c.cb2[0].data());
    // Both calls get full M-word vectors; only the coefficient bounds differ.
    for (const auto& half : {std::pair<int, int>{0, NC}, {NC, M}}) {
        const int lo = half.first, hi = half.second;  // named: lambdas may not capture structured bindings in C++17
        brenvo_test::expect_levels_match_reference(
            c.name + ", coefficients from " + std::to_string(lo), [&](const KernelTable& t, Word32& flag) {
                return t.lsp_select_half(c.rbuf.data(), c.row.data(), c.wegt.data(), cb2, lo, hi, flag);
            });
    }
}

TEST(LspSelectHalf, RandomTargetsAndWeightsMatchReference) {
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> any(MIN_16, MAX_16), weight(0, MAX_16), small(-3000, 3000);
    std::vector<Row> codec(NC1);
    // Copied into rows so that codec and random codebooks take the same path through the helper.
    for (int k = 0; k < NC1; k++) std::copy(brenvo::lspcb2[k], brenvo::lspcb2[k] + M, codec[k].begin());
    for (int n = 0; n < 200; n++) {
        const bool wide = n % 2 == 1;
        SelectHalf c{(wide ? "any values " : "codec codebook ") + std::to_string(n), {}, {}, {}, codec};
        for (int j = 0; j < M; j++) {
            c.rbuf[j] = static_cast<Word16>(wide ? any(rng) : small(rng));
            c.row[j] = static_cast<Word16>(wide ? any(rng) : small(rng) / 4);
            // The period of 5 is independent of the even/odd choice of values, so negative weights
            // meet both the codec codebook and random ones.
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
    // Sets the same value in both halves, so each of the two searches meets the special
    // coefficient. j must be below NC; NC - 1 puts it at the end of the first half.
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
    // In the zero-weight case row 9 equals the target, yet its exact match earns no advantage
    // because the weights cancel the other rows' differences too.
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

}  // namespace
