// The pitch family at SSE2.

#include <emmintrin.h>

#include "pitch.h"

namespace brenvo {

// ---- The multiply-accumulate chain ----
// Multiply-accumulate chain, 8 products per step with pmaddwd.

namespace {

int64_t lane_sum(__m128i v) {
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), v);
    return static_cast<int64_t>(lane[0]) + lane[1] + lane[2] + lane[3];
}

}  // namespace

Word32 mac_chain_sse2(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    __m128i xy = _mm_setzero_si128();
    __m128i xx = _mm_setzero_si128();
    __m128i yy = _mm_setzero_si128();
    __m128i seen = _mm_setzero_si128();  // OR of every energy lane so far
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        xy = _mm_add_epi32(xy, _mm_madd_epi16(a, b));
        xx = _mm_add_epi32(xx, _mm_madd_epi16(a, a));
        yy = _mm_add_epi32(yy, _mm_madd_epi16(b, b));
        seen = _mm_or_si128(seen, _mm_or_si128(xx, yy));
    }
    // Energy lanes at 2^31 or above: see pitch.h.
    if (_mm_movemask_ps(_mm_castsi128_ps(seen)) != 0) return mac_chain_reference(acc, x, y, n, overflow);
    return mac_chain_finish({lane_sum(xy), lane_sum(xx) + lane_sum(yy)}, i, acc, x, y, n, overflow);
}

}  // namespace brenvo
