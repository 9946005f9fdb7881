// LP inverse filter, eight outputs per step: tap pair (j, j + 1) multiplies
// (x[i - j], x[i - j - 1]) in each lane (pmaddwd).
#include <emmintrin.h>

#include "residu.h"
#include "shared_filters_sse2.h"

namespace brenvo {

// Whole blocks of eight go through the vector loop and the remaining lg % 8 outputs through
// residu_plain. y must not overlap x, since later steps still read up to ten inputs behind i.
void residu_sse2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (lg <= 0) return;
    // The scan covers x[-10..lg-1], every sample a tap can reach; the lanes below add without
    // saturation, so they depend on this bound.
    if (!residu_bounded(a, largest_magnitude_sse2(x - M, lg + M))) return residu_reference(a, x, y, lg, overflow);

    const __m128i p0 = pair_sse2(a[0], a[1]), p2 = pair_sse2(a[2], a[3]), p4 = pair_sse2(a[4], a[5]),
                  p6 = pair_sse2(a[6], a[7]), p8 = pair_sse2(a[8], a[9]), p10 = pair_sse2(a[10], 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(2048);
    // At 134215679 adding 2048 gives 2^27 - 1, which shifts to 32767; one more gives 32768, which
    // the pack clamps.
    const __m128i above = _mm_set1_epi32(0x07fff7ff);  // see q12_filter_output
    // Tested on the sum, not the output: -2^27 - 1 still rounds to -32768 unclamped, yet its shift
    // by 3 saturates.
    const __m128i below = _mm_set1_epi32(-(1 << 27));
    __m128i saturated = zero;
    int i = 0;
    for (; i + 8 <= lg; i += 8) {
        __m128i lo = zero, hi = zero;
        const auto pair = [&](int j, __m128i taps) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - j));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - j - 1));
            // Interleaving puts x[n - j] beside x[n - j - 1], so lo sums outputs i..i+3 and hi
            // i+4..i+7.
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(now, before), taps));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(now, before), taps));
        };
        pair(0, p0);
        pair(2, p2);
        pair(4, p4);
        pair(6, p6);
        pair(8, p8);
        // Tap 10 alone: x[i - 11] may lie outside the signal.
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - M));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(last, zero), p10));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(last, zero), p10));

        saturated = _mm_or_si128(saturated, _mm_or_si128(_mm_cmpgt_epi32(lo, above), _mm_cmpgt_epi32(hi, above)));
        saturated = _mm_or_si128(saturated, _mm_or_si128(_mm_cmplt_epi32(lo, below), _mm_cmplt_epi32(hi, below)));
        // (s + 2048) >> 12 packs to the rounded, saturated output.
        const __m128i out = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, rounding), 12),
                                            _mm_srai_epi32(_mm_add_epi32(hi, rounding), 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), out);
    }
    // Starts from the caller's value, so a flag already set survives.
    Word32 flag = overflow;
    if (_mm_movemask_epi8(saturated) != 0) flag = 1;
    // With lg = 20 this computes outputs 16..19; when i equals lg it does nothing.
    residu_plain(a, x, y, i, lg, flag);
    overflow = flag;
}

}  // namespace brenvo
