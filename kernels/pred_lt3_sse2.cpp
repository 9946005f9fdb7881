// Fractional-delay interpolation, eight outputs per step: tap pair i
// multiplies (x0[j - i], x0[j + 1 + i]) in each lane (pmaddwd).
#include <emmintrin.h>

#include "pred_lt3.h"
#include "shared_filters_sse2.h"

namespace brenvo {

void pred_lt_3_sse2(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow) {
    PredLt3Setup s = pred_lt_3_setup(exc, T0, frac, L_subfr);
    if (!s.fast) return pred_lt_3_reference(exc, T0, frac, L_subfr, overflow);
    s.largest = largest_magnitude_sse2(s.history, s.history_length);
    Word32 flag = frac == 1 ? 0 : overflow;  // the reference's add writes the flag for this phase

    __m128i pairs[10];
    for (int i = 0; i < 10; i++) pairs[i] = pair_sse2(s.w[9 - i], s.w[10 + i]);
    const __m128i rounding = _mm_set1_epi32(0x4000);
    const __m128i saturating = _mm_set1_epi32(0x3fffbfff);

    int j = 0;
    // A step makes 8 outputs and must not read them: 8 <= D - 10.
    const bool steps = s.reach >= 8;
    for (; steps && j + 8 <= L_subfr && s.largest <= s.cap; j += 8) {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        for (int i = 0; i < 10; i++) {
            const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.x0 + j - i));
            const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.x0 + j + 1 + i));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(back, ahead), pairs[i]));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(back, ahead), pairs[i]));
        }
        // round(2 s) = (s + 0x4000) >> 15, which packs to 32767 exactly where the rounding saturates.
        const __m128i out = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, rounding), 15),
                                            _mm_srai_epi32(_mm_add_epi32(hi, rounding), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(exc + j), out);
        // The flag is rewritten per output: only the last one's rounding counts.
        alignas(16) int32_t last[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_cmpgt_epi32(hi, saturating));
        flag = last[3] != 0 ? 1 : 0;
        s.largest = largest_magnitude_sse2_max(out, s.largest);
    }
    pred_lt_3_finish(exc, s, j, L_subfr, flag);
    overflow = flag;
}

}  // namespace brenvo
