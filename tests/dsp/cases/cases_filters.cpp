// Cases of the filters family.
#include "cases.h"
#include "tab_ld8a.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::HighPassMemory;
using brenvo::M;
using brenvo::MP1;

constexpr Word16 kGuard = 0x5a5a;  // after every output: a version writing past its end shows

// A filter: an LP filter of the codec's analysis, one with a[0] = 4096 and
// small taps, or any 16-bit taps.
std::vector<Word16> filter(Words& w) {
    // The three kinds are drawn evenly over the range: a filter from real analysis, a mild one
    // with a leading 1.0, and taps that can drive the arithmetic into saturation.
    switch (w.range(0, 2)) {
    case 0:
        return lp_filter(w);
    case 1: {
        std::vector<Word16> a = w.words_below(MP1, w.range(8, 13));
        a[0] = 4096;
        return a;
    }
    default:
        return w.words(MP1);
    }
}

// Syn_filt with y and mem apart from x, y in x's place, or the impulse
// response's way (x = y = h, mem = h + 1).
struct SynFilt {
    std::vector<Word16> a, x, mem;
    // Mode 0 keeps input and output apart, mode 1 filters in place and mode 2 is the impulse
    // response's way.
    int lg, update, mode;
    std::vector<Word16> y, m, h;
    void call(const DspTables& t, Word32& flag) {
        if (mode == 2) {
            h.assign(x.begin(), x.end());
            // The zeros after the lg samples take the guard's place in this mode: with lg 11 and M
            // 10, h has 22 words, and a write to any of the last 11 that leaves a nonzero value
            // shows.
            h.resize(static_cast<size_t>(lg) + M + 1, 0);
            t.filters.syn_filt(a.data(), h.data(), h.data(), lg, h.data() + 1, update, flag);
            return;
        }
        // y starts as a copy of x in both remaining modes. Mode 1 reads its input from it, while
        // in mode 0 the copy only gives the output a known content before the call.
        y.assign(x.begin(), x.end());
        y.push_back(kGuard);
        m = mem;
        t.filters.syn_filt(a.data(), mode == 1 ? y.data() : x.data(), y.data(), lg, m.data(), update, flag);
    }
    // Vectors that the mode does not use are empty and add nothing, so mode 2 compares h alone and
    // the others compare y and m.
    std::vector<int64_t> result() const { return Result().add(y).add(m).add(h).values(); }
};

Case syn_filt(Words& w) {
    SynFilt c;
    c.a = filter(w);
    c.mode = w.range(0, 2);
    // Mode 2 needs at least 11 samples so that the memory, h[1] to h[10], lies within them. The
    // other modes may have length 0, which leaves y with just its guard.
    c.lg = c.mode == 2 ? w.range(11, 40) : w.range(0, 90);
    c.x = w.words(c.lg);
    c.mem = w.words(M);
    // In mode 2 the memory is part of h, so writing it back would overwrite the response.
    c.update = c.mode == 2 ? 0 : w.range(0, 1);
    return make_case(c);
}

struct Residu {
    std::vector<Word16> a, x;  // x: M samples of history first
    int lg;
    std::vector<Word16> y;
    void call(const DspTables& t, Word32& flag) {
        y.assign(static_cast<size_t>(lg) + 1, kGuard);
        // The pointer is moved past the history, so the filter can read x[-M] to x[-1]. With lg 0
        // the vector still holds those M samples.
        t.filters.residu(a.data(), x.data() + M, y.data(), lg, flag);
    }
    std::vector<int64_t> result() const { return Result().add(y).values(); }
};

Case residu(Words& w) {
    Residu c;
    c.a = filter(w);
    c.lg = w.range(0, 80);
    c.x = w.words(M + c.lg);
    return make_case(c);
}

// The excitation history the codec keeps, then the subframe.
struct PredLt3 {
    std::vector<Word16> exc0;
    int T0, frac, L_subfr;
    std::vector<Word16> exc;
    void call(const DspTables& t, Word32& flag) {
        exc = exc0;
        // The output goes into the same buffer as the history. When T0 is shorter than L_subfr,
        // later samples are predicted from ones written earlier in this call, an order that a
        // vector version has to respect.
        t.filters.pred_lt_3(exc.data() + brenvo::L_EXC_PAST, T0, frac, L_subfr, flag);
    }
    std::vector<int64_t> result() const { return Result().add(exc).values(); }
};

Case pred_lt_3(Words& w) {
    PredLt3 c;
    c.T0 = w.range(10, brenvo::PIT_MAX);
    c.frac = w.range(-1, 1);
    c.L_subfr = w.range(1, brenvo::L_SUBFR);
    // The buffer has room for the longest subframe and one word more. All of it is compared, so
    // with a shorter L_subfr a write beyond the end still shows.
    c.exc0 = w.words(brenvo::L_EXC_PAST + brenvo::L_SUBFR + 1);
    return make_case(c);
}

// The codec's two sections or any taps and shifts; the memory in the split
// form the filter keeps (lo 0..32767).
struct HighPass {
    std::vector<Word16> signal0, b, a;
    int state_shift, output_shift;
    HighPassMemory mem0;
    std::vector<Word16> signal;
    HighPassMemory mem;
    void call(const DspTables& t, Word32& flag) {
        // The filter works in place and updates its memory, so both are restored before every call
        // and both are compared afterwards.
        signal = signal0;
        mem = mem0;
        t.filters.high_pass(signal.data(), static_cast<int>(signal.size()), b.data(), a.data(), state_shift, output_shift,
                            mem, flag);
    }
    std::vector<int64_t> result() const {
        return Result()
            .add(signal)
            .add(mem.y2_hi)
            .add(mem.y2_lo)
            .add(mem.y1_hi)
            .add(mem.y1_lo)
            .add(mem.x0)
            .add(mem.x1)
            .values();
    }
};

Case high_pass(Words& w) {
    HighPass c;
    // The codec's taps are paired with their own shifts, 3 and 0 for the first section, 2 and 1
    // for the second. Only the default case mixes them freely.
    switch (w.range(0, 2)) {
    case 0:
        c.b.assign(brenvo::b140, brenvo::b140 + 3);
        c.a.assign(brenvo::a140, brenvo::a140 + 3);
        c.state_shift = 3;
        c.output_shift = 0;
        break;
    case 1:
        c.b.assign(brenvo::b100, brenvo::b100 + 3);
        c.a.assign(brenvo::a100, brenvo::a100 + 3);
        c.state_shift = 2;
        c.output_shift = 1;
        break;
    default:
        c.b = w.words(3);
        c.a = w.words(3);
        c.state_shift = w.range(0, 4);
        c.output_shift = w.range(0, 2);
    }
    // A length of 0 is allowed and leaves only the memory to compare.
    c.signal0 = w.words(w.range(0, 200));
    // Values in braces are evaluated from left to right, so the draws have a fixed order. The two
    // 15-bit draws keep the low halves within 0 to 32767.
    c.mem0 = {w.word(), static_cast<Word16>(w.bits(15)), w.word(), static_cast<Word16>(w.bits(15)), w.word(), w.word()};
    return make_case(c);
}

struct WeightAz {
    std::vector<Word16> a;
    Word16 gamma;
    int m;
    std::vector<Word16> ap;
    void call(const DspTables& t, Word32& flag) {
        // An order of m has m + 1 coefficients, so m + 2 elements leave one guard: m 10 gives 12
        // elements with the guard at index 11.
        ap.assign(static_cast<size_t>(m) + 2, kGuard);
        t.filters.weight_az(a.data(), gamma, m, ap.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(ap).values(); }
};

Case weight_az(Words& w) {
    WeightAz c;
    static const Word16 kFactors[] = {brenvo::GAMMA1, brenvo::GAMMA1_PST, brenvo::GAMMA2_PST};
    // Any word as the factor includes zero and negative ones, which the three codec constants do
    // not cover.
    c.gamma = w.coin() ? kFactors[w.range(0, 2)] : w.word();
    c.m = w.coin() ? M : w.range(1, M);
    c.a = w.words(c.m + 1);
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_filters() {
    static const FamilyCases f{"filters",
                               {{"syn_filt", syn_filt},
                                {"residu", residu},
                                {"pred_lt_3", pred_lt_3},
                                {"high_pass", high_pass},
                                {"weight_az", weight_az}}};
    return f;
}

}  // namespace dsp_cases
