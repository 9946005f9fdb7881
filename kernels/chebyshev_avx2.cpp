// Chebyshev series at up to 56 points (the 51 of the grid, the 3 of a
// bisection), 8 points per vector: the plain recursion of
// chebyshev_unchecked, for a polynomial bounded at every x, or with the step
// checks of chebyshev_scalar at every point for any other.
#include <immintrin.h>

#include "chebyshev.h"

namespace brenvo {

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
    // last) reaches the room its f term leaves below 2^18 (chebyshev.cpp).
    auto magnitude = [](int v) { return v < 0 ? -v : v; };
    constexpr int32_t kLimit = 1 << 18;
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
