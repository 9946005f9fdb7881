// Cases of the LSP family: vectors ordered as the codec makes them, or any.
#include <algorithm>

#include "cases.h"
#include "tab_ld8a.h"

namespace dsp_cases {

namespace {

using brenvo::DspTables;
using brenvo::M;
using brenvo::MA_NP;
using brenvo::MP1;

// Outputs are filled with this value and given one element more than they need, so both skipped
// elements and writes past the end show.
constexpr Word16 kGuard = 0x5a5a;

// LSPs (Q15 cosines, descending) or LSFs (Q13, ascending) the codec's way,
// or any words.
std::vector<Word16> lsp_vector(Words& w) {
    std::vector<Word16> v = w.words(M);
    // The sort only orders the words. Neighbours may still be equal or very close, which a codec
    // vector with enforced spacing would not have.
    if (w.coin()) std::sort(v.begin(), v.end(), [](Word16 a, Word16 b) { return a > b; });
    return v;
}

std::vector<Word16> lsf_vector(Words& w) {
    std::vector<Word16> v = w.words(M);
    if (w.coin()) {
        // The earlier words are replaced here, so the ordered kind is non-negative and within 0 to
        // 25736, while the other kind keeps full-range words.
        for (Word16& x : v) x = static_cast<Word16>(w.range(0, 25736));
        std::sort(v.begin(), v.end());
    }
    return v;
}

// A predictor (MA_NP rows) with its sum column: the codec's two or any.
struct Predictor {
    // The rows are stored one after another: row k starts at element k * M.
    std::vector<Word16> rows, column;
};
Predictor predictor(Words& w, bool inverse) {
    Predictor p;
    if (w.coin()) {
        const int mode = w.range(0, 1);
        p.rows.assign(&brenvo::fg[mode][0][0], &brenvo::fg[mode][0][0] + MA_NP * M);
        // The column has to belong to the same mode as the rows. Extraction takes the inverse
        // sums, because it divides by multiplying, and composition takes the sums themselves.
        const Word16* column = inverse ? brenvo::fg_sum_inv[mode] : brenvo::fg_sum[mode];
        p.column.assign(column, column + M);
    } else {
        p.rows = w.words(MA_NP * M);
        p.column = w.words(M);
    }
    return p;
}
// Shows a flat vector as rows of M without copying, so element [k][j] is v[k * M + j]. The vector
// must outlive the pointer, and its length should be a multiple of M.
const Word16 (*rows(const std::vector<Word16>& v))[M] { return reinterpret_cast<const Word16(*)[M]>(v.data()); }

struct LspLsf {
    std::vector<Word16> lsp;
    int m;
    std::vector<Word16> lsf;
    void call(const DspTables& t, Word32& flag) {
        // The guard moves with m, so a kernel that converts a full M values when asked for fewer
        // is noticed.
        lsf.assign(static_cast<size_t>(m) + 1, kGuard);
        t.lsp.lsp_lsf(lsp.data(), lsf.data(), m, flag);
    }
    std::vector<int64_t> result() const { return Result().add(lsf).values(); }
};

Case lsp_lsf(Words& w) {
    LspLsf c;
    c.lsp = lsp_vector(w);
    // The input has M words whatever m is, so any order from 1 to M stays inside it.
    c.m = w.coin() ? M : w.range(1, M);
    return make_case(c);
}

struct LspAz {
    std::vector<Word16> lsp;
    std::vector<Word16> a;
    void call(const DspTables& t, Word32& flag) {
        // A filter has MP1 coefficients, so the guard is at index MP1.
        a.assign(MP1 + 1, kGuard);
        t.lsp.lsp_az(lsp.data(), a.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(a).values(); }
};

Case lsp_az(Words& w) {
    LspAz c;
    c.lsp = lsp_vector(w);
    return make_case(c);
}

struct IntQlpc {
    std::vector<Word16> old_lsp, new_lsp;
    std::vector<Word16> az;
    void call(const DspTables& t, Word32& flag) {
        // Two filters of MP1 coefficients lie back to back, the second starting at index MP1, and
        // the guard follows at 2 * MP1.
        az.assign(2 * MP1 + 1, kGuard);
        t.lsp.int_qlpc(old_lsp.data(), new_lsp.data(), az.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(az).values(); }
};

Case int_qlpc(Words& w) {
    IntQlpc c;
    // The two vectors are drawn apart, so one may be ordered while the other is not.
    c.old_lsp = lsp_vector(w);
    c.new_lsp = lsp_vector(w);
    return make_case(c);
}

// Lsp_prev_extract and Lsp_prev_compose share their arguments' shapes.
template <bool Extract>
struct Predicted {
    std::vector<Word16> in, freq_prev;
    Predictor p;
    std::vector<Word16> out;
    void call(const DspTables& t, Word32& flag) {
        out.assign(M + 1, kGuard);
        // Both calls take the same argument types, so both branches compile for either value of
        // Extract and an ordinary if is enough.
        if (Extract)
            t.lsp.lsp_prev_extract(in.data(), out.data(), rows(p.rows), rows(freq_prev), p.column.data(), flag);
        else
            t.lsp.lsp_prev_compose(in.data(), out.data(), rows(p.rows), rows(freq_prev), p.column.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(out).values(); }
};

template <bool Extract>
Case predicted(Words& w) {
    Predicted<Extract> c;
    c.in = lsf_vector(w);
    c.freq_prev = w.words(MA_NP * M);
    // Extract is passed on as the choice of column, so each entry gets the sums that it expects.
    c.p = predictor(w, Extract);
    return make_case(c);
}

struct LspDecode {
    Word16 code0, code1, code2;
    int mode;
    std::vector<Word16> freq_prev0;
    std::vector<Word16> freq_prev, lsf, lsp;
    void call(const DspTables& t, Word32& flag) {
        // The decoder gets the memory through a writable pointer, so each level starts from a
        // fresh copy. The memory is compared together with both output vectors.
        freq_prev = freq_prev0;
        lsf.assign(M + 1, kGuard);
        lsp.assign(M + 1, kGuard);
        t.lsp.lsp_decode(code0, code1, code2, mode, reinterpret_cast<Word16(*)[M]>(freq_prev.data()), lsf.data(),
                         lsp.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(freq_prev).add(lsf).add(lsp).values(); }
};

Case lsp_decode(Words& w) {
    LspDecode c;
    // The codes are used as codebook rows, so they are kept below the table sizes: NC0 for the
    // first stage and NC1 for both second-stage codes.
    c.code0 = static_cast<Word16>(w.range(0, brenvo::NC0 - 1));
    c.code1 = static_cast<Word16>(w.range(0, brenvo::NC1 - 1));
    c.code2 = static_cast<Word16>(w.range(0, brenvo::NC1 - 1));
    c.mode = w.range(0, 1);
    // The memory: past codevectors of the codebook's kind, or any.
    c.freq_prev0.clear();
    // Each row is chosen on its own, so one memory can mix ordered rows with arbitrary ones. After
    // the loop it holds MA_NP * M words.
    for (int k = 0; k < MA_NP; k++) {
        const std::vector<Word16> row = w.coin() ? lsf_vector(w) : w.words(M);
        c.freq_prev0.insert(c.freq_prev0.end(), row.begin(), row.end());
    }
    return make_case(c);
}

// A codebook: the codec's or any rows.
std::vector<Word16> codebook(Words& w, const Word16 (*codec)[M], int count) {
    // Three of the four 2-bit values copy the codec's table, whose rows are contiguous. The fourth
    // makes rows of any words, where distances can saturate and ties are resolved differently.
    if (w.bits(2) != 0) return std::vector<Word16>(&codec[0][0], &codec[0][0] + count * M);
    return w.words(count * M);
}

struct PreSelect {
    std::vector<Word16> rbuf, cb1;
    Word16 index = -1;
    // The returned index is the whole output, so levels must also agree on which row wins when two
    // are equally close.
    void call(const DspTables& t, Word32& flag) { index = t.lsp.lsp_pre_select(rbuf.data(), rows(cb1), flag); }
    std::vector<int64_t> result() const { return Result().add(index).values(); }
};

Case lsp_pre_select(Words& w) {
    PreSelect c;
    c.rbuf = lsf_vector(w);
    c.cb1 = codebook(w, brenvo::lspcb1, brenvo::NC0);
    return make_case(c);
}

struct SelectHalf {
    std::vector<Word16> rbuf, row, wegt, cb2;
    // The search covers the elements from lo up to but not including hi.
    int lo, hi;
    Word16 index = -1;
    void call(const DspTables& t, Word32& flag) {
        index = t.lsp.lsp_select_half(rbuf.data(), row.data(), wegt.data(), rows(cb2), lo, hi, flag);
    }
    std::vector<int64_t> result() const { return Result().add(index).values(); }
};

Case lsp_select_half(Words& w) {
    SelectHalf c;
    c.rbuf = lsf_vector(w);
    if (w.coin()) {
        // The row comes from the first-stage table, independently of rbuf, so it need not be the
        // closest one to it.
        const Word16* row = brenvo::lspcb1[w.range(0, brenvo::NC0 - 1)];
        c.row.assign(row, row + M);
    } else {
        c.row = w.words(M);
    }
    c.wegt = w.coin() ? w.words_below(M, 15) : w.words(M);
    // Clearing the sign bit keeps the weights non-negative: -1 becomes 32767 and -32768 becomes 0.
    // Without this step, the any-word draw can leave negative weights.
    if (w.coin())
        for (Word16& x : c.wegt) x = static_cast<Word16>(x & 0x7fff);  // weights are never negative in the codec
    c.cb2 = codebook(w, brenvo::lspcb2, brenvo::NC1);
    const bool upper = w.coin();
    // The vector is split at NC, so a case searches either its lower part, 0 to NC - 1, or its
    // upper part, NC to M - 1.
    c.lo = upper ? brenvo::NC : 0;
    c.hi = upper ? M : brenvo::NC;
    return make_case(c);
}

struct Weights {
    std::vector<Word16> flsp;
    std::vector<Word16> wegt;
    void call(const DspTables& t, Word32& flag) {
        // There is one weight for each of the M frequencies, with the guard behind them.
        wegt.assign(M + 1, kGuard);
        t.lsp.lsp_weights(flsp.data(), wegt.data(), flag);
    }
    std::vector<int64_t> result() const { return Result().add(wegt).values(); }
};

Case lsp_weights(Words& w) {
    Weights c;
    // Unordered vectors give negative gaps between neighbours, which ordered ones cannot, so both
    // kinds are drawn.
    c.flsp = lsf_vector(w);
    return make_case(c);
}

struct Tdist {
    std::vector<Word16> wegt, buf, rbuf, sum;
    Word32 dist = 0x5a5a5a5a;
    void call(const DspTables& t, Word32& flag) {
        // The distance is set back to the pattern before each call, so a level that does not write
        // it cannot pass with the value left by the one before.
        dist = 0x5a5a5a5a;
        t.lsp.lsp_tdist(wegt.data(), buf.data(), &dist, rbuf.data(), sum.data(), flag);
    }
    // Only the distance is compared. The four vectors are inputs, passed without copies, and must
    // stay unchanged from one level to the next.
    std::vector<int64_t> result() const { return Result().add(dist).values(); }
};

Case lsp_tdist(Words& w) {
    Tdist c;
    c.wegt = w.words(M);
    c.buf = lsf_vector(w);
    c.rbuf = lsf_vector(w);
    // The sums are those of one of the codec's two predictors or any words, which brings in
    // negative factors as well.
    if (w.coin()) {
        const Word16* sum = brenvo::fg_sum[w.range(0, 1)];
        c.sum.assign(sum, sum + M);
    } else {
        c.sum = w.words(M);
    }
    return make_case(c);
}

}  // namespace

const FamilyCases& cases_lsp() {
    // The two template instances are listed under the names of the entries they call: true runs
    // the extraction and false the composition. Swapping them would report differences under the
    // wrong name.
    static const FamilyCases f{"lsp",
                               {{"lsp_lsf", lsp_lsf},
                                {"lsp_az", lsp_az},
                                {"int_qlpc", int_qlpc},
                                {"lsp_prev_extract", predicted<true>},
                                {"lsp_prev_compose", predicted<false>},
                                {"lsp_decode", lsp_decode},
                                {"lsp_pre_select", lsp_pre_select},
                                {"lsp_select_half", lsp_select_half},
                                {"lsp_weights", lsp_weights},
                                {"lsp_tdist", lsp_tdist}}};
    return f;
}

}  // namespace dsp_cases
