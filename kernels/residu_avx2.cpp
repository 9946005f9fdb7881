// LP inverse filter, sixteen outputs per step: even and odd outputs in
// separate lanes, so that tap pair (j + 1, j) multiplies (x[n - j - 1],
// x[n - j]) straight from one unaligned load (vpmaddwd, no unpacking); tap 0
// pairs with a zero tap on x[n - 1], so nothing past x[n] is read. The two
// halves are rounded, packed and interleaved back.
#include <immintrin.h>

#include "residu.h"
#include "shared_filters_avx2.h"

namespace brenvo {

namespace {

struct Taps {
    __m256i pairs[6];  // (0, a0) on x[n - 1], then (a[j + 1], a[j]) on x[n - j - 1] for j = 1, 3, 5, 7, 9
};

// Sums of outputs n = b + 2q (even) and b + 2q + 1 (odd) for the lanes q of V.
template <typename V, V (*Load)(const Word16*), V (*Madd)(V, __m256i), V (*Add)(V, V)>
inline void filter(const Word16* x, int b, const Taps& t, V& even, V& odd) {
    even = Madd(Load(x + b - 1), t.pairs[0]);
    odd = Madd(Load(x + b), t.pairs[0]);
    // Unrolled, so that the tap pairs stay in registers (the compiler keeps
    // the loop otherwise and reloads them from the stack every pass).
#pragma GCC unroll 5
    for (int k = 1; k < 6; k++) {
        const Word16* p = x + b - 2 * k;  // x[n - j - 1] for j = 2k - 1
        even = Add(even, Madd(Load(p), t.pairs[k]));
        odd = Add(odd, Madd(Load(p + 1), t.pairs[k]));
    }
}

// The pairs from two loads: a[1..8] and a[3..10] with the words of each
// pair swapped, (a[j + 1], a[j]) broadcast from dword (j - 1) / 2 of the
// first and, for j = 9, dword 3 of the second (a[9], a[10]).
inline Taps tap_pairs(const Word16* a) {
    const __m128i swap = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    const __m128i low = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1)), swap);
    const __m128i high = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 3)), swap);
    return {{pair_avx2(0, a[0]), _mm256_broadcastd_epi32(low),
             _mm256_broadcastd_epi32(_mm_shuffle_epi32(low, _MM_SHUFFLE(1, 1, 1, 1))),
             _mm256_broadcastd_epi32(_mm_shuffle_epi32(low, _MM_SHUFFLE(2, 2, 2, 2))),
             _mm256_broadcastd_epi32(_mm_shuffle_epi32(low, _MM_SHUFFLE(3, 3, 3, 3))),
             _mm256_broadcastd_epi32(_mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 3, 3)))}};
}

inline __m256i load256(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m128i load128(const Word16* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m256i madd256(__m256i v, __m256i pair) { return _mm256_madd_epi16(v, pair); }
inline __m128i madd128(__m128i v, __m256i pair) { return _mm_madd_epi16(v, _mm256_castsi256_si128(pair)); }
inline __m256i add256(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m128i add128(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }

// Lanes whose shift or rounding saturates (see q12_filter_output).
inline __m256i saturating(__m256i s) {
    return _mm256_or_si256(_mm256_cmpgt_epi32(s, _mm256_set1_epi32(0x07fff7ff)),
                           _mm256_cmpgt_epi32(_mm256_set1_epi32(-(1 << 27)), s));
}
inline __m128i saturating(__m128i s) {
    return _mm_or_si128(_mm_cmpgt_epi32(s, _mm_set1_epi32(0x07fff7ff)), _mm_cmpgt_epi32(_mm_set1_epi32(-(1 << 27)), s));
}

// (s + 2048) >> 12 packs to the rounded, saturated output.
inline __m256i rounded(__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(2048)), 12); }
inline __m128i rounded(__m128i s) { return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(2048)), 12); }

}  // namespace

void residu_avx2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (lg <= 0) return;
    // The bound of residu.h: sum |a| * max |x[-10..lg-1]| <= MAX_32 / 2.
    const int64_t taps_sum = magnitude(a[0]) + fed_back_taps_avx2(a);
    if (taps_sum * largest_magnitude_avx2(x - M, lg + M) > kUndoubledLimit)
        return residu_reference(a, x, y, lg, overflow);
    const Taps t = tap_pairs(a);
    // Packed (even 0..3, odd 0..3) words back in output order.
    const __m128i interleave = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    __m256i saturated = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= lg; i += 16) {
        __m256i even, odd;
        filter<__m256i, load256, madd256, add256>(x, i, t, even, odd);
        saturated = _mm256_or_si256(saturated, _mm256_or_si256(saturating(even), saturating(odd)));
        const __m256i out = _mm256_shuffle_epi8(_mm256_packs_epi32(rounded(even), rounded(odd)),
                                                _mm256_broadcastsi128_si256(interleave));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), out);
    }
    if (i + 8 <= lg) {
        __m128i even, odd;
        filter<__m128i, load128, madd128, add128>(x, i, t, even, odd);
        saturated = _mm256_or_si256(saturated, _mm256_castsi128_si256(_mm_or_si128(saturating(even), saturating(odd))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i),
                         _mm_shuffle_epi8(_mm_packs_epi32(rounded(even), rounded(odd)), interleave));
        i += 8;
    }
    Word32 flag = overflow;
    if (!_mm256_testz_si256(saturated, saturated)) flag = 1;
    if (i < lg) residu_plain(a, x, y, i, lg, flag);
    overflow = flag;
}

}  // namespace brenvo
