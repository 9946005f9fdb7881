// The tilt's two correlations on 16 lanes.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "post_filter.h"

namespace brenvo {

namespace {

constexpr int kMaxLength = 32;

__m256i load16(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The four 64-bit lanes of v added.
int64_t lanes_sum64(__m256i v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s)));
}

// The eight 32-bit lanes of v added (as signed values).
int64_t lanes_sum32(__m256i v) {
    return lanes_sum64(_mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1))));
}

// Squares summed in pairs are at most 2^31: exact as unsigned 32-bit lanes.
__m256i widened_squares(__m256i v) {
    const __m256i s = _mm256_madd_epi16(v, v);
    return _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(s)),
                            _mm256_cvtepu32_epi64(_mm256_extracti128_si256(s, 1)));
}

}  // namespace

// The same bound as tilt_correlations_scalar: the energy (summed in 64 bits)
// at most 2^30 - 1, so every partial sum of either chain stays inside 32 bits
// and the neighbours' lanes cannot wrap. h is copied behind zeros so the
// loads never read past it; the zeros add nothing to either sum.
void tilt_correlations_avx2(const Word16* h, int n, Word32* r, Word32& overflow) {
    if (n < 1 || n > kMaxLength) {
        tilt_correlations_scalar(h, n, r, overflow);
        return;
    }
    alignas(32) Word16 buf[kMaxLength + 16] = {};
    std::memcpy(buf, h, sizeof(Word16) * static_cast<size_t>(n));
    const __m256i v0 = load16(buf), v1 = load16(buf + 16);
    const int64_t energy = lanes_sum64(_mm256_add_epi64(widened_squares(v0), widened_squares(v1)));
    if (energy > (int64_t{1} << 30) - 1) {
        tilt_correlations_reference(h, n, r, overflow);
        return;
    }
    const __m256i neighbours =
        _mm256_add_epi32(_mm256_madd_epi16(v0, load16(buf + 1)), _mm256_madd_epi16(v1, load16(buf + 17)));
    r[0] = static_cast<Word32>(2 * energy);
    r[1] = static_cast<Word32>(2 * lanes_sum32(neighbours));
}

}  // namespace brenvo
