// Cases of the algebraic codebook family. The search's plain arithmetic is
// exact whatever dn and rr hold, so they are any words as well as the
// codec's own (from the correlations of an impulse response and a target).
#include "cases.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_SUBFR;
using brenvo::RR_SIZE;

// An impulse response the codec's way (4096 first, decaying) or any words.
std::vector<Word16> impulse_response(Words& w) {
    // These words are drawn before the coin and thrown away if it comes up true, so both kinds of
    // response use up this stretch of the input.
    std::vector<Word16> h = w.words(L_SUBFR);
    if (w.coin()) {
        h = w.words_below(L_SUBFR, w.range(6, 13));
        // The first tap is 1.0 in Q12, set after the draw because words_below fills every
        // position.
        h[0] = 4096;
    }
    return h;
}

struct CorH {
    std::vector<Word16> H;
    std::vector<Word16> rr;
    void call(const DspTables& t, Word32& flag) {
        // The pattern is written again before each call, so an element that a level skips does not
        // keep the previous level's value. The one extra element at the end shows a write past
        // RR_SIZE.
        rr.assign(RR_SIZE + 1, 0x5a5a);
        t.acelp.cor_h(H.data(), rr.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(rr).values(); }
};

Case cor_h(Words& w) {
    CorH c;
    c.H = impulse_response(w);
    return make_case(c);
}

struct CorHX {
    std::vector<Word16> h, X;
    std::vector<Word16> D;
    void call(const DspTables& t, Word32& flag) {
        D.assign(L_SUBFR + 1, 0x5a5a);
        t.acelp.cor_h_x(h.data(), X.data(), D.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(D).values(); }
};

Case cor_h_x(Words& w) {
    CorHX c;
    c.h = impulse_response(w);
    c.X = w.words(L_SUBFR);
    return make_case(c);
}

struct D4i40 {
    std::vector<Word16> dn0, rr0, h;
    std::vector<Word16> dn, rr, cod, y;
    Word16 sign = 0, index = 0;
    void call(const DspTables& t, Word32& flag) {
        // The search gets dn and rr through writable pointers, so each level starts from fresh
        // copies. Both are in the result as well, which makes any change to them part of the
        // comparison.
        dn = dn0;
        rr = rr0;
        cod.assign(L_SUBFR + 1, 0x5a5a);
        y.assign(L_SUBFR + 1, 0x5a5a);
        index = t.acelp.d4i40_17_fast(dn.data(), rr.data(), h.data(), cod.data(), y.data(), &sign, flag);
    }
    // The order here fixes the value number in a reported difference: dn, rr, cod with its guard,
    // y with its guard, then sign and index.
    std::vector<int64_t> result() const { return Result().add(dn).add(rr).add(cod).add(y).add(sign).add(index).values(); }
};

Case d4i40_17_fast(Words& w) {
    D4i40 c;
    c.h = impulse_response(w);
    if (w.coin()) {
        c.dn0.resize(L_SUBFR);
        c.rr0.resize(RR_SIZE);
        const std::vector<Word16> target = w.words(L_SUBFR);
        Word32 flag = 0;
        // The correlations and dn come from the same h that the search is given, so the three
        // inputs belong together as they do in the codec. The reference versions are used so that
        // the inputs do not depend on the level under test.
        brenvo::cor_h_reference(c.h.data(), c.rr0.data(), flag);
        brenvo::cor_h_x_reference(c.h.data(), target.data(), c.dn0.data(), flag);
    } else {
        // Here dn and rr have no relation to h or to each other.
        c.dn0 = w.words(L_SUBFR);
        c.rr0 = w.words(RR_SIZE);
    }
    return make_case(c);
}

struct DecodAcelp {
    Word16 sign, index;
    std::vector<Word16> cod;
    void call(const DspTables& t, Word32& flag) {
        cod.assign(L_SUBFR + 1, 0x5a5a);
        t.acelp.decod_acelp(sign, index, cod.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(cod).values(); }
};

Case decod_acelp(Words& w) {
    DecodAcelp c;
    // Sign and index are drawn independently: either may be in its coded range (0 to 15 and 0 to
    // 8191) while the other is any 16-bit word, negative ones included.
    c.sign = w.coin() ? static_cast<Word16>(w.bits(4)) : w.word();
    c.index = w.coin() ? static_cast<Word16>(w.bits(13)) : w.word();
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_acelp() {
    // The table is built on the first call and lives until the program ends, so pointers to it
    // stay valid.
    static const FamilyCases f{
        "acelp",
        {{"cor_h", cor_h}, {"cor_h_x", cor_h_x}, {"d4i40_17_fast", d4i40_17_fast}, {"decod_acelp", decod_acelp}}};
    return f;
}

}  // namespace dsp_cases
