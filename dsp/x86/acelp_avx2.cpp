// The algebraic codebook family at AVX2.

#include <immintrin.h>

#include <array>

#include "acelp.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- Cor_h ----
// Correlation matrix of the impulse response: every chain's prefix sums in
// 8 lags at once, then the stored elements gathered from them.

namespace {

using namespace acelp;

// Prefix sums S[n][d] = sum_{m=0}^{n} 2 h[m] h[m+d], row n, column d.
constexpr int S_ROW = L_SUBFR;

// Offset in S of each rr element, 16 at a time in the order that packs
// restores: elements 0-3 and 8-11 of a group in the first 8, 4-7 and 12-15
// in the second. The last 8 (RR_SIZE is 38 * 16 + 8) in plain order.
constexpr int GROUPS = RR_SIZE / 16;
constexpr std::array<int32_t, RR_SIZE> gather_offsets() {
    std::array<int32_t, RR_SIZE> t{};
    for (int k = 0; k < RR_SIZE; k++) {
        int slot = k;
        if (k < GROUPS * 16) {
            const int g = k / 16, j = k % 16;
            slot = 16 * g + (j < 4 ? j : j < 8 ? j + 4 : j < 12 ? j - 4 : j);
        }
        const RrTerm term = rr_term(k);
        t[slot] = term.last * S_ROW + term.lag;
    }
    return t;
}
alignas(32) constexpr std::array<int32_t, RR_SIZE> kGather = gather_offsets();

}  // namespace

void cor_h_avx2(const Word16* H, Word16* rr, Word32& overflow) {
    __m256i v0 = load40_avx2(H, 0), v1 = load40_avx2(H, 16), v2 = load40_avx2(H, 32);

    // Scaling as cor_h_scale: bound and flag reasoning there.
    const int64_t energy = 2 * (squares_avx2(v0) + squares_avx2(v1) + squares_avx2(v2));
    const Word32 cor = energy > MAX_32 ? MAX_32 : static_cast<Word32>(energy);
    if ((cor >> 16) > 32000) {
        v0 = _mm256_srai_epi16(v0, 1);
        v1 = _mm256_srai_epi16(v1, 1);
        v2 = _mm256_srai_epi16(v2, 1);
        if (2 * (squares_avx2(v0) + squares_avx2(v1) + squares_avx2(v2)) > MAX_32) {
            cor_h_reference(H, rr, overflow);
            return;
        }
    } else {
        const __m128i k = _mm_cvtsi32_si128(cor == 0 ? 0 : (detail::count_leading_zeros(static_cast<UWord32>(cor)) - 1) >> 1);
        v0 = _mm256_sll_epi16(v0, k);
        v1 = _mm256_sll_epi16(v1, k);
        v2 = _mm256_sll_epi16(v2, k);
    }

    // h and 2h as 32-bit values, zero after the subframe (lags reach 7 past it).
    alignas(32) int32_t h[L_SUBFR + 8];
    alignas(32) int32_t h2[L_SUBFR + 8];
    const __m256i parts[5] = {
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v0)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v0, 1)),
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v1)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v1, 1)),
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v2))};
    for (int i = 0; i < 5; i++) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(h + 8 * i), parts[i]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h2 + 8 * i), _mm256_slli_epi32(parts[i], 1));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(h + L_SUBFR), _mm256_setzero_si256());
    _mm256_store_si256(reinterpret_cast<__m256i*>(h2 + L_SUBFR), _mm256_setzero_si256());

    // Prefix sums of 8 lags at a time; no partial sum leaves 32 bits.
    alignas(32) int32_t S[L_SUBFR * S_ROW];
    for (int d0 = 0; d0 < L_SUBFR; d0 += 8) {
        __m256i acc = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int m = 0; m < L_SUBFR - d0; m++) {
            const __m256i p = _mm256_mullo_epi32(_mm256_set1_epi32(h[m]),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h2 + m + d0)));
            acc = _mm256_add_epi32(acc, p);
            _mm256_store_si256(reinterpret_cast<__m256i*>(S + S_ROW * m + d0), acc);
        }
    }

    // Upper halves of the stored prefix sums.
    auto upper8 = [&](int at) {
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kGather.data() + at));
        return _mm256_srai_epi32(_mm256_i32gather_epi32(S, index, 4), 16);
    };
#pragma GCC unroll 2
    for (int g = 0; g < GROUPS; g++)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rr + 16 * g),
                            _mm256_packs_epi32(upper8(16 * g), upper8(16 * g + 8)));
    const __m256i last = upper8(16 * GROUPS);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rr + 16 * GROUPS),
                     _mm_packs_epi32(_mm256_castsi256_si128(last), _mm256_extracti128_si256(last, 1)));
    overflow = 0;
}

// ---- Cor_h_X ----
// Backward-filtered target: 8 outputs per vector, two taps per multiply-add.

void cor_h_x_avx2(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    const __m256i x0 = load40_avx2(X, 0), x1 = load40_avx2(X, 16), x2 = load40_avx2(X, 32);
    const __m256i h0 = load40_avx2(h, 0), h1 = load40_avx2(h, 16), h2 = load40_avx2(h, 32);
    const int64_t ex = squares_avx2(x0) + squares_avx2(x1) + squares_avx2(x2);
    if (!detail::products_bound(ex, squares_avx2(h0) + squares_avx2(h1) + squares_avx2(h2))) {
        cor_h_x_reference(h, X, D, overflow);
        return;
    }

    // pairs[n] = (X[n], X[n+1]) for n = 0..47, X zero from 40 on.
    alignas(32) Word16 x[L_SUBFR + 24] = {};
    _mm256_store_si256(reinterpret_cast<__m256i*>(x), x0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 16), x1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 32), x2);
    alignas(32) int32_t pairs[48];
    pairs_avx2(x, pairs, 48);

    // Outputs i0..i0+7: sum over k of h[k] X[k+i] (X zero past the
    // subframe), then doubled: the L_mac values, each of magnitude below 2^31.
    __m256i y[5] = {correlate_avx2<40>(pairs, h), correlate_avx2<32>(pairs + 8, h), correlate_avx2<24>(pairs + 16, h),
                    correlate_avx2<16>(pairs + 24, h), correlate_avx2<8>(pairs + 32, h)};
    __m256i max = _mm256_setzero_si256();
    for (__m256i& v : y) {
        v = _mm256_slli_epi32(v, 1);
        max = _mm256_max_epu32(max, _mm256_abs_epi32(v));
    }
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(max), _mm256_extracti128_si256(max, 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4e));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0xb1));
    const __m128i shift = _mm_cvtsi32_si128(cor_h_x_shift(static_cast<uint32_t>(_mm_cvtsi128_si32(m))));

    // Shifted values are below 2^13: packing cannot saturate.
    for (int i = 0; i < 5; i++) y[i] = _mm256_sra_epi32(y[i], shift);
    auto packed = [&](int i) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(y[i], y[i + 1]), 0xd8); };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D), packed(0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + 16), packed(2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + 32),
                     _mm_packs_epi32(_mm256_castsi256_si128(y[4]), _mm256_extracti128_si256(y[4], 1)));
    overflow = 0;
}

// ---- D4i40_17_fast ----
// Algebraic codebook search: the sign folding two rows at a time, the 8
// positions of the inner pulse's track as the 8 lanes of each search step,
// the filtered codevector 16 samples at a time.

namespace {

using namespace codebook;

// The shuffle controls of spread_pair for r = 0, 2, 4, 6.
struct SpreadControls {
    alignas(32) int8_t control[NB_POS / 2][32];
};
constexpr SpreadControls spread_controls() {
    SpreadControls s{};
    for (int q = 0; q < NB_POS / 2; q++)
        for (int i = 0; i < 32; i++) s.control[q][i] = static_cast<int8_t>(4 * q + (i < 16 ? 0 : 2) + (i & 1));
    return s;
}
constexpr SpreadControls kSpread = spread_controls();

// Lane r of x (0..7, even) into lanes 0..7 and lane r+1 into lanes 8..15
// (16-bit); x holds the same 8 lanes in both halves.
__m256i spread_pair(__m256i x, int r) {
    return _mm256_shuffle_epi8(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.control[r / 2])));
}

// mult(x, v) lane by lane: (x v) >> 15, saturating only for -32768 * -32768,
// whose unsaturated result is the only one that reads 0x8000.
__m256i mult16(__m256i x, __m256i v) {
    const __m256i r = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(x, v), 1),
                                      _mm256_srli_epi16(_mm256_mullo_epi16(x, v), 15));
    return _mm256_xor_si256(r, _mm256_cmpeq_epi16(r, _mm256_set1_epi16(MIN_16)));
}

// 8 values of a view with one index fixed, at(c, fixed) for c = 0..7, as
// 32-bit lanes. A view along a column (stride 8) is gathered as 32-bit
// words ending at each element, so no read passes the element itself.
__m256i lanes(BlockView v, int fixed) {
    const Word16* p = v.p + v.col * fixed;
    if (v.row == 1) return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i bytes = _mm256_setr_epi32(0, 16, 32, 48, 64, 80, 96, 112);
    return _mm256_srai_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(p - 1), bytes, 1), 16);
}

__m256i load8(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
void store8(int32_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
// b where mask (all ones or zero per 32-bit lane) is set, else a; the
// float blend tests the lane's sign bit only.
__m256i select(__m256i a, __m256i b, __m256i mask) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _mm256_castsi256_ps(mask)));
}
__m256i diagonal(const Word16* d) { return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d))); }

// v[t + 5 c] for c = 0..7 (v: 40 values) as 32-bit lanes, gathered as the
// 32-bit words that start at each value (tracks 0..3) or end at it (track
// 4, whose last value ends v), so no read leaves v.
__m256i track_lanes(const Word16* v, int t) {
    const __m256i bytes = _mm256_setr_epi32(0, 10, 20, 30, 40, 50, 60, 70);
    if (t < 4) {
        const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(v + t), bytes, 1);
        return _mm256_srai_epi32(_mm256_slli_epi32(w, 16), 16);
    }
    return _mm256_srai_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(v + t - 1), bytes, 1), 16);
}

// Lane of the first largest value of v (values 0..32767 or -1).
int first_max(__m256i v) {
    __m256i m = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 0x01));
    m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, 0x4e));
    m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, 0xb1));
    return __builtin_ctz(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, m)))));
}

struct Avx2Steps {
    static void tracks(const Word16* v, int32_t (*out)[NB_POS]) {
#pragma GCC unroll 5
        for (int t = 0; t < 5; t++) store8(out[t], track_lanes(v, t));
    }

    static void magnitudes(Word16* dn, Word16* negative) {
        const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 3
        for (int at = 0; at < L_SUBFR; at += 16) {
            const __m256i v = load40_avx2(dn, at);
            const __m256i n = _mm256_cmpgt_epi16(zero, v);
            const __m256i m = _mm256_max_epi16(v, _mm256_subs_epi16(zero, v));  // negate(): -32768 gives 32767
            if (at < 32) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(negative + at), n);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dn + at), m);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(negative + at), _mm256_castsi256_si128(n));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dn + at), _mm256_castsi256_si128(m));
            }
        }
    }

    // v = 32767 where the two positions' signs agree, -32768 where they differ.
    static void fold(Word16* rr, const Word16* negative) {
        alignas(16) Word16 track[5][NB_POS];
#pragma GCC unroll 5
        for (int t = 0; t < 5; t++) {
            const __m256i v = track_lanes(negative, t);
            _mm_store_si128(reinterpret_cast<__m128i*>(track[t]),
                            _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
        }
        auto both_halves = [&](int t) {
            return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(track[t])));
        };
#pragma GCC unroll 10
        for (const CrossBlock& blk : CROSS) {
            const __m256i rows = both_halves(blk.a);
            const __m256i columns = _mm256_xor_si256(both_halves(blk.b), _mm256_set1_epi16(MAX_16));
            Word16* p = rr + blk.start;
#pragma GCC unroll 4
            for (int r = 0; r < NB_POS; r += 2, p += 2 * NB_POS) {
                const __m256i v = _mm256_xor_si256(columns, spread_pair(rows, r));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                                    mult16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), v));
            }
        }
    }

    // Lane c keeps its first best row; the lanes are then compared pairwise.
    // The ratios order the candidates only when every alp_16 is positive
    // (then the cross-multiplied test is a comparison of sq / alp_16, and the
    // first candidate is always accepted); otherwise the steps in order.
    // Row 0 is taken without a test for that reason: a lane's first
    // candidate passes whenever the result is used. The rounding's half
    // joins the fixed terms first: the 32-bit lanes add modulo 2^32, so any
    // order gives the same total, which fits. Rows and tree levels unrolled.
    template <int Rows>
    static __attribute__((always_inline)) inline Winner best_of_rows(const Candidates& k) {
        const __m256i dn = _mm256_load_si256(reinterpret_cast<const __m256i*>(k.dn));
        const __m256i fixed = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(k.fixed)),
                                               _mm256_set1_epi32(32768));
        const __m128i shift = _mm_cvtsi32_si128(k.shift);
        const __m256i top = _mm256_set1_epi32(MAX_16);
        auto candidates = [&](int r, __m256i& sq2, __m256i& alp_16) {
            const __m256i ps2 = _mm256_min_epi32(_mm256_add_epi32(_mm256_set1_epi32(k.ps1[r]), dn), top);
            sq2 = _mm256_srli_epi32(_mm256_mullo_epi32(ps2, ps2), 15);
            const __m256i row = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k.row[r])));
            const __m256i alp2 = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(k.alp1[r]), fixed),
                                                  _mm256_sll_epi32(row, shift));
            alp_16 = _mm256_srai_epi32(alp2, 16);
        };
        __m256i best_sq, best_alp, best_row = _mm256_setzero_si256();
        candidates(0, best_sq, best_alp);
        __m256i smallest = best_alp;
#pragma GCC unroll 8
        for (int r = 1; r < Rows; r++) {
            __m256i sq2, alp_16;
            candidates(r, sq2, alp_16);
            smallest = _mm256_min_epi32(smallest, alp_16);
            const __m256i better = _mm256_cmpgt_epi32(_mm256_mullo_epi32(sq2, best_alp),
                                                      _mm256_mullo_epi32(best_sq, alp_16));
            best_sq = select(best_sq, sq2, better);
            best_alp = select(best_alp, alp_16, better);
            best_row = select(best_row, _mm256_set1_epi32(r), better);
        }
        const __m256i not_positive = _mm256_cmpgt_epi32(_mm256_set1_epi32(1), smallest);
        if (!_mm256_testz_si256(not_positive, not_positive)) return best_in_order(k);

        // Tree of the lanes: at each level the partner lanes (permuted in)
        // win on a larger ratio, or on an equal one earlier in the order
        // (row, then lane).
        __m256i order = _mm256_add_epi32(_mm256_slli_epi32(best_row, 3), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto level = [&](__m256i partner) {
            const __m256i o_sq = _mm256_permutevar8x32_epi32(best_sq, partner);
            const __m256i o_alp = _mm256_permutevar8x32_epi32(best_alp, partner);
            const __m256i o_order = _mm256_permutevar8x32_epi32(order, partner);
            const __m256i lhs = _mm256_mullo_epi32(best_alp, o_sq), rhs = _mm256_mullo_epi32(best_sq, o_alp);
            const __m256i other = _mm256_or_si256(
                _mm256_cmpgt_epi32(lhs, rhs), _mm256_and_si256(_mm256_cmpeq_epi32(lhs, rhs), _mm256_cmpgt_epi32(order, o_order)));
            best_sq = select(best_sq, o_sq, other);
            best_alp = select(best_alp, o_alp, other);
            order = select(order, o_order, other);
        };
        level(_mm256_setr_epi32(1, 0, 3, 2, 5, 4, 7, 6));
        level(_mm256_setr_epi32(2, 3, 0, 1, 6, 7, 4, 5));
        level(_mm256_setr_epi32(4, 5, 6, 7, 0, 1, 2, 3));
        const int first = _mm256_cvtsi256_si32(order);
        const int r = first >> 3, c = first & 7;
        const int32_t ps = k.ps1[r] + k.dn[c];  // the winner's ps2
        return Winner{true, r, c, _mm256_cvtsi256_si32(best_sq), _mm256_cvtsi256_si32(best_alp),
                      ps > MAX_16 ? MAX_16 : ps};
    }

    static __attribute__((always_inline)) inline Winner best(const Candidates& k) {
        return k.rows == 2 ? best_of_rows<2>(k) : best_of_rows<NB_POS>(k);
    }

    static void pair_candidates(Candidates& k, int* first, Word16 (*rows)[NB_POS], const Tracks& tr, int tp, int tq,
                                BlockView cross) {
        k.rows = 2;
        k.shift = 15;
        store8(k.fixed, _mm256_slli_epi32(diagonal(tr.diag[tq]), 14));
        store8(k.dn, load8(tr.dn[tq]));
        // The strongest position, then the strongest of the others.
        const __m256i dn = load8(tr.dn[tp]);
        first[0] = first_max(dn);
        first[1] = first_max(_mm256_or_si256(dn, _mm256_cmpeq_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                                    _mm256_set1_epi32(first[0]))));
        for (int pass = 0; pass < 2; pass++) {
            const int i0 = first[pass];
            k.ps1[pass] = tr.dn[tp][i0];
            k.alp1[pass] = tr.diag[tp][i0] * 16384;
            if (cross.col == 1) {
                k.row[pass] = cross.p + cross.row * i0;
            } else {
                const __m256i v = lanes(BlockView{cross.p, cross.col, cross.row}, i0);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[pass]),
                                 _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
                k.row[pass] = rows[pass];
            }
        }
    }

    static void rest_candidates(Candidates& k, const Tracks& tr, const RestStep& s, int32_t ps0, int32_t alp0) {
        k.rows = NB_POS;
        k.shift = 13;
        const __m256i b = _mm256_add_epi32(lanes(s.b_f0, s.f0 / STEP), lanes(s.b_f1, s.f1 / STEP));
        const __m256i t = _mm256_add_epi32(_mm256_slli_epi32(b, 14), _mm256_slli_epi32(diagonal(tr.diag[s.tb]), 13));
        store8(k.fixed, _mm256_slli_epi32(_mm256_srai_epi32(_mm256_add_epi32(t, _mm256_set1_epi32(32768)), 16), 15));
        store8(k.dn, load8(tr.dn[s.tb]));
        store8(k.ps1, _mm256_min_epi32(_mm256_add_epi32(_mm256_set1_epi32(ps0), load8(tr.dn[s.ta])),
                                       _mm256_set1_epi32(MAX_16)));
        const __m256i a = _mm256_add_epi32(lanes(s.a_f0, s.f0 / STEP), lanes(s.a_f1, s.f1 / STEP));
        store8(k.alp1, _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(alp0), _mm256_slli_epi32(a, 13)),
                                        _mm256_slli_epi32(diagonal(tr.diag[s.ta]), 12)));
        for (int r = 0; r < NB_POS; r++) k.row[r] = s.ab.p + s.ab.row * r;
    }

    static void filtered(const Word16* h, const int* ip, const bool* positive, Word16* y) {
        alignas(32) Word16 padded[2 * L_SUBFR + 8] = {};  // zeros, then h, then zeros
        for (int at = 0; at < L_SUBFR; at += 16) {
            const __m256i v = load40_avx2(h, at);
            if (at < 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(padded + L_SUBFR + at), v);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(padded + L_SUBFR + at), _mm256_castsi256_si128(v));
        }
        auto shifted = [&](int k, int at) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + L_SUBFR - ip[k] + at));
        };
#pragma GCC unroll 3
        for (int at = 0; at < L_SUBFR; at += 16) {
            __m256i v = positive[0] ? shifted(0, at) : _mm256_subs_epi16(_mm256_setzero_si256(), shifted(0, at));
            for (int k = 1; k < 4; k++)
                v = positive[k] ? _mm256_adds_epi16(v, shifted(k, at)) : _mm256_subs_epi16(v, shifted(k, at));
            if (at < 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + at), v);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(y + at), _mm256_castsi256_si128(v));
        }
    }
};

}  // namespace

Word16 d4i40_17_fast_avx2(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                          Word32& overflow) {
    return search<Avx2Steps>(dn, rr, h, cod, y, sign, overflow);
}

}  // namespace brenvo
