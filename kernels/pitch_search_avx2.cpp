// Closed-loop pitch search: 8 delays per vector, two taps per multiply-add.
#include <immintrin.h>

#include <cstring>

#include "subframe_search_avx2.h"

namespace brenvo {

Word16 pitch_search_avx2(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    if (t_max < t_min) return t_min;
    const int span = t_max - t_min;  // the windows of the encoder span at most 9
    if (span > 15) return pitch_search_scalar(dn, exc, t_min, t_max, overflow);

    // w[n] = exc[n - t_max] for the samples the delays read, zeros after them.
    const int length = L_SUBFR + span;
    alignas(32) Word16 w[80] = {};
    std::memcpy(w, exc - t_max, sizeof(Word16) * static_cast<size_t>(length));
    const __m256i d0 = load40_avx2(dn, 0), d1 = load40_avx2(dn, 16), d2 = load40_avx2(dn, 32);
    int64_t e_exc = 0;
    for (int n = 0; n < length; n += 16)
        e_exc += squares_avx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(w + n)));
    if (!products_bound(squares_avx2(d0) + squares_avx2(d1) + squares_avx2(d2), e_exc))
        return pitch_search_reference(dn, exc, t_min, t_max, overflow);

    alignas(32) int32_t pairs[64];
    pairs_avx2(w, pairs, 64);

    // Lane k of block b is the delay t = t_max - 8 b - k: its sample
    // exc[i - t] is w[i + 8 b + k], so the lanes read consecutive pairs.
    alignas(32) int32_t corr[16];
    for (int block = 0; block * 8 <= span; block++) {
        const __m256i acc = correlate_avx2<L_SUBFR>(pairs + 8 * block, dn);
        alignas(32) int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_slli_epi32(acc, 1));
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) {
            const int t = t_max - 8 * block - k;
            if (t >= t_min) corr[t - t_min] = lanes[k];
        }
    }
    return pitch_choice(corr, t_min, t_max, overflow);
}

}  // namespace brenvo
