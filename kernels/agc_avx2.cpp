// agc's energy and scaling on 16 lanes.
#include <immintrin.h>

#include <cstdint>

#include "agc_gain.h"
#include "decoder_loop.h"
#include "decoder_post.h"
#include "post_filter.h"

namespace brenvo {

namespace {

constexpr int kSubframe = 40;

__m256i load16(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
__m256i load8(const Word16* p) { return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// (x >> 2)^2 summed in pairs: each lane at most 2 * 8192^2 = 2^27.
__m256i squares(__m256i x) {
    const __m256i t = _mm256_srai_epi16(x, 2);
    return _mm256_madd_epi16(t, t);
}

// sig * gain >> 12 saturated to 16 bits, lane by lane (the products in 32 bits).
__m256i scaled(__m256i sig, __m256i gain) {
    const __m256i lo = _mm256_mullo_epi16(sig, gain), hi = _mm256_mulhi_epi16(sig, gain);
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_unpacklo_epi16(lo, hi), 12),
                              _mm256_srai_epi32(_mm256_unpackhi_epi16(lo, hi), 12));
}

}  // namespace

// As the scalar version, for a subframe: each lane sums three pairs (below
// 2^29), the eight lanes below 2^32 as unsigned 32-bit values.
Word32 agc_energy_avx2(const Word16* x, int n, Word32& overflow) {
    if (n != kSubframe) return agc_energy_scalar(x, n, overflow);
    const __m256i lanes =
        _mm256_add_epi32(_mm256_add_epi32(squares(load16(x)), squares(load16(x + 16))), squares(load8(x + 32)));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    const uint64_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(s));
    if (2 * sum > static_cast<uint64_t>(MAX_32)) return agc_energy_scalar(x, n, overflow);
    return static_cast<Word32>(2 * sum);
}

// The gains do not depend on the signal: they are made first (see
// agc_scale_scalar for why nothing saturates there), and once a gain repeats
// the rest equal it. L_shl(L_mult(s, g), 3) then extract_h is s g >> 12
// saturated to 16 bits, which the signed pack does; the flag is whether the
// last sample saturated.
Word16 agc_scale_avx2(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow) {
    if (n != kSubframe || gain < 0 || g0 < 0 || g0 > 3277) return agc_scale_scalar(sig, n, gain, g0, overflow);
    constexpr int32_t kFac = 29491;  // 0.9 Q15
    Word16 gains[kSubframe + 48];
    int32_t g = gain;
    int i = 0;
    // Eight gains per round, the repeat looked for once a round: past a
    // repeat the recursion keeps making the same gain, so a round that runs
    // over it is still exact.
    while (i < kSubframe) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) {
            g = ((g * kFac) >> 15) + g0;
            gains[i + k] = static_cast<Word16>(g);
        }
        i += 8;
        if (gains[i - 1] == gains[i - 2]) break;
    }
    if (i < kSubframe) {  // converged: the rest repeat g
        const __m256i repeat = _mm256_set1_epi16(static_cast<Word16>(g));
        for (int k = 0; k < 3; k++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(gains + i + 16 * k), repeat);
    }
    const int32_t last = sig[kSubframe - 1] * g;  // g is the last gain now
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sig), scaled(load16(sig), load16(gains)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sig + 16), scaled(load16(sig + 16), load16(gains + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sig + 32),
                     _mm256_castsi256_si128(scaled(load8(sig + 32), load8(gains + 32))));
    overflow = last > (1 << 27) - 1 || last < -(1 << 27);
    return static_cast<Word16>(g);
}

}  // namespace brenvo

namespace brenvo {

// ---- decoder loop, round eight ----
// As agc_scalar, on the AVX2 energies and scaling.
Word16 agc_avx2(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
    if (n < 1) return agc_reference(sig_in, sig_out, n, past_gain, overflow);
    return detail::agc_with(agc_energy_avx2, agc_scale_avx2, sig_in, sig_out, n, past_gain, overflow);
}

}  // namespace brenvo
