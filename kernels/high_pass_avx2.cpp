// Second-order high-pass section: the block's largest input and its FIR
// part sixteen samples per step (vpmaddwd on the pairs (x0, x1) and (x2, 0),
// the bias added), the recursion in the portable block loop.
#include <immintrin.h>

#include <cstdint>

#include "high_pass.h"
#include "shared_filters_avx2.h"

namespace brenvo {

void high_pass_avx2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow) {
    const __m256i taps01 = pair_avx2(b[0], b[1]), taps2 = pair_avx2(b[2], 0);
    const auto fir = [taps01, taps2](const Word16* in, int n, int32_t bias_value, int32_t* out) {
        const __m256i bias = _mm256_set1_epi32(bias_value);
        for (int k = 0; k < n; k += 16) {
            const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k + 2));
            const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k + 1));
            const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
            // Per 128-bit half: lo holds outputs 0-3 and 8-11, hi 4-7 and 12-15.
            const __m256i lo =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x0, x1), taps01),
                                 _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x2, x2), taps2), bias));
            const __m256i hi =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x0, x1), taps01),
                                 _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x2, x2), taps2), bias));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute2x128_si256(lo, hi, 0x20));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + k + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
        }
    };
    high_pass_blocks<16>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude_avx2, fir);
}

}  // namespace brenvo
