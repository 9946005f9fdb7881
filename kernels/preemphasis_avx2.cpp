// The tilt compensation of a subframe on 16 lanes.
#include <immintrin.h>

#include <cstdint>

#include "post_filter.h"

namespace brenvo {

namespace {

constexpr int kSubframe = 40;

__m256i load16(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// mult(g, x) for 0 <= g: the product's bits 15..30 (it fits 31 bits).
__m256i mult(__m256i g, __m256i x) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(g, x), 1),
                           _mm256_srli_epi16(_mm256_mullo_epi16(g, x), 15));
}

}  // namespace

// As the scalar version: samples 1..39 from overlapping loads of the input
// (all read before any store), sample 0 from mem, its saturation the flag.
void preemphasis_avx2(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    if (n != kSubframe || g < 0) {
        preemphasis_scalar(x, g, n, mem, overflow);
        return;
    }
    const __m256i vg = _mm256_set1_epi16(g);
    const auto filtered = [&](int at) { return _mm256_subs_epi16(load16(x + at), mult(vg, load16(x + at - 1))); };
    const __m256i a = filtered(1), b = filtered(17), c = filtered(24);
    const int32_t product = g * mem;  // floored >> 15, spelled out for negative products
    const int32_t first = x[0] - (product >= 0 ? product >> 15 : -((32767 - product) >> 15));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 1), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 17), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 24), c);
    x[0] = static_cast<Word16>(first > MAX_16 ? MAX_16 : first < MIN_16 ? MIN_16 : first);
    overflow = first > MAX_16 || first < MIN_16;
}

}  // namespace brenvo
