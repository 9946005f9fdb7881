// Cases of the pitch family.
#include "cases.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_FRAME;
using brenvo::L_SUBFR;
using brenvo::PIT_MAX;

struct MacChain {
    Word32 acc;
    std::vector<Word16> x, y;
    Word32 sum = 0;
    void call(const DspTables& t, Word32& flag) {
        sum = t.pitch.mac_chain(acc, x.data(), y.data(), static_cast<int>(x.size()), flag);
    }
    std::vector<int64_t> result() const { return Result().add(sum).values(); }
};

Case mac_chain(Words& w) {
    MacChain c;
    const int n = w.range(0, 2 * L_FRAME);
    c.x = w.words(n);
    c.y = w.coin() ? c.x : w.words(n);  // an energy, or a correlation
    c.acc = w.coin() ? static_cast<Word32>(w.range(0, 1)) : static_cast<Word32>(w.bits(32));
    return make_case(c);
}

// The weighted speech of a frame with its history: the codec's frame, or a
// shorter one (which the fast versions hand to the reference). The history
// is always PIT_MAX long: the delays searched reach that far back.
struct PitchOl {
    std::vector<Word16> signal;  // pit_max samples of history first
    Word16 pit_max, L_frame;
    Word16 delay = 0;
    void call(const DspTables& t, Word32& flag) { delay = t.pitch.pitch_ol(signal.data() + pit_max, pit_max, L_frame, flag); }
    std::vector<int64_t> result() const { return Result().add(delay).values(); }
};

Case pitch_ol(Words& w) {
    PitchOl c;
    c.pit_max = PIT_MAX;
    c.L_frame = static_cast<Word16>(w.bits(2) != 0 ? L_FRAME : 2 * w.range(1, L_FRAME / 2));
    c.signal = w.words(c.pit_max + c.L_frame);
    return make_case(c);
}

// The backward-filtered target and the excitation history of a subframe; a
// window of delays as the encoder searches it (at most 10), wider, or empty.
struct PitchSearch {
    std::vector<Word16> dn, exc;  // exc: PIT_MAX samples of history first
    Word16 t_min, t_max;
    Word16 delay = 0;
    void call(const DspTables& t, Word32& flag) {
        delay = t.pitch.pitch_search(dn.data(), exc.data() + PIT_MAX, t_min, t_max, flag);
    }
    std::vector<int64_t> result() const { return Result().add(delay).values(); }
};

Case pitch_search(Words& w) {
    PitchSearch c;
    c.dn = w.words(L_SUBFR);
    c.exc = w.words(PIT_MAX + L_SUBFR);
    c.t_min = static_cast<Word16>(w.range(brenvo::PIT_MIN, PIT_MAX));
    const int width = w.bits(2) == 0 ? w.range(-2, 20) : w.range(0, 9);
    c.t_max = static_cast<Word16>(c.t_min + width > PIT_MAX ? PIT_MAX : c.t_min + width);
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_pitch() {
    static const FamilyCases f{"pitch", {{"mac_chain", mac_chain}, {"pitch_ol", pitch_ol}, {"pitch_search", pitch_search}}};
    return f;
}

}  // namespace dsp_cases
