// Weight_Az by two of the codec's factors on 8 lanes: the coefficients
// loaded once, each weighting two products (vpmulhrsw, as weight_az_avx2).
#include <immintrin.h>

#include "decoder_loop.h"
#include "filters.h"

namespace brenvo {

// As weight_az_avx2, for both factors: a known factor is above -32768, so
// nothing saturates and the flag stays. a[0..10] is read as a[0..7] and
// a[7..10] (never past a[M]); the second store writes ap[7] again, with the
// same value.
void weight_az_pair_avx2(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow) {
    const Word16* powers1 = known_gamma_powers(gamma1);
    const Word16* powers2 = known_gamma_powers(gamma2);
    if (powers1 == nullptr || powers2 == nullptr) {
        weight_az_pair_scalar(a, gamma1, gamma2, ap1, ap2, overflow);
        return;
    }
    static_assert(M == 10, "a[0..10] is read as two overlapping vectors");
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 7));
    const auto weigh = [low, high](const Word16* powers, Word16* ap) {
        const __m128i products = _mm_mulhrs_epi16(low, _mm_load_si128(reinterpret_cast<const __m128i*>(powers)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ap), _mm_blend_epi16(products, low, 0x01));  // ap[0] = a[0]
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ap + 7),
                         _mm_mulhrs_epi16(high, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(powers + 7))));
    };
    weigh(powers1, ap1);
    weigh(powers2, ap2);
}

}  // namespace brenvo
