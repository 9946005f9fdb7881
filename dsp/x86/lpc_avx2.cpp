// The LP analysis family at AVX2.

#include <immintrin.h>

#include "lpc.h"

namespace brenvo {

// ---- Autocorr ----
// Windowed autocorrelation, every lag in one pass of 16 products per step.

namespace {

constexpr int kBlocks = L_WINDOW / 16;

// The eight lane sums of v0..v7 in lanes 0..7.
__m256i lane_sums(const __m256i* v) {
    const __m256i s01 = _mm256_hadd_epi32(v[0], v[1]);
    const __m256i s23 = _mm256_hadd_epi32(v[2], v[3]);
    const __m256i s45 = _mm256_hadd_epi32(v[4], v[5]);
    const __m256i s67 = _mm256_hadd_epi32(v[6], v[7]);
    const __m256i s0123 = _mm256_hadd_epi32(s01, s23);
    const __m256i s4567 = _mm256_hadd_epi32(s45, s67);
    return _mm256_add_epi32(_mm256_permute2x128_si256(s0123, s4567, 0x20),
                            _mm256_permute2x128_si256(s0123, s4567, 0x31));
}

// Sum of y[0..L_WINDOW-1]^2, or -1 when a lane of partial sums reaches 2^31:
// a lane grows by at most 2^31 a step, so it cannot wrap before its top bit
// is seen, and a lane at 2^31 alone breaks the energy bound.
int64_t energy_of(const Word16* y) {
    __m256i energy = _mm256_setzero_si256();
    __m256i seen = _mm256_setzero_si256();  // OR of every lane so far
    for (int b = 0; b < kBlocks; b++) {
        const __m256i yv = _mm256_load_si256(reinterpret_cast<const __m256i*>(y + 16 * b));
        energy = _mm256_add_epi32(energy, _mm256_madd_epi16(yv, yv));
        seen = _mm256_or_si256(seen, energy);
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(seen)) != 0) return -1;
    alignas(32) uint32_t e[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), energy);
    int64_t total = 0;
    for (uint32_t v : e) total += v;
    return total;
}

}  // namespace

void autocorr_avx2(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    // The windowed frame and 16 zeros, so every lag reads whole blocks.
    alignas(32) Word16 y[L_WINDOW + 16];
    const __m256i min16 = _mm256_set1_epi16(MIN_16);
    for (int b = 0; b < kBlocks; b++) {
        const __m256i xv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 16 * b));
        const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 16 * b));
        // mult_r is vpmulhrsw but for -32768 * -32768, which saturates to 32767.
        const __m256i both_min = _mm256_and_si256(_mm256_cmpeq_epi16(xv, min16), _mm256_cmpeq_epi16(wv, min16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(y + 16 * b),
                           _mm256_xor_si256(_mm256_mulhrs_epi16(xv, wv), both_min));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(y + L_WINDOW), _mm256_setzero_si256());
    // The energy chain saturates exactly when 1 + 2 energy passes MAX_32.
    int64_t energy = energy_of(y);
    while (energy < 0 || 1 + 2 * energy > MAX_32) {
        autocorr_note_retry();
        for (int b = 0; b < kBlocks; b++) {
            __m256i* p = reinterpret_cast<__m256i*>(y + 16 * b);
            _mm256_store_si256(p, _mm256_srai_epi16(_mm256_load_si256(p), 2));  // shr(y, 2)
        }
        energy = energy_of(y);
    }

    // Under the energy bound no partial sum of a lag leaves 32 bits (lpc.h).
    __m256i acc[2 * 8];
    for (__m256i& a : acc) a = _mm256_setzero_si256();
    for (int b = 0; b < kBlocks; b++) {
        const __m256i yv = _mm256_load_si256(reinterpret_cast<const __m256i*>(y + 16 * b));
#pragma GCC unroll 10
        for (int k = 1; k <= M; k++)
            acc[k - 1] = _mm256_add_epi32(
                acc[k - 1], _mm256_madd_epi16(yv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 16 * b + k))));
    }
    // Lane k - 1 holds lag k; lag[0] is not read.
    alignas(32) Word32 lag[1 + 2 * 8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lag + 1), lane_sums(acc));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lag + 9), lane_sums(acc + 8));
    autocorr_finish(energy, lag, r_h, r_l, overflow);
}

// ---- Levinson ----
// Levinson's recursion with its inner loops on eight 32-bit lanes.

namespace {

using levinson_plain::Coefficients;
using levinson_plain::Correlations;
using levinson_plain::kAhead;
using levinson_plain::ScalarSteps;
using levinson_plain::Split;

// Mpy_32 in the plain form on every lane (each term and partial sum fits in 32 bits).
__m256i products(__m256i h1, __m256i l1, __m256i h2, __m256i l2) {
    const __m256i hh = _mm256_mullo_epi32(h1, h2);
    const __m256i hl = _mm256_srai_epi32(_mm256_mullo_epi32(h1, l2), 15);
    const __m256i lh = _mm256_srai_epi32(_mm256_mullo_epi32(l1, h2), 15);
    return _mm256_slli_epi32(_mm256_add_epi32(_mm256_add_epi32(hh, hl), lh), 1);
}

// a[i-1], a[i-2], .., a[i-8] (0 past a[1]).
__m256i backwards(const Word32* halves, int i) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(halves + kAhead + i - 8)),
                                       _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

__m256i loaded(const Word32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

struct Avx2Steps {
    // Lanes j = 1..8 (0 for j >= i), the ninth term on its own.
    static Word32 sum(const Correlations& r, const Coefficients& a, int i) {
        const __m256i p = products(loaded(r.hi + 1), loaded(r.lo + 1), backwards(a.hi, i), backwards(a.lo, i));
        const Word32 ninth = i > 9 ? levinson_plain::product(r.hi[9], r.lo[9], a.hi[kAhead + 1], a.lo[kAhead + 1]) : 0;
        // Every |product| is below 2^31, so their magnitudes add in 64 bits.
        const __m256i m = _mm256_abs_epi32(p);
        __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(m)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(m, 1)));
        __m128i half = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
        const int64_t magnitudes = _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1) + (ninth < 0 ? -int64_t{ninth} : ninth);
        // No partial sum, in any order, can pass the sum of the magnitudes.
        if (magnitudes > MAX_32) return ScalarSteps::sum(r, a, i);
        __m128i s = _mm_add_epi32(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(s) + ninth;  // lanes add modulo 2^32; the total fits
    }

    // Lanes j = 1..8; those at j >= i write values no later step reads
    // (run() sets a[i] next, and a[j > i] are read only once set).
    static void update(Split k, const Coefficients& a, Coefficients& an, int i) {
        const __m256i p = products(_mm256_set1_epi32(k.hi), _mm256_set1_epi32(k.lo), backwards(a.hi, i),
                                   backwards(a.lo, i));
        const __m256i q = _mm256_add_epi32(_mm256_slli_epi32(loaded(a.hi + kAhead + 1), 16),
                                           _mm256_slli_epi32(loaded(a.lo + kAhead + 1), 1));
        const __m256i x = _mm256_add_epi32(p, q);
        // L_add saturates where both terms share a sign the sum lost; towards q's sign then.
        const __m256i wrapped = _mm256_and_si256(_mm256_xor_si256(x, p), _mm256_xor_si256(x, q));
        const __m256i bound = _mm256_xor_si256(_mm256_srai_epi32(q, 31), _mm256_set1_epi32(MAX_32));
        const __m256i t = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(bound), _mm256_castsi256_ps(wrapped)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(an.hi + kAhead + 1), _mm256_srai_epi32(t, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(an.lo + kAhead + 1),
                            _mm256_and_si256(_mm256_srai_epi32(t, 1), _mm256_set1_epi32(0x7fff)));
        if (i > 9)
            an.set(9, levinson_plain::split(detail::clamp32(
                          int64_t{levinson_plain::product(k, a.at(1))} +
                          levinson_plain::joined(a.hi[kAhead + 9], a.lo[kAhead + 9]))));
    }
};

}  // namespace

bool levinson_avx2(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    return levinson_plain::run<Avx2Steps>(Rh, Rl, A, rc, overflow);
}

// ---- The LSP root search ----
// Chebyshev series at up to 56 points (the 51 of the grid, the 3 of a
// bisection), 8 points per vector: the plain recursion of
// chebyshev_unchecked, for a polynomial bounded at every x, or with the step
// checks of chebyshev_scalar at every point for any other.

namespace {

// What a call's series share, made once: the multiplier of x in the first
// step, the f terms, 1.0 as b2 of the first step, the checks' rooms (minus
// one, for a compare) and the final shift as a shift right from the high
// half (see series).
struct SeriesTerms {
    __m256i two_x, one, f[6], room[6];
    __m128i shift_down;
};

inline SeriesTerms series_terms(const Word16* f, const ChebyshevScale& scale) {
    // A step fails its check when 16 |hi(b1)| + 8 |hi(b2)| (8 and 8 at the
    // last) reaches the room its f term leaves below 2^18 (lpc.h).
    using detail::magnitude;
    constexpr int32_t kLimit = kChebyshevLimit;
    SeriesTerms t;
    t.two_x = _mm256_set1_epi32(2 * scale.two_x);
    t.one = _mm256_set1_epi32(65536 * scale.one_hi);
    for (int i = 1; i < 5; i++) {
        t.f[i] = _mm256_set1_epi32(8192 * f[i]);
        t.room[i] = _mm256_set1_epi32(kLimit - magnitude(f[i]) - 24 - 1);
    }
    t.f[5] = _mm256_set1_epi32(4096 * f[5]);
    t.room[5] = _mm256_set1_epi32(kLimit - (magnitude(f[5]) + 1) / 2 - 16 - 1);
    t.shift_down = _mm_cvtsi32_si128(16 - scale.final_shift);
    return t;
}

// The series at the eight points of x (32-bit lanes) as 32-bit lanes holding
// the Q30 sums before the final shift; a failed check sets its lane of failed.
// The running terms stay even (every term the reference adds is a doubled
// product), so L_Extract's split drops nothing and b is used whole: Mpy_32_16
// of the split b and x is then 2 floor(x b / 2^16), one 64-bit product.
template <bool checked>
__attribute__((always_inline)) inline __m256i series(const SeriesTerms& t, __m256i x, __m256i& failed) {
    const __m256i x_odd = _mm256_srli_epi64(x, 32);
    // floor(x b / 2^16), |x b| < 2^47: the even lanes' products shifted
    // down, the odd lanes' shifted up into place.
    auto times_x = [&](__m256i b) {
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(b, x), 16);
        const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(b, 32), x_odd), 16);
        return _mm256_blend_epi32(even, odd, 0xaa);
    };
    auto high = [](__m256i b) { return _mm256_abs_epi32(_mm256_srai_epi32(b, 16)); };
    __m256i b2 = t.one;
    __m256i b1 = _mm256_add_epi32(_mm256_mullo_epi32(x, t.two_x), t.f[1]);
    __m256i h2 = high(b2), h1 = high(b1);  // used by the checks only
#pragma GCC unroll 3
    for (int i = 2; i < 5; i++) {
        if (checked) {
            const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(h1, 4), _mm256_slli_epi32(h2, 3));
            failed = _mm256_or_si256(failed, _mm256_cmpgt_epi32(sum, t.room[i]));
        }
        const __m256i b0 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(times_x(b1), 2), b2), t.f[i]);
        b2 = b1;
        b1 = b0;
        if (checked) {
            h2 = h1;
            h1 = high(b1);
        }
    }
    if (checked) {
        const __m256i sum = _mm256_slli_epi32(_mm256_add_epi32(h1, h2), 3);
        failed = _mm256_or_si256(failed, _mm256_cmpgt_epi32(sum, t.room[5]));
    }
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(times_x(b1), 1), b2), t.f[5]);
}

// extract_h(L_shl(s, final_shift)) of the eight sums as eight 16-bit words:
// s >> (16 - final_shift) saturated to 16 bits is the same value, the
// saturating shift's limits included, and the pack saturates.
inline __m128i to_q15(const SeriesTerms& t, __m256i s) {
    const __m256i v = _mm256_sra_epi32(s, t.shift_down);
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

template <bool checked>
bool points_avx2(const Word16* f, const ChebyshevScale& scale, const Word16* points, int count, Word16* values) {
    const SeriesTerms t = series_terms(f, scale);
    __m256i failed = _mm256_setzero_si256();
    if (count <= 3) {
        // A bisection's points, read one by one (the other lanes at x = 0),
        // and only their values written.
        const __m256i x = _mm256_setr_epi32(points[0], count > 1 ? points[1] : 0, count > 2 ? points[2] : 0, 0, 0, 0, 0, 0);
        const __m128i y = to_q15(t, series<checked>(t, x, failed));
        values[0] = static_cast<Word16>(_mm_extract_epi16(y, 0));
        if (count > 1) values[1] = static_cast<Word16>(_mm_extract_epi16(y, 1));
        if (count > 2) values[2] = static_cast<Word16>(_mm_extract_epi16(y, 2));
        count = 0;
    }
    // Whole vectors of values.
    for (int j = 0; j < count; j += 8) {
        const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points + j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + j), to_q15(t, series<checked>(t, x, failed)));
    }
    return _mm256_movemask_epi8(failed) == 0;
}

bool points_avx2(const Word16* f, const ChebyshevScale& scale, bool checked, const Word16* points, int count,
                 Word16* values) {
    return checked ? points_avx2<true>(f, scale, points, count, values)
                   : points_avx2<false>(f, scale, points, count, values);
}

}  // namespace

void lsp_roots_avx2(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                    const Word16* old_lsp, Word32& overflow) {
    lsp_roots_with(points_avx2, f1, f2, scale, lsp, old_lsp, overflow);
}

}  // namespace brenvo
