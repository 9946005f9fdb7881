// Gain correlations: each 40-value vector in three registers (the last with
// 8 zeros), 16 products per multiply-add, every chain in the same pass and
// the sums of all chains reduced together.
#include "subframe_search_avx2.h"

namespace brenvo {

namespace {

struct Vector40 {
    __m256i v[3];
};

inline Vector40 load(const Word16* p) { return {{load40_avx2(p, 0), load40_avx2(p, 16), load40_avx2(p, 32)}}; }

// Squares in four 64-bit lanes: a multiply-add lane is at most 2^31
// (unsigned), so the lanes are widened before they are added; the third
// register's upper half is zero.
inline __m256i squares(const Vector40& a) {
    const __m256i p = _mm256_madd_epi16(a.v[0], a.v[0]), q = _mm256_madd_epi16(a.v[1], a.v[1]);
    const __m128i r = _mm256_castsi256_si128(_mm256_madd_epi16(a.v[2], a.v[2]));
    __m256i s = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(p)),
                                 _mm256_cvtepu32_epi64(_mm256_extracti128_si256(p, 1)));
    s = _mm256_add_epi64(s, _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(q)),
                                             _mm256_cvtepu32_epi64(_mm256_extracti128_si256(q, 1))));
    return _mm256_add_epi64(s, _mm256_cvtepu32_epi64(r));
}

// Products in eight 32-bit lanes, added modulo 2^32: exact once the total
// fits 32 bits, as it does under the bound.
inline __m256i products(const Vector40& a, const Vector40& b) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(a.v[0], b.v[0]), _mm256_madd_epi16(a.v[1], b.v[1])),
                            _mm256_madd_epi16(a.v[2], b.v[2]));
}

// The totals of two squares vectors: {a, b}.
inline void totals(__m256i a, __m256i b, int64_t* out) {
    const __m256i s = _mm256_add_epi64(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
    const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    out[0] = _mm_cvtsi128_si64(t);
    out[1] = _mm_extract_epi64(t, 1);
}

// N chains (1..3), unrolled.
template <int N>
void chains(const Word16* x, const Word16* const* y, const Word32* acc, Word32* sums, Word32& overflow) {
    const Vector40 vx = load(x);
    Vector40 vy[3];
    __m256i sq[4], xy[3];
    sq[0] = squares(vx);
    for (int k = 0; k < 3; k++) {
        vy[k] = load(y[k < N ? k : 0]);
        sq[k + 1] = k < N ? squares(vy[k]) : _mm256_setzero_si256();
        xy[k] = k < N ? products(vx, vy[k]) : _mm256_setzero_si256();
    }
    int64_t e[4];
    totals(sq[0], sq[1], e);
    totals(sq[2], sq[3], e + 2);
    if (!gain_correlations_bound(e[0], e + 1, acc, N)) {
        gain_correlations_reference(x, y, acc, N, sums, overflow);
        return;
    }
    // Lane totals of the three product vectors: {xy0, xy1, xy2, xy2}.
    const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(xy[0], xy[1]), _mm256_hadd_epi32(xy[2], xy[2]));
    const __m128i t = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    alignas(16) int32_t total[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(total), t);
    for (int k = 0; k < N; k++) sums[k] = acc[k] + 2 * total[k];
}

}  // namespace

void gain_correlations_avx2(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                            Word32& overflow) {
    switch (count) {
        case 2: return chains<2>(x, y, acc, sums, overflow);
        default: return chains<3>(x, y, acc, sums, overflow);
    }
}

}  // namespace brenvo
