// Open-loop pitch correlations, 16 products per vpmaddwd.
#include <immintrin.h>

#include "pitch_ol.h"

namespace brenvo {

namespace {

// Takes one delay per pass, so it reads just y[-(count - 1) .. n - 1], with no samples past the
// end of the window.
void correlations_avx2(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    for (int k = 0; k < count; k++) {
        const Word16* yk = y - k;
        __m256i acc = _mm256_setzero_si256();
        int i = 0;
        // With n = 40 this loop runs twice, for 32 products, and the 8-wide loop below takes the
        // last 8; a remainder under 8 would be dropped.
        for (; i + 16 <= n; i += 16)
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yk + i))));
        // Folded to four lanes here so that the 8-wide step can go on adding to the same sum.
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        for (; i + 8 <= n; i += 8)
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(yk + i))));
        // Adds the upper two lanes to the lower two, then lane 1 to lane 0, which ends up with the
        // total.
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        out[k] = _mm_cvtsi128_si32(sum);
    }
}

}  // namespace

Word16 pitch_ol_avx2(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    return pitch_ol_with(correlations_avx2, signal, pit_max, L_frame, overflow);
}

}  // namespace brenvo
