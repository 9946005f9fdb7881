// Cases of the post-filter family.
#include "cases.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_SUBFR;
using brenvo::M;
using brenvo::MP1;
using brenvo::PIT_MAX;

// The residual of a subframe with its history, and a window of delays as
// the post-filter searches it (7, kept inside the history) or another.
struct PitPstFilt {
    std::vector<Word16> signal;  // PIT_MAX samples of history first
    Word16 t0_min, t0_max;
    std::vector<Word16> out;
    void call(const DspTables& t, Word32& flag) {
        // The extra word past L_SUBFR is compared along with the rest, so a version that writes
        // one sample too many gives a different result. The same fill before each call makes a
        // sample left unwritten show up the same way.
        out.assign(L_SUBFR + 1, 0x5a5a);
        t.postfilter.pit_pst_filt(signal.data() + PIT_MAX, t0_min, t0_max, out.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(out).values(); }
};

Case pit_pst_filt(Words& w) {
    PitPstFilt c;
    c.signal = w.words(PIT_MAX + L_SUBFR);
    if (w.coin()) {  // a voiced one: the subframe repeats its history at some period
        const int period = w.range(brenvo::PIT_MIN, PIT_MAX);
        // Going upward matters when period is shorter than L_SUBFR: i - period then reads samples
        // this loop has already written, and the period carries on through the whole subframe.
        for (int i = PIT_MAX; i < PIT_MAX + L_SUBFR; i++)
            c.signal[static_cast<size_t>(i)] = c.signal[static_cast<size_t>(i - period)];
    }
    const int T = w.range(brenvo::PIT_MIN, PIT_MAX);
    const bool codec = w.bits(2) != 0;
    int t0_min = codec ? T - 3 : w.range(1, PIT_MAX);
    int t0_max = codec ? t0_min + 6 : t0_min + w.range(0, 10);
    // A codec window is moved down whole to keep its 7 delays: T = PIT_MAX - 1 gives PIT_MAX - 4
    // to PIT_MAX + 2, which becomes PIT_MAX - 6 to PIT_MAX. Other windows are only cut at the top,
    // and keep at least one delay because t0_min starts no higher than PIT_MAX. A delay above
    // PIT_MAX would reach back before the start of signal.
    if (t0_max > PIT_MAX) {
        t0_max = PIT_MAX;
        if (codec) t0_min = PIT_MAX - 6;
    }
    c.t0_min = static_cast<Word16>(t0_min);
    c.t0_max = static_cast<Word16>(t0_max);
    return make_case(c);
}

struct WeightAzPair {
    std::vector<Word16> a;
    Word16 gamma1, gamma2;
    std::vector<Word16> ap1, ap2;
    void call(const DspTables& t, Word32& flag) {
        ap1.assign(MP1 + 1, 0x5a5a);
        ap2.assign(MP1 + 1, 0x5a5a);
        t.postfilter.weight_az_pair(a.data(), gamma1, gamma2, ap1.data(), ap2.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(ap1).add(ap2).values(); }
};

Case weight_az_pair(Words& w) {
    WeightAzPair c;
    c.a = w.words(MP1);
    // One coin decides for both factors, so a codec constant is not paired with an arbitrary word.
    const bool codec = w.coin();
    c.gamma1 = codec ? brenvo::GAMMA2_PST : w.word();
    c.gamma2 = codec ? brenvo::GAMMA1_PST : w.word();
    return make_case(c);
}

// The impulse response of the post-filter's filters (22 values), or any length.
struct TiltCorrelations {
    std::vector<Word16> h;
    std::vector<Word32> r;
    void call(const DspTables& t, Word32& flag) {
        // All three entries go into the result, so one that the function leaves alone must keep
        // its fill in every version.
        r.assign(3, 0x5a5a5a5a);
        t.postfilter.tilt_correlations(h.data(), static_cast<int>(h.size()), r.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(r).values(); }
};

Case tilt_correlations(Words& w) {
    TiltCorrelations c;
    c.h = w.words(w.coin() ? 22 : w.range(1, 40));
    return make_case(c);
}

struct Preemphasis {
    std::vector<Word16> x0;
    Word16 g, mem;
    std::vector<Word16> x;
    void call(const DspTables& t, Word32& flag) {
        // The samples are changed in place, so each call starts from a fresh copy of x0; a
        // repeated call would otherwise filter its own output.
        x = x0;
        t.postfilter.preemphasis(x.data(), g, static_cast<int>(x.size()), mem, flag);
    }
    std::vector<int64_t> result() const { return Result().add(x).values(); }
};

Case preemphasis(Words& w) {
    Preemphasis c;
    c.x0 = w.words(w.coin() ? L_SUBFR : w.range(1, 80));
    c.g = w.coin() ? static_cast<Word16>(w.range(0, 26214)) : w.word();
    c.mem = w.word();
    return make_case(c);
}

struct Agc {
    std::vector<Word16> in, out0;
    Word16 past_gain;
    std::vector<Word16> out;
    Word16 gain = 0;
    void call(const DspTables& t, Word32& flag) {
        // out is input as well as output, hence the copy from out0 before each call.
        out = out0;
        gain = t.postfilter.agc(in.data(), out.data(), static_cast<int>(out.size()), past_gain, flag);
    }
    std::vector<int64_t> result() const { return Result().add(out).add(gain).values(); }
};

Case agc(Words& w) {
    Agc c;
    // One length serves both vectors, since call() passes only the size of out. With n = 0 both
    // are empty and the returned gain is the whole result.
    const int n = w.coin() ? L_SUBFR : w.range(0, 80);
    c.in = w.words(n);
    c.out0 = w.words(n);
    c.past_gain = w.coin() ? static_cast<Word16>(w.range(0, 4096)) : w.word();
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_postfilter() {
    static const FamilyCases f{"postfilter",
                               {{"pit_pst_filt", pit_pst_filt},
                                {"weight_az_pair", weight_az_pair},
                                {"tilt_correlations", tilt_correlations},
                                {"preemphasis", preemphasis},
                                {"agc", agc}}};
    return f;
}

}  // namespace dsp_cases
