// Chebyshev series at up to 56 points (the 51 of the grid, the 3 of a
// bisection), 8 points per vector: the plain recursion of
// chebyshev_unchecked, for a polynomial bounded at every x, or with the step
// checks of chebyshev_scalar at every point for any other.
#include <immintrin.h>

#include "chebyshev.h"

namespace brenvo {

namespace {

// The series at the eight points of x (32-bit lanes) as 32-bit lanes holding
// the Q15 values; a failed check sets its lane of failed.
template <bool checked>
__attribute__((always_inline)) inline __m256i series(const Word16* f, const ChebyshevScale& scale, __m256i x, __m256i& failed) {
    // A step fails its check when 16 |hi(b1)| + 8 |hi(b2)| (8 and 8 at the
    // last) reaches the room its f term leaves below 2^18 (chebyshev.cpp).
    auto check = [&](__m256i b1, __m256i b2, int shift1, int32_t room) {
        const __m256i h1 = _mm256_abs_epi32(_mm256_srai_epi32(b1, 16));
        const __m256i h2 = _mm256_abs_epi32(_mm256_srai_epi32(b2, 16));
        const __m256i sum = _mm256_add_epi32(_mm256_sll_epi32(h1, _mm_cvtsi32_si128(shift1)), _mm256_slli_epi32(h2, 3));
        failed = _mm256_or_si256(failed, _mm256_cmpgt_epi32(sum, _mm256_set1_epi32(room - 1)));
    };
    auto magnitude = [](int v) { return v < 0 ? -v : v; };
    constexpr int32_t kLimit = 1 << 18;
    const __m256i even = _mm256_set1_epi32(~1);  // split form drops the lowest bit
    // x*b in Q15 as Mpy_32_16 forms it: 2 hi x + 2 floor(lo x / 2^15).
    auto times_x = [&](__m256i b) {
        const __m256i lo = _mm256_and_si256(_mm256_srai_epi32(b, 1), _mm256_set1_epi32(0x7fff));
        return _mm256_add_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(b, 16), x), 1),
                                _mm256_slli_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(lo, x), 15), 1));
    };
    __m256i b2 = _mm256_set1_epi32(65536 * scale.one_hi);
    __m256i b1 = _mm256_and_si256(
        _mm256_add_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(2 * scale.two_x)), _mm256_set1_epi32(8192 * f[1])),
        even);
    for (int i = 2; i < 5; i++) {
        if (checked) check(b1, b2, 4, kLimit - magnitude(f[i]) - 24);
        const __m256i b0 = _mm256_and_si256(
            _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(times_x(b1), 1), b2), _mm256_set1_epi32(8192 * f[i])),
            even);
        b2 = b1;
        b1 = b0;
    }
    if (checked) check(b1, b2, 3, kLimit - (magnitude(f[5]) + 1) / 2 - 16);
    const __m256i t = _mm256_add_epi32(_mm256_sub_epi32(times_x(b1), b2), _mm256_set1_epi32(4096 * f[5]));
    // The shift to Q30, saturating.
    __m256i r = _mm256_sll_epi32(t, _mm_cvtsi32_si128(scale.final_shift));
    r = _mm256_blendv_epi8(r, _mm256_set1_epi32(MAX_32), _mm256_cmpgt_epi32(t, _mm256_set1_epi32(MAX_32 >> scale.final_shift)));
    r = _mm256_blendv_epi8(r, _mm256_set1_epi32(MIN_32), _mm256_cmpgt_epi32(_mm256_set1_epi32(MIN_32 >> scale.final_shift), t));
    return _mm256_srai_epi32(r, 16);
}

template <bool checked>
bool points_avx2(const Word16* f, const ChebyshevScale& scale, const Word16* points, int count, Word16* values) {
    __m256i failed = _mm256_setzero_si256();
    if (count <= 3) {
        // A bisection's points, read one by one (the other lanes at x = 0),
        // and only their values written.
        const __m256i x = _mm256_setr_epi32(points[0], count > 1 ? points[1] : 0, count > 2 ? points[2] : 0, 0, 0, 0, 0, 0);
        const __m128i y = _mm256_castsi256_si128(series<checked>(f, scale, x, failed));
        values[0] = static_cast<Word16>(_mm_cvtsi128_si32(y));
        if (count > 1) values[1] = static_cast<Word16>(_mm_extract_epi32(y, 1));
        if (count > 2) values[2] = static_cast<Word16>(_mm_extract_epi32(y, 2));
        count = 0;
    }
    for (int j = 0; j < count; j += 8) {
        const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points + j)));
        alignas(32) int32_t result[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(result), series<checked>(f, scale, x, failed));
        for (int k = 0; k < 8 && j + k < count; k++) values[j + k] = static_cast<Word16>(result[k]);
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
