// Levinson's recursion with its inner loops on eight 32-bit lanes.
#include <immintrin.h>

#include "levinson_plain.h"

namespace brenvo {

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
            an.set(9, levinson_plain::split(levinson_plain::clamp32(
                          int64_t{levinson_plain::product(k, a.at(1))} +
                          levinson_plain::joined(a.hi[kAhead + 9], a.lo[kAhead + 9]))));
    }
};

}  // namespace

bool levinson_avx2(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    return levinson_plain::run<Avx2Steps>(Rh, Rl, A, rc, overflow);
}

}  // namespace brenvo
