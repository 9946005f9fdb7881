// Cases of the LP analysis family. Levinson's recursion takes what the codec
// gives it, the lag-windowed normalised autocorrelations of a frame (the
// reference stops the process on a denominator div_s refuses); the others
// any values.
#include "cases.h"
#include "tab_ld8a.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::L_WINDOW;
using brenvo::M;
using brenvo::MP1;

// A frame's samples: any words, or the loud and quiet speech-like kinds.
std::vector<Word16> frame(Words& w) { return w.words(L_WINDOW); }

struct Autocorr {
    std::vector<Word16> x, window;
    std::vector<Word16> r_h, r_l;
    void call(const DspTables& t, Word32& flag) {
        r_h.assign(MP1 + 1, 0x5a5a);
        r_l.assign(MP1 + 1, 0x5a5a);
        t.lpc.autocorr(x.data(), window.data(), r_h.data(), r_l.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(r_h).add(r_l).values(); }
};

Case autocorr(Words& w) {
    Autocorr c;
    c.x = frame(w);
    c.window = w.bits(2) == 0 ? w.words(L_WINDOW) : std::vector<Word16>(brenvo::hamwindow, brenvo::hamwindow + L_WINDOW);
    return make_case(c);
}

struct LagWindow {
    std::vector<Word16> h0, l0, w_h, w_l;
    int m;
    std::vector<Word16> h, l;
    void call(const DspTables& t, Word32& flag) {
        h = h0;
        l = l0;
        t.lpc.lag_window(h.data(), l.data(), w_h.data(), w_l.data(), m, flag);
    }
    std::vector<int64_t> result() const { return Result().add(h).add(l).values(); }
};

Case lag_window(Words& w) {
    LagWindow c;
    c.m = w.coin() ? M : w.range(1, M);
    c.h0 = w.words(MP1);
    c.l0 = w.words(MP1);
    if (w.coin())
        for (Word16& x : c.l0) x = static_cast<Word16>(x & 0x7fff);  // the split form
    if (w.coin()) {
        c.w_h.assign(brenvo::lag_h, brenvo::lag_h + M);
        c.w_l.assign(brenvo::lag_l, brenvo::lag_l + M);
    } else {
        c.w_h = w.words(M);
        c.w_l = w.words(M);
    }
    return make_case(c);
}

struct Levinson {
    std::vector<Word16> rh, rl;
    std::vector<Word16> a, rc;
    bool stable = false;
    void call(const DspTables& t, Word32& flag) {
        a.assign(MP1 + 1, 0x5a5a);
        rc.assign(M + 1, 0x5a5a);
        stable = t.lpc.levinson(rh.data(), rl.data(), a.data(), rc.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(a).add(rc).add(stable ? 1 : 0).values(); }
};

Case levinson(Words& w) {
    Levinson c;
    const std::vector<Word16> x = frame(w);
    c.rh.resize(MP1);
    c.rl.resize(MP1);
    Word32 flag = 0;
    brenvo::autocorr_reference(x.data(), brenvo::hamwindow, c.rh.data(), c.rl.data(), flag);
    // Without the lag window a frame of one repeated value would make the
    // first reflection coefficient 1 and the prediction error 0.
    brenvo::lag_window_reference(c.rh.data(), c.rl.data(), brenvo::lag_h, brenvo::lag_l, M, flag);
    return make_case(c);
}

// The reduced polynomials of an LP filter, as Az_lsp builds them, or any.
struct LspRoots {
    std::vector<Word16> f1, f2, old_lsp;
    bool q10;
    std::vector<Word16> lsp;
    void call(const DspTables& t, Word32& flag) {
        lsp.assign(M + 1, 0x5a5a);
        t.lpc.lsp_roots(f1.data(), f2.data(), q10 ? brenvo::kChebyshevQ10 : brenvo::kChebyshevQ11, lsp.data(),
                        old_lsp.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(lsp).values(); }
};

Case lsp_roots(Words& w) {
    LspRoots c;
    c.q10 = w.coin();
    c.old_lsp = w.words(M);
    if (w.coin()) {
        // Sums and differences of the coefficients of a filter, Q11 or Q10.
        const std::vector<Word16> a = w.words_below(MP1, w.range(10, 14));
        const int one = c.q10 ? 1024 : 2048, shift = c.q10 ? 4 : 3;
        c.f1.assign(brenvo::NC + 1, 0);
        c.f2.assign(brenvo::NC + 1, 0);
        c.f1[0] = c.f2[0] = static_cast<Word16>(one);
        for (int i = 0; i < brenvo::NC; i++) {
            c.f1[i + 1] = static_cast<Word16>(((a[i + 1] + a[M - i]) >> shift) - c.f1[i]);
            c.f2[i + 1] = static_cast<Word16>(((a[i + 1] - a[M - i]) >> shift) + c.f2[i]);
        }
    } else {
        c.f1 = w.words(brenvo::NC + 1);
        c.f2 = w.words(brenvo::NC + 1);
    }
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_lpc() {
    static const FamilyCases f{
        "lpc", {{"autocorr", autocorr}, {"lag_window", lag_window}, {"levinson", levinson}, {"lsp_roots", lsp_roots}}};
    return f;
}

}  // namespace dsp_cases
