// Cases of the excitation family.
#include "cases.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_SUBFR;
using brenvo::M;

// A gain: the codec's range (pitch gain Q14 up to 1.2, code gain Q1) or any.
Word16 gain(Words& w, int largest) { return w.coin() ? static_cast<Word16>(w.range(0, largest)) : w.word(); }

struct BuildExcitation {
    std::vector<Word16> exc0, code;
    Word16 gain_pit, gain_code;
    std::vector<Word16> exc;
    void call(const DspTables& t, Word32& flag) {
        // The excitation is both input and output. Starting again from exc0 keeps one level from
        // working on what the previous one wrote.
        exc = exc0;
        t.excitation.build_excitation(exc.data(), code.data(), gain_pit, gain_code, flag);
    }
    std::vector<int64_t> result() const { return Result().add(exc).values(); }
};

Case build_excitation(Words& w) {
    BuildExcitation c;
    c.exc0 = w.words(L_SUBFR);
    c.code = w.words(L_SUBFR);
    // 19661 is 1.2 in Q14 (1.2 x 16384 = 19660.8, rounded up). The other side of the coin also
    // gives negative gains.
    c.gain_pit = gain(w, 19661);
    // The code gain's range covers every non-negative 16-bit value, so only the any-word side can
    // make it negative.
    c.gain_code = gain(w, 32767);
    return make_case(c);
}

struct PitchRemoved {
    std::vector<Word16> xn, y1;
    Word16 gain_pit;
    std::vector<Word16> xn2;
    void call(const DspTables& t, Word32& flag) {
        // The element after the subframe keeps the pattern unless a kernel writes too far. Since
        // the whole vector is compared, such a write counts as a difference.
        xn2.assign(L_SUBFR + 1, 0x5a5a);
        t.excitation.pitch_removed(xn.data(), y1.data(), gain_pit, xn2.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(xn2).values(); }
};

Case pitch_removed(Words& w) {
    PitchRemoved c;
    c.xn = w.words(L_SUBFR);
    // y1 is drawn apart from xn, so the subtraction also meets pairs of opposite sign and large
    // size, where saturation matters.
    c.y1 = w.words(L_SUBFR);
    c.gain_pit = gain(w, 19661);
    return make_case(c);
}

struct FilterMemory {
    std::vector<Word16> xn, y1, y2;
    Word16 gain_pit, gain_code;
    std::vector<Word16> mem;
    void call(const DspTables& t, Word32& flag) {
        // The output is only M words long, however long the subframe is, so the guard sits at
        // index M.
        mem.assign(M + 1, 0x5a5a);
        // The three signals and the gains are passed without copies. A kernel must leave them
        // unchanged, or the next level would be run on other inputs.
        t.excitation.filter_memory(xn.data(), y1.data(), y2.data(), gain_pit, gain_code, mem.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(mem).values(); }
};

Case filter_memory(Words& w) {
    FilterMemory c;
    c.xn = w.words(L_SUBFR);
    c.y1 = w.words(L_SUBFR);
    c.y2 = w.words(L_SUBFR);
    c.gain_pit = gain(w, 19661);
    c.gain_code = gain(w, 32767);
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_excitation() {
    // Each name is the text printed in a failure report and stands beside the maker of that
    // entry's cases.
    static const FamilyCases f{
        "excitation",
        {{"build_excitation", build_excitation}, {"pitch_removed", pitch_removed}, {"filter_memory", filter_memory}}};
    return f;
}

}  // namespace dsp_cases
