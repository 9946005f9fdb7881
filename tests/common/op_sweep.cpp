/*
 * Compares a codec operator with its reference by running both on the same operands and the same
 * starting flags. Operands come first from the full product of per-kind edge values, then from a
 * seeded generator biased toward those edges, so a run can be repeated exactly. Both sources feed
 * one check, which lets the case's domain adjust or reject the tuple before either side sees it.
 * Fixed examples take a separate path, where codec and model are each held to a stated result.
 */
#include "op_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace opsweep {
namespace {

// 0, +-2^k and their neighbours +-1 that fit in [lo, hi].
std::set<i64> powers_of_two(i64 lo, i64 hi) {
    std::set<i64> v;
    // p runs one past hi so that -p can reach lo: for 16 bits p = 32768 is itself filtered out but
    // contributes -32768 and -32767. The set drops repeats, such as the 2 produced by both p = 1
    // and p = 2.
    for (i64 p = 1; p <= hi + 1; p *= 2) {
        for (i64 x : {p - 1, p, p + 1, 1 - p, -p, -1 - p})
            if (x >= lo && x <= hi) v.insert(x);
    }
    return v;
}

std::vector<i64> build_edges(Arg kind) {
    std::set<i64> v;
    switch (kind) {
    case Arg::W16:
        v = powers_of_two(opmodel::kMin16, opmodel::kMax16);
        // The powers and their neighbours give -32768 and -32767 but stop short of this value.
        v.insert(-32766);
        break;
    case Arg::W32:
        v = powers_of_two(opmodel::kMin32, opmodel::kMax32);
        // The first two straddle the point where round starts to saturate: 2147450879 still rounds
        // to 32767 normally, 2147450880 overflows. The last two pair an extreme upper half with a
        // lower half of all zeros or all ones.
        for (i64 x : {opmodel::kMax32 - 32768, opmodel::kMax32 - 32767, opmodel::kMax32 - 1,
                      opmodel::kMin32 + 2, i64{32767} * 65536, i64{-32768} * 65536 + 65535})
            v.insert(x);
        break;
    case Arg::Shift:
        for (i64 n = -40; n <= 40; ++n) v.insert(n);
        for (i64 n : {-32767, -1000, -64, 64, 1000, 32767}) v.insert(n);
        break;
    case Arg::Lo:
        v = {0, 1, 2, 16383, 16384, 32766, 32767};
        break;
    }
    return {v.begin(), v.end()};
}

i64 limits_lo(Arg kind) {
    switch (kind) {
    case Arg::W16: return opmodel::kMin16;
    case Arg::W32: return opmodel::kMin32;
    case Arg::Shift: return -32767;
    case Arg::Lo: return 0;
    }
    return 0;
}

i64 limits_hi(Arg kind) {
    switch (kind) {
    case Arg::W16:
    case Arg::Shift:
    case Arg::Lo: return opmodel::kMax16;
    case Arg::W32: return opmodel::kMax32;
    }
    return 0;
}

std::string describe(const SweepCase& c, const i64* args, i64 ov, i64 carry) {
    std::ostringstream s;
    s << c.name << "(";
    for (std::size_t i = 0; i < c.kinds.size(); ++i) s << (i ? ", " : "") << args[i];
    s << ") from overflow_flag=" << ov << " carry_flag=" << carry;
    return s.str();
}

}  // namespace

const std::vector<i64>& edge_values(Arg kind) {
    // Built once on first use and returned by reference, since the sweep looks these lists up for
    // each operand of each tuple.
    static const std::vector<i64> w16 = build_edges(Arg::W16);
    static const std::vector<i64> w32 = build_edges(Arg::W32);
    static const std::vector<i64> shift = build_edges(Arg::Shift);
    static const std::vector<i64> lo = build_edges(Arg::Lo);
    switch (kind) {
    case Arg::W16: return w16;
    case Arg::W32: return w32;
    case Arg::Shift: return shift;
    case Arg::Lo: return lo;
    }
    return w16;
}

uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

i64 Rng::value(Arg kind) {
    const i64 lo = limits_lo(kind);
    const i64 hi = limits_hi(kind);
    const std::vector<i64>& edges = edge_values(kind);
    // Fifteen draws in sixteen stay in the range where shifts differ; the rest fall through to the
    // general mix below.
    if (kind == Arg::Shift && below(16) != 0) return between(-40, 40);
    switch (below(8)) {
    case 0:
    case 1: return edges[static_cast<std::size_t>(below(static_cast<i64>(edges.size())))];
    case 2: {  // near an edge
        const i64 e = edges[static_cast<std::size_t>(below(static_cast<i64>(edges.size())))];
        return std::clamp(e + between(-3, 3), lo, hi);
    }
    case 3: {  // random magnitude
        const i64 x = between(lo, hi);
        // Uniform draws are nearly all large, so shifting by a random count makes small magnitudes
        // common too: a 16-bit value shifted by 10 lands in -32..31.
        const i64 shift = below(kind == Arg::W32 ? 31 : 15);
        return opmodel::floor_shift(x, shift);
    }
    default: return between(lo, hi);
    }
}

long run_sweep(const SweepCase& c, long random_tuples, uint64_t seed) {
    const std::size_t n = c.kinds.size();
    int reported = 0;
    long mismatches = 0;
    long tuples = 0;
    // The buffers limit a case to eight operands.
    i64 args[8];
    i64 work[8];

    auto check = [&]() {
        // The domain edits this copy, so a failure message shows the operands actually run.
        std::copy(args, args + n, work);
        if (c.domain && !c.domain(work)) return;
        ++tuples;
        for (i64 ov = 0; ov <= 1; ++ov) {
            for (i64 carry = 0; carry <= 1; ++carry) {
                const Outcome got = c.actual(work, ov, carry);
                const Outcome want = c.expected(work, ov, carry);
                if (got == want) continue;
                ++mismatches;
                // Details stop after eight mismatches, but all are counted and the total fails the
                // test below.
                if (reported++ < 8) {
                    ADD_FAILURE() << describe(c, work, ov, carry) << ": got value " << got.value
                                  << " overflow_flag " << got.ov << " carry_flag " << got.carry
                                  << ", want value " << want.value << " overflow_flag " << want.ov
                                  << " carry_flag " << want.carry;
                }
            }
        }
    };

    // Every combination of edge values, odometer order.
    std::vector<std::size_t> idx(n, 0);
    // The first operand turns fastest, and a wheel that wraps to 0 advances the next one; when all
    // have wrapped, i reaches n. Kinds Shift and Lo, with 87 and 7 edges, give 609 tuples.
    for (;;) {
        for (std::size_t i = 0; i < n; ++i) args[i] = edge_values(c.kinds[i])[idx[i]];
        check();
        std::size_t i = 0;
        while (i < n && ++idx[i] == edge_values(c.kinds[i]).size()) idx[i++] = 0;
        if (i == n) break;
    }

    Rng rng(seed);
    for (long t = 0; t < random_tuples; ++t) {
        for (std::size_t i = 0; i < n; ++i) args[i] = rng.value(c.kinds[i]);
        check();
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    return tuples;
}

void check_examples(const std::vector<Example>& examples) {
    for (const Example& e : examples) {
        for (const Side* s : {&e.actual, &e.model}) {
            // Example calls carry their operands inside the lambda, so no argument array is
            // needed. The carry starts at 0 and must still be 0 afterwards, which restricts
            // examples to calls that leave it clear.
            const Outcome r = (*s)(nullptr, e.ov_in, 0);
            const char* who = s == &e.actual ? "codec" : "model";
            EXPECT_EQ(r.value, e.value) << who << ": " << e.call;
            EXPECT_EQ(r.ov, e.ov_out) << who << ": " << e.call << " overflow_flag";
            EXPECT_EQ(r.carry, 0) << who << ": " << e.call << " carry_flag";
        }
    }
}

}  // namespace opsweep
