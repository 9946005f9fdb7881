// Second-order high-pass section: the block's largest input and its FIR
// part eight samples per step (pmaddwd on the pairs (x0, x1) and (x2, 0)),
// the recursion in the portable block loop.
#include <emmintrin.h>

#include "high_pass.h"
#include "shared_filters_sse2.h"

namespace brenvo {

void high_pass_sse2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow) {
    const __m128i taps01 = pair_sse2(b[0], b[1]), taps2 = pair_sse2(b[2], 0);
    const auto fir = [taps01, taps2](const Word16* in, int n, int32_t bias_value, int32_t* out) {
        const __m128i bias = _mm_set1_epi32(bias_value);
        for (int k = 0; k < n; k += 8) {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 2));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 1));
            const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
            const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x0, x1), taps01),
                                             _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x2, x2), taps2), bias));
            const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x0, x1), taps01),
                                             _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x2, x2), taps2), bias));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + k), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + k + 4), hi);
        }
    };
    high_pass_blocks<8>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude_sse2, fir);
}

}  // namespace brenvo
