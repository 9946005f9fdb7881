// Cases of the gains family.
#include "cases.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_SUBFR;

// G_pitch's and Corr_xy2's chains (1 to 3, each from 0 or 1, or any start).
struct GainCorrelations {
    std::vector<Word16> x;
    std::vector<std::vector<Word16>> y;
    std::vector<Word32> acc;
    std::vector<Word32> sums;
    void call(const DspTables& t, Word32& flag) {
        // Only the first y.size() pointers are set, and the count passed tells the kernel how many
        // to use. The array has room for three, so a case must not hold more vectors.
        const Word16* with[3];
        for (size_t k = 0; k < y.size(); k++) with[k] = y[k].data();
        // There is one sum for each vector, so at least one of the four elements stays as a guard:
        // a count of 1 leaves three, a count of 3 leaves one.
        sums.assign(4, 0x5a5a5a5a);
        t.gain.gain_correlations(x.data(), with, acc.data(), static_cast<int>(y.size()), sums.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(sums).values(); }
};

Case gain_correlations(Words& w) {
    GainCorrelations c;
    c.x = w.words(L_SUBFR);
    const int count = w.range(1, 3);
    for (int k = 0; k < count; k++) {
        // Using x itself makes the chain a sum of squares, which only grows and so reaches
        // saturation more readily than products of mixed sign.
        c.y.push_back(w.coin() ? c.x : w.words(L_SUBFR));
        // Three of the four 2-bit values give a start of 0 or 1. The fourth gives any 32-bit
        // start, so a chain can begin close to either limit.
        c.acc.push_back(w.bits(2) != 0 ? static_cast<Word32>(w.range(0, 1)) : static_cast<Word32>(w.bits(32)));
    }
    return make_case(c);
}

// The five error terms in split form (lo 0..32767, as L_Extract makes it).
struct GainSearch {
    std::vector<Word16> coeff, coeff_lo;
    Word16 gcode0, cand1, cand2, tameflag;
    Word16 index1 = -1, index2 = -1;
    void call(const DspTables& t, Word32& flag) {
        // Both indices are set back to -1 before each call, so one that a level fails to write is
        // not hidden by the previous level's answer.
        index1 = index2 = -1;
        t.gain.gain_search(coeff.data(), coeff_lo.data(), gcode0, cand1, cand2, tameflag, &index1, &index2, flag);
    }
    std::vector<int64_t> result() const { return Result().add(index1).add(index2).values(); }
};

Case gain_search(Words& w) {
    GainSearch c;
    c.coeff = w.words(5);
    // The low halves are zero or 0 to 32767, drawn separately for each term.
    for (int k = 0; k < 5; k++) c.coeff_lo.push_back(static_cast<Word16>(w.coin() ? 0 : w.bits(15)));
    c.gcode0 = w.word();
    // The upper bound keeps a window of NCAN1 candidates inside the table: the last one is at most
    // NCODE1 - NCAN1 + NCAN1 - 1 = NCODE1 - 1. The same holds for cand2.
    c.cand1 = static_cast<Word16>(w.range(0, brenvo::NCODE1 - brenvo::NCAN1));
    c.cand2 = static_cast<Word16>(w.range(0, brenvo::NCODE2 - brenvo::NCAN2));
    c.tameflag = static_cast<Word16>(w.range(0, 1));
    return make_case(c);
}

// A predictor memory of quantized energies (Q10 dB, from -14 dB on) or any.
std::vector<Word16> memory(Words& w) {
    if (w.coin()) {
        std::vector<Word16> m(4);
        // In Q10 the upper end of 20000 is about 19.5 dB (20000 / 1024).
        for (Word16& e : m) e = static_cast<Word16>(w.range(brenvo::PAST_QUA_EN_INIT, 20000));
        return m;
    }
    return w.words(4);
}

// A codevector of four signed pulses (Q13), or any words.
std::vector<Word16> codevector(Words& w, int n) {
    if (w.coin()) {
        std::vector<Word16> code(static_cast<size_t>(n), 0);
        // Positions may repeat, and then the later pulse replaces the earlier one, so a vector can
        // have fewer than four. The test on n avoids a draw from an empty range.
        for (int k = 0; k < 4 && n > 0; k++) code[static_cast<size_t>(w.range(0, n - 1))] = w.coin() ? 8191 : -8192;
        return code;
    }
    return w.words(n);
}

struct GainPredict {
    std::vector<Word16> past_qua_en, code;
    Word16 gcode0 = 0, exp_gcode0 = 0;
    void call(const DspTables& t, Word32& flag) {
        // The memory is passed without a copy, so the predictor must only read it.
        t.gain.gain_predict(past_qua_en.data(), code.data(), static_cast<int>(code.size()), &gcode0, &exp_gcode0, flag);
    }
    std::vector<int64_t> result() const { return Result().add(gcode0).add(exp_gcode0).values(); }
};

Case gain_predict(Words& w) {
    GainPredict c;
    c.past_qua_en = memory(w);
    // Three of the four 2-bit values give a full subframe. The rest give any length from 1, which
    // reaches the leftover samples of a vector loop.
    c.code = codevector(w, w.bits(2) != 0 ? L_SUBFR : w.range(1, L_SUBFR));
    return make_case(c);
}

struct DecGain {
    Word16 index;
    std::vector<Word16> code, past_qua_en0;
    std::vector<Word16> past_qua_en;
    Word16 gain_pit = 0, gain_cod = 0;
    void call(const DspTables& t, Word32& flag) {
        // Decoding a gain also updates the predictor memory. It is restored before each call, and
        // the updated memory is compared along with the two gains.
        past_qua_en = past_qua_en0;
        t.gain.dec_gain(index, code.data(), static_cast<int>(code.size()), past_qua_en.data(), &gain_pit, &gain_cod,
                        flag);
    }
    std::vector<int64_t> result() const { return Result().add(past_qua_en).add(gain_pit).add(gain_cod).values(); }
};

Case dec_gain(Words& w) {
    DecGain c;
    // Seven bits give every index from 0 to 127, so the decoder is not handed one outside that
    // range.
    c.index = static_cast<Word16>(w.bits(7));
    c.code = codevector(w, w.bits(2) != 0 ? L_SUBFR : w.range(1, L_SUBFR));
    c.past_qua_en0 = memory(w);
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_gain() {
    static const FamilyCases f{"gain",
                               {{"gain_correlations", gain_correlations},
                                {"gain_search", gain_search},
                                {"gain_predict", gain_predict},
                                {"dec_gain", dec_gain}}};
    return f;
}

}  // namespace dsp_cases
