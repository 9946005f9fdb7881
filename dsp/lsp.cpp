// The LSP family's fast portable versions, the parts the instruction-set
// versions share, and the family's init.
#include "lsp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "operators.h"
#include "rare_path.h"
#include "tab_ld8a.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

// ---- The conversions ----

void lsp_lsf_scalar(const Word16* lsp, Word16* lsf, int m, Word32& overflow) {
    // Each coefficient ends with a mult that cannot saturate (|freq * 25736|
    // >> 15 < 25736) and so writes the flag 0: the saturations before it do
    // not show.
    Word32 hidden = 0;
    int ind = 63;
    for (int i = m - 1; i >= 0; i--) {
        // The sign of a saturated difference is the sign of the true one.
        while (table2[ind] < lsp[i]) {
            ind--;
            if (ind <= 0) break;
        }
        const Word16 offset = detail::saturate16(lsp[i] - table2[ind], hidden);
        const Word32 product = detail::doubled_product(slope_acos[ind], offset, hidden);
        const Word16 freq = detail::saturate16(ind * 512 + detail::low16(detail::asr(product, 12)), hidden);  // Q16
        lsf[i] = static_cast<Word16>(detail::asr(freq * 25736, 15));
    }
    if (m > 0) overflow = 0;
}

// Get_lsp_pol's recursion in 64-bit arithmetic, fully unrolled. L_Extract gives
// hi = f >> 16 and lo = (f >> 1) & 0x7fff, so Mpy_32_16's 2 hi q + 2 ((lo q)
// >> 15) is 2 (((f >> 1) q) >> 15): one product per step. While every
// coefficient stays in [-2^29, 2^29) no operator saturates: |t0| <= 2^30,
// |f[k] + f[k-2]| < 2^30, the new f[k] fits 32 bits, hi q is no -32768 *
// -32768, and f[1] stays within 5 * 2^25. So one accumulated check of the
// new coefficients replaces the three per product; the last Mpy_32_16's
// mult() then wrote 0 to the flag and nothing after it saturated. Any
// coefficient out of that range: the reference.
void lsp_pol_scalar(const Word16* lsp, Word32* f, Word32& overflow) {
    uint64_t spread = 0;  // OR of (coefficient + 2^29): below 2^30 while all are in range
    // f[k] + f[k-2] - 2 Mpy_32_16(f[k-1], q) << 1
    const auto step = [&](int64_t fk, int64_t fk1, int64_t fk2, int64_t q) {
        const int64_t r = fk + fk2 - 4 * detail::asr64(detail::asr64(fk1, 1) * q, 15);
        spread |= static_cast<uint64_t>(r + (int64_t{1} << 29));
        return r;
    };
    const int64_t q2 = lsp[2], q4 = lsp[4], q6 = lsp[6], q8 = lsp[8];
    const int64_t g0 = int64_t{1} << 24;
    int64_t g1 = -1024 * static_cast<int64_t>(lsp[0]);
    int64_t g2 = step(g0, g1, g0, q2);
    g1 -= 1024 * q2;
    int64_t g3 = step(g1, g2, g1, q4);
    g2 = step(g2, g1, g0, q4);
    g1 -= 1024 * q4;
    int64_t g4 = step(g2, g3, g2, q6);
    g3 = step(g3, g2, g1, q6);
    g2 = step(g2, g1, g0, q6);
    g1 -= 1024 * q6;
    const int64_t g5 = step(g3, g4, g3, q8);
    g4 = step(g4, g3, g2, q8);
    g3 = step(g3, g2, g1, q8);
    g2 = step(g2, g1, g0, q8);
    g1 -= 1024 * q8;
    if (spread >> 30 != 0) {
        lsp_pol_reference(lsp, f, overflow);
        return;
    }
    const int64_t g[6] = {g0, g1, g2, g3, g4, g5};
    for (int i = 0; i < 6; i++) f[i] = static_cast<Word32>(g[i]);
    overflow = 0;
}

// With every coefficient in [-2^29, 2^29) (what lsp_pol_scalar's fast path
// leaves), the folded ones stay in [-2^30, 2^30) and their sums and
// differences within 32 bits: no L_add or L_sub saturates, and L_shr_r by 13
// never does, so the flag stays as the polynomials left it. L_shr_r(x, 13) is
// (x + 2^12) >> 13. Else the operators.
void lsp_az_scalar(const Word16* lsp, Word16* a, Word32& overflow) {
    Word32 f1[6], f2[6];
    lsp_pol_scalar(&lsp[0], f1, overflow);
    lsp_pol_scalar(&lsp[1], f2, overflow);
    uint32_t spread = 0;  // OR of (coefficient + 2^29): below 2^30 while all are in range
    for (int i = 0; i < 6; i++)
        spread |= (static_cast<uint32_t>(f1[i]) + (1u << 29)) | (static_cast<uint32_t>(f2[i]) + (1u << 29));
    if (spread >= (1u << 30)) return lsp_az_combine_reference(f1, f2, a, overflow);
    const auto rounded = [](int64_t v) {  // floor((v + 2^12) / 2^13), |v| < 2^31
        const int64_t r = v + 4096;
        return detail::low16(static_cast<Word32>(detail::asr64(r, 13)));
    };
    a[0] = 4096;
    for (int i = 1; i <= 5; i++) {
        const int64_t g1 = int64_t{f1[i]} + f1[i - 1], g2 = int64_t{f2[i]} - f2[i - 1];
        a[i] = rounded(g1 + g2);
        a[11 - i] = rounded(g1 - g2);
    }
}

// The two halves are each within [-16384, 16383]: their sum never saturates,
// so every add wrote 0 to the flag.
void int_qlpc_scalar(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    Word16 lsp[M];
    for (int i = 0; i < M; i++) lsp[i] = static_cast<Word16>(detail::asr(lsp_new[i], 1) + detail::asr(lsp_old[i], 1));
    overflow = 0;
    lsp_az_scalar(lsp, Az, overflow);
    lsp_az_scalar(lsp_new, Az + MP1, overflow);
}

// ---- The MA predictor ----

void lsp_prev_extract_scalar(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow) {
    Word32 flag = overflow;
    for (int j = 0; j < M; j++) {
        Word32 t = lsp[j] * 65536;
        for (int k = 0; k < MA_NP; k++)
            t = detail::saturate32(int64_t{t} - detail::doubled_product(freq_prev[k][j], predictor[k][j], flag), flag);
        const Word16 temp = static_cast<Word16>(detail::asr(t, 16));  // prediction error, Q13
        const Word32 scaled = detail::saturate32(int64_t{detail::doubled_product(temp, inverse_sum[j], flag)} * 8, flag);
        lsp_ele[j] = static_cast<Word16>(detail::asr(scaled, 16));
    }
    overflow = flag;
}

namespace {

// True when, for every coefficient j, |sum[j]| + the |predictor[k][j]| stay
// within 32767: then no product is -32768 * -32768 and every partial sum of
// doubled products stays below 2 * 32768 * 32767 < 2^31, whatever the
// Word16 values they weigh.
bool compose_bounded(const Word16 (*predictor)[M], const Word16* sum) {
    for (int j = 0; j < M; j++) {
        int32_t total = detail::magnitude(sum[j]);
        for (int k = 0; k < MA_NP; k++) total += detail::magnitude(predictor[k][j]);
        if (total > MAX_16) return false;
    }
    return true;
}

}  // namespace

// The codec's two predictors pass (1 - the sum of the predictor is the sum
// column): checked once, then known by address.
bool lsp_compose_bounded(const Word16 (*predictor)[M], const Word16* sum) {
    static const bool bounded[2] = {compose_bounded(fg[0], fg_sum[0]), compose_bounded(fg[1], fg_sum[1])};
    for (int mode = 0; mode < 2; mode++)
        if (predictor == fg[mode] && sum == fg_sum[mode]) return bounded[mode];
    return compose_bounded(predictor, sum);
}

void lsp_prev_compose_scalar(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow) {
    if (!lsp_compose_bounded(predictor, sum))
        return lsp_prev_compose_reference(lsp_ele, lsp, predictor, freq_prev, sum, overflow);
    // Nothing saturates, and L_mult and L_mac only ever set the flag.
    static_assert(MA_NP == 4, "the sum below is written out for four past codevectors");
    for (int j = 0; j < M; j++) {
        const int32_t acc = lsp_ele[j] * sum[j] + freq_prev[0][j] * predictor[0][j] +
                            freq_prev[1][j] * predictor[1][j] + freq_prev[2][j] * predictor[2][j] +
                            freq_prev[3][j] * predictor[3][j];
        lsp[j] = static_cast<Word16>(detail::asr(acc, 15));  // extract_h of the doubled sum
    }
}

// ---- The decoding ----

namespace {

// Every sum of a first- and a second-stage coefficient lies in [low, high].
// A move of neighbours x, y by t = (x - y + g) >> 1 > 0 leaves x - t >=
// (x + y - g) / 2 and y + t <= (x + y + g) / 2, so a pass with gap g keeps
// the values in [low - g/2, high + g] (by induction along the pass: x was at
// most raised, y is untouched yet), the two passes (10, 5) in [low - 15,
// high + 15]. With that range inside 16 bits and high - low + 40 below
// 2^15, no add, sub or shr of the sums and expansions saturates.
bool expansions_bounded() {
    int lo1 = MAX_16, hi1 = MIN_16, lo2 = MAX_16, hi2 = MIN_16;
    for (int i = 0; i < NC0; i++)
        for (int j = 0; j < M; j++) lo1 = std::min<int>(lo1, lspcb1[i][j]), hi1 = std::max<int>(hi1, lspcb1[i][j]);
    for (int i = 0; i < NC1; i++)
        for (int j = 0; j < M; j++) lo2 = std::min<int>(lo2, lspcb2[i][j]), hi2 = std::max<int>(hi2, lspcb2[i][j]);
    const int low = lo1 + lo2, high = hi1 + hi2;
    return low - GAP1 - GAP2 >= MIN_16 && high + GAP1 + GAP2 <= MAX_16 && high - low + 2 * (GAP1 + GAP2) + GAP1 <= MAX_16;
}

// The tables, checked once: the expansions above, and both predictors'
// weighted sums (lsp_compose_bounded), which then never saturate.
bool tables_bounded() {
    static const bool bounded =
        expansions_bounded() && lsp_compose_bounded(fg[0], fg_sum[0]) && lsp_compose_bounded(fg[1], fg_sum[1]);
    return bounded;
}

}  // namespace

bool lsp_decode_tables_bounded() { return tables_bounded(); }

void lsp_decode_expand(int32_t* buf) {
    for (const Word16 gap : {GAP1, GAP2})
        for (int j = 1; j < M; j++) {
            const int32_t t = detail::asr(buf[j - 1] - buf[j] + gap, 1);
            if (t > 0) {
                BRENVO_RARE_PATH_ID(gap == GAP1 ? RarePath::LspExpandWholeGap10 : RarePath::LspExpandWholeGap5);
                buf[j - 1] -= t;
                buf[j] += t;
            }
        }
}

// The codevector (Q13) from the two stages, both expansions done, and
// true; false (and nothing written) when the tables fail the bounds above.
bool lsp_decode_codevector(Word16 code0, Word16 code1, Word16 code2, Word16* codevector) {
    if (!tables_bounded()) return false;
    int32_t buf[M];
    for (int j = 0; j < NC; j++) buf[j] = lspcb1[code0][j] + lspcb2[code1][j];
    for (int j = NC; j < M; j++) buf[j] = lspcb1[code0][j] + lspcb2[code2][j];
    // A pass moves nothing while every step finds (x - y + gap) >> 1 <= 0,
    // i.e. x - y + gap <= 1: no earlier step has changed its pair, so the
    // sums as they stand decide. GAP2 < GAP1, so when the first pass moves
    // nothing neither does the second, and the codevector is the sums.
    static_assert(GAP2 < GAP1, "the second pass's gap is the smaller");
    int32_t widest = buf[0] - buf[1];
    for (int j = 2; j < M; j++) widest = std::max(widest, buf[j - 1] - buf[j]);
    if (widest + GAP1 > 1) lsp_decode_expand(buf);
    for (int j = 0; j < M; j++) codevector[j] = static_cast<Word16>(buf[j]);
    return true;
}

// Lsp_stability on the predicted vector q, in place: plain compares, the
// spacing's saturating add as a clamp (not reached with these tables, whose
// predicted LSFs stay below 31000 for any memory, but kept exact for any).
void lsp_decode_stability(Word16* q) {
    for (int j = 0; j < M - 1; j++)
        if (q[j + 1] < q[j]) {
            BRENVO_RARE_PATH(LspStabilitySwap);
            std::swap(q[j], q[j + 1]);
        }
    if (q[0] < L_LIMIT) {
        BRENVO_RARE_PATH(LspStabilityLow);
        q[0] = L_LIMIT;
        std::printf("lsp_stability warning Low \n");
    }
    for (int j = 0; j < M - 1; j++)
        if (q[j + 1] - q[j] < GAP3) {
            BRENVO_RARE_PATH(LspStabilityGap);
            q[j + 1] = static_cast<Word16>(std::min<int32_t>(q[j] + GAP3, MAX_16));
        }
    if (q[M - 1] > M_LIMIT) {
        BRENVO_RARE_PATH(LspStabilityHigh);
        q[M - 1] = M_LIMIT;
        std::printf("lsp_stability warning High \n");
    }
}

// Lsp_get_quant, the copy to the memory and Lsf_lsp2 in plain arithmetic.
// Under the tables' bounds only two operators could still saturate, both
// taken as a clamp: the spacing's add (above) and Lsf_lsp2's add, which an
// LSF just above M_LIMIT takes below -32768. Every other operator of
// Lsf_lsp2 writes 0 to the flag, its add last: the flag ends as that last
// add left it.
void lsp_decode_scalar(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                       Word16* lsp, Word32& overflow) {
    Word16 buf[M];
    if (!lsp_decode_codevector(code0, code1, code2, buf))
        return lsp_decode_reference(code0, code1, code2, mode, freq_prev, lsf, lsp, overflow);

    // The prediction from the memory as it was before this frame; then the
    // memory moves on by one row (row 0 the newest).
    const Word16(*predictor)[M] = fg[mode];
    const Word16* sum = fg_sum[mode];
    static_assert(MA_NP == 4, "the sum below is written out for four past codevectors");
    for (int j = 0; j < M; j++) {
        const int32_t acc = buf[j] * sum[j] + freq_prev[0][j] * predictor[0][j] + freq_prev[1][j] * predictor[1][j] +
                            freq_prev[2][j] * predictor[2][j] + freq_prev[3][j] * predictor[3][j];
        lsf[j] = static_cast<Word16>(detail::asr(acc, 15));  // extract_h of the doubled sum
    }
    std::memmove(freq_prev[1], freq_prev[0], sizeof(Word16) * M * (MA_NP - 1));
    std::memcpy(freq_prev[0], buf, sizeof buf);

    lsp_decode_stability(lsf);

    // Lsf_lsp2: every LSF is now at least L_LIMIT, so the table index is 0..63.
    bool saturated = false;
    for (int i = 0; i < M; i++) {
        const int32_t freq = detail::asr(lsf[i] * 20861, 15);  // mult by 1/(2 pi) in Q17
        const int32_t ind = std::min<int32_t>(freq >> 8, 63);
        const int32_t v = table2[ind] + detail::low16(detail::asr(2 * slope_cos[ind] * (freq & 0xff), 13));
        saturated = v > MAX_16 || v < MIN_16;
        lsp[i] = detail::clamp16(v);
    }
    overflow = saturated ? 1 : 0;
}

// ---- The quantizer's searches ----

namespace {

void fill_pair_book(const Word16 (*cb1)[M], LspPairBook& book) {
    for (int p = 0; p < M / 2; p++)
        for (int i = 0; i < NC0; i++) book.pair[p][i] = lsp_pair(cb1[i][2 * p], cb1[i][2 * p + 1]);
}

void fill_half_book(const Word16 (*cb2)[M], LspHalfBook& book) {
    for (int q = 0; q < 6; q++) {
        const int first = lsp_half_first(q), second = lsp_half_second(q);
        for (int k = 0; k < NC1; k++)
            book.pair[q][k] = lsp_pair(cb2[k][first], second < 0 ? Word16{0} : cb2[k][second]);
    }
}

// The layout of the codec's own codebook, made once, or that of another one
// written into scratch.
template <typename Book>
const Book& shared_or_filled(const Word16 (*cb)[M], const Word16 (*codec)[M], Book& scratch,
                             void (*fill)(const Word16 (*)[M], Book&)) {
    static const Book standard = [&] {
        Book book;
        fill(codec, book);
        return book;
    }();
    if (cb == codec) return standard;
    fill(cb, scratch);
    return scratch;
}

}  // namespace

Word16 lsp_select_half_scalar(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                              int lo, int hi, Word32& overflow) {
    int32_t buf[M];
    for (int j = lo; j < hi; j++) {
        if (wegt[j] < 0) return lsp_select_half_reference(rbuf, row, wegt, cb2, lo, hi, overflow);
        buf[j] = detail::clamp16(rbuf[j] - row[j]);
    }
    uint32_t best = kLspDistanceCap + 1;  // above every capped sum: row 0 is taken
    uint32_t capped = 0;
    Word16 index = 0;
    for (int k = 0; k < NC1; k++) {
        uint64_t s = 0;
        for (int j = lo; j < hi; j++) {
            const int32_t t = detail::clamp16(buf[j] - cb2[k][j]);
            const int32_t p = wegt[j] * t;
            s += static_cast<uint32_t>(t * detail::asr(p, 15));
        }
        capped = s < kLspDistanceCap ? static_cast<uint32_t>(s) : kLspDistanceCap;
        if (capped < best) {
            best = capped;
            index = static_cast<Word16>(k);
        }
    }
    overflow = lsp_select_half_flag(rbuf, row, wegt, cb2, lo, hi, capped);
    return index;
}

const LspHalfBook& lsp_half_book(const Word16 (*cb2)[M], LspHalfBook& scratch) {
    return shared_or_filled(cb2, lspcb2, scratch, fill_half_book);
}

// The last row's operators alone: its first sub writes the flag, and the
// comparison of two non-negative distances cannot saturate.
Word32 lsp_select_half_flag(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M], int lo,
                            int hi) {
    Operators e(0);
    Word16 buf[M];
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) buf[j] = e.sub(rbuf[j], row[j]);
    lsp_select_half_distance(e, buf, wegt, cb2[NC1 - 1], lo, hi);
    return e.overflow_flag;
}

Word16 lsp_pre_select_scalar(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    auto half = [](uint32_t c) { return static_cast<int32_t>(c & 0xffff) - static_cast<int32_t>((c & 0x8000) << 1); };
    auto square = [](int32_t t) {
        t = t > MAX_16 ? MAX_16 : t < MIN_16 ? MIN_16 : t;
        return static_cast<uint32_t>(t * t);
    };
    // Column by column over all rows: capped sums of squares.
    uint32_t s[NC0] = {};
    for (int p = 0; p < M / 2; p++) {
        const int32_t r0 = rbuf[2 * p], r1 = rbuf[2 * p + 1];
        for (int i = 0; i < NC0; i++) {
            const uint32_t c = book.pair[p][i];
            const uint32_t sum = s[i] + square(r0 - half(c)) + square(r1 - half(c >> 16));
            s[i] = sum < kLspDistanceCap ? sum : kLspDistanceCap;
        }
    }
    Word16 cand = 0;
    for (int i = 1; i < NC0; i++)
        if (s[i] < s[cand]) cand = static_cast<Word16>(i);
    overflow = lsp_pre_select_flag(rbuf, cb1, s[NC0 - 1]);
    return cand;
}

const LspPairBook& lsp_pair_book(const Word16 (*cb1)[M], LspPairBook& scratch) {
    return shared_or_filled(cb1, lspcb1, scratch, fill_pair_book);
}

Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M]) {
    Operators op(0);
    lsp_pre_select_distance(op, rbuf, cb1[NC0 - 1]);
    return op.overflow_flag;
}

// ---- The quantizer's weights ----


void lsp_weights_scalar(const Word16* flsp, Word16* wegt, Word32& overflow) {
    // extract_h(L_shl(p, shift)) of a product p >= 0 below 2^31: p << shift
    // saturates to MAX_32 (high half 32767) from 2^31 on.
    auto high_shifted = [](int64_t p, int shift) {
        const int64_t s = p << shift;
        return static_cast<Word16>(s > MAX_32 ? MAX_16 : s >> 16);
    };
    Word16 buf[M];
    buf[0] = detail::clamp16(flsp[1] - (PI04 + 8192));
    for (int i = 1; i < M - 1; i++) buf[i] = detail::clamp16(detail::clamp16(flsp[i + 1] - flsp[i - 1]) - 8192);
    buf[M - 1] = detail::clamp16((PI92 - 8192) - flsp[M - 2]);

    int32_t largest = 0;
    for (int i = 0; i < M; i++) {
        int32_t w = 2048;
        if (buf[i] <= 0) {
            // L_mult(b, b) saturates only for b = -32768, to MAX_32; 2 b^2 << 2
            // then saturates as well, so the plain square gives the same.
            const Word16 square = high_shifted(2 * int64_t{buf[i]} * buf[i], 2);
            const int32_t t = high_shifted(2 * int64_t{square} * CONST10, 2);  // square >= 0
            w = t + 2048 > MAX_16 ? MAX_16 : t + 2048;
        }
        if (i == 4 || i == 5) w = high_shifted(2 * int64_t{w} * CONST12, 1);  // w >= 2048
        wegt[i] = static_cast<Word16>(w);
        largest = w > largest ? w : largest;
    }
    // norm_s of the largest (at least 2048); no weight saturates the shift.
    int sft = 0;
    while ((largest << sft) < 16384) sft++;
    for (int i = 0; i < M; i++) wegt[i] = static_cast<Word16>(wegt[i] << sft);
    overflow = 0;
}

void lsp_tdist_scalar(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                      const Word16* fgm_sum, Word32& overflow) {
    Word32 flag = overflow;
    int64_t total = 0;
    for (int j = 0; j < M; j++) {
        // sub and then mult write the flag, so mult's write is the one left;
        // the operators after them only set it.
        const Word16 t = detail::clamp16(buf[j] - rbuf[j]);
        const int64_t m = detail::asr64(int64_t{t} * fgm_sum[j], 15);
        const Word16 tmp = detail::clamp16(m);  // only -32768 * -32768 saturates
        flag = m != tmp ? 1 : 0;
        const Word32 shifted = detail::saturate32(int64_t{detail::doubled_product(wegt[j], tmp, flag)} * 16, flag);  // L_shl(, 4)
        const Word16 tmp2 = static_cast<Word16>(detail::asr(shifted, 16));
        total = detail::saturate32(total + detail::doubled_product(tmp2, tmp, flag), flag);
    }
    *L_tdist = static_cast<Word32>(total);
    overflow = flag;
}

// ---- The family's versions per level ----

void init_lsp(LspKernels& t, KernelLevel level) {
    BRENVO_DSP_LSP_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.int_qlpc, int_qlpc_avx2);
    BRENVO_DSP_USE(level, avx2, t.lsp_decode, lsp_decode_avx2);
    BRENVO_DSP_USE(level, avx2, t.lsp_pre_select, lsp_pre_select_avx2);
    BRENVO_DSP_USE(level, avx2, t.lsp_select_half, lsp_select_half_avx2);
    BRENVO_DSP_USE(level, neon, t.lsp_pre_select, lsp_pre_select_neon);
}

#if defined(BRENVO_DSP_CHECK)
void check_lsp(LspKernels& t, const LspKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_lsf, [](Regions& r, const Word16* lsp, Word16* lsf, int m, Word32&) {
        r.in(lsp, m);
        r.out(lsf, m);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_az, [](Regions& r, const Word16* lsp, Word16* a, Word32&) {
        r.in(lsp, M);
        r.out(a, MP1);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, int_qlpc,
                           [](Regions& r, const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32&) {
                               r.in(lsp_old, M);
                               r.in(lsp_new, M);
                               r.out(Az, 2 * MP1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_prev_extract,
                           [](Regions& r, const Word16* lsp, Word16* lsp_ele, const Word16(*predictor)[M],
                              const Word16(*freq_prev)[M], const Word16* inverse_sum, Word32&) {
                               r.in(lsp, M);
                               r.out(lsp_ele, M);
                               r.in(predictor, MA_NP);
                               r.in(freq_prev, MA_NP);
                               r.in(inverse_sum, M);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_prev_compose,
                           [](Regions& r, const Word16* lsp_ele, Word16* lsp, const Word16(*predictor)[M],
                              const Word16(*freq_prev)[M], const Word16* sum, Word32&) {
                               r.in(lsp_ele, M);
                               r.out(lsp, M);
                               r.in(predictor, MA_NP);
                               r.in(freq_prev, MA_NP);
                               r.in(sum, M);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_decode,
                           [](Regions& r, Word16, Word16, Word16, int, Word16(*freq_prev)[M], Word16* lsf, Word16* lsp,
                              Word32&) {
                               r.out(freq_prev, MA_NP);
                               r.out(lsf, M);
                               r.out(lsp, M);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_pre_select, [](Regions& r, const Word16* rbuf, const Word16(*cb1)[M], Word32&) {
        r.in(rbuf, M);
        r.in(cb1, NC0);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_select_half,
                           [](Regions& r, const Word16* rbuf, const Word16* row, const Word16* wegt,
                              const Word16(*cb2)[M], int, int, Word32&) {
                               r.in(rbuf, M);
                               r.in(row, M);
                               r.in(wegt, M);
                               r.in(cb2, NC1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_weights, [](Regions& r, const Word16* flsp, Word16* wegt, Word32&) {
        r.in(flsp, M);
        r.out(wegt, M);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_tdist,
                           [](Regions& r, const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                              const Word16* fgm_sum, Word32&) {
                               r.in(wegt, M);
                               r.in(buf, M);
                               r.out(L_tdist, 1);
                               r.in(rbuf, M);
                               r.in(fgm_sum, M);
                           });
}
#endif

}  // namespace brenvo
