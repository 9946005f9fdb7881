// Weight_Az for the codec's own factors: their powers from a table, the
// products with the coefficients all at once (vpmulhrsw is the rounding of 2 a fac).
#include <immintrin.h>

#include <cstring>

#include "gamma_powers.h"
#include "operators.h"
#include "post_filter.h"

namespace brenvo {

// As weight_az_scalar: with gamma > -32768 nothing saturates and the flag
// stays. mulhrs gives ((a fac >> 14) + 1) >> 1 = (2 a fac + 32768) >> 16,
// which no lane can overflow as |fac| < 32768.
void weight_az_avx2(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    const Word16* powers = known_gamma_powers(gamma);  // the codec's factors, none of them -32768
    if (powers == nullptr || m != M) {
        weight_az_scalar(a, gamma, m, ap, overflow);
        return;
    }
    alignas(32) Word16 coefficients[16] = {};
    std::memcpy(coefficients, a, sizeof(Word16) * (M + 1));
    const __m256i products =
        _mm256_mulhrs_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(coefficients)),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(powers)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(coefficients), products);
    ap[0] = a[0];
    std::memcpy(ap + 1, coefficients + 1, sizeof(Word16) * M);
}

}  // namespace brenvo
