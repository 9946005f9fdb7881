// Windowed autocorrelation, every lag in one pass of 16 products per step.
#include <immintrin.h>

#include "autocorr.h"

namespace brenvo {

namespace {

constexpr int kBlocks = L_WINDOW / 16;

// The eight lane sums of v0..v7 in lanes 0..7.
__m256i lane_sums(const __m256i* v) {
    const __m256i s01 = _mm256_hadd_epi32(v[0], v[1]);
    const __m256i s23 = _mm256_hadd_epi32(v[2], v[3]);
    const __m256i s45 = _mm256_hadd_epi32(v[4], v[5]);
    const __m256i s67 = _mm256_hadd_epi32(v[6], v[7]);
    const __m256i s0123 = _mm256_hadd_epi32(s01, s23);
    const __m256i s4567 = _mm256_hadd_epi32(s45, s67);
    return _mm256_add_epi32(_mm256_permute2x128_si256(s0123, s4567, 0x20),
                            _mm256_permute2x128_si256(s0123, s4567, 0x31));
}

// Sum of y[0..L_WINDOW-1]^2, or -1 when a lane of partial sums reaches 2^31:
// a lane grows by at most 2^31 a step, so it cannot wrap before its top bit
// is seen, and a lane at 2^31 alone breaks the energy bound.
int64_t energy_of(const Word16* y) {
    __m256i energy = _mm256_setzero_si256();
    __m256i seen = _mm256_setzero_si256();  // OR of every lane so far
    for (int b = 0; b < kBlocks; b++) {
        const __m256i yv = _mm256_load_si256(reinterpret_cast<const __m256i*>(y + 16 * b));
        energy = _mm256_add_epi32(energy, _mm256_madd_epi16(yv, yv));
        seen = _mm256_or_si256(seen, energy);
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(seen)) != 0) return -1;
    alignas(32) uint32_t e[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), energy);
    int64_t total = 0;
    for (uint32_t v : e) total += v;
    return total;
}

}  // namespace

void autocorr_avx2(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    // The windowed frame and 16 zeros, so every lag reads whole blocks.
    alignas(32) Word16 y[L_WINDOW + 16];
    const __m256i min16 = _mm256_set1_epi16(MIN_16);
    for (int b = 0; b < kBlocks; b++) {
        const __m256i xv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 16 * b));
        const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 16 * b));
        // mult_r is vpmulhrsw but for -32768 * -32768, which saturates to 32767.
        const __m256i both_min = _mm256_and_si256(_mm256_cmpeq_epi16(xv, min16), _mm256_cmpeq_epi16(wv, min16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(y + 16 * b),
                           _mm256_xor_si256(_mm256_mulhrs_epi16(xv, wv), both_min));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(y + L_WINDOW), _mm256_setzero_si256());
    // The energy chain saturates exactly when 1 + 2 energy passes MAX_32.
    int64_t energy = energy_of(y);
    while (energy < 0 || 1 + 2 * energy > MAX_32) {
        autocorr_note_retry();
        for (int b = 0; b < kBlocks; b++) {
            __m256i* p = reinterpret_cast<__m256i*>(y + 16 * b);
            _mm256_store_si256(p, _mm256_srai_epi16(_mm256_load_si256(p), 2));  // shr(y, 2)
        }
        energy = energy_of(y);
    }

    // Under the energy bound no partial sum of a lag leaves 32 bits (autocorr.h).
    __m256i acc[2 * 8];
    for (__m256i& a : acc) a = _mm256_setzero_si256();
    for (int b = 0; b < kBlocks; b++) {
        const __m256i yv = _mm256_load_si256(reinterpret_cast<const __m256i*>(y + 16 * b));
#pragma GCC unroll 10
        for (int k = 1; k <= M; k++)
            acc[k - 1] = _mm256_add_epi32(
                acc[k - 1], _mm256_madd_epi16(yv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 16 * b + k))));
    }
    // Lane k - 1 holds lag k; lag[0] is not read.
    alignas(32) Word32 lag[1 + 2 * 8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lag + 1), lane_sums(acc));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lag + 9), lane_sums(acc + 8));
    autocorr_finish(energy, lag, r_h, r_l, overflow);
}

}  // namespace brenvo
