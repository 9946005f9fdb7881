// The pitch post-filter with the delay search and the weighted sum on 16
// lanes (vpmaddwd for the correlations and energies).
#include <immintrin.h>

#include <cstdint>

#include "post_filter.h"

namespace brenvo {

namespace {

constexpr int kLanes = 8;  // delays searched at once (the decoder searches 7) plus the current window

__m256i load16(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
__m256i load8(const Word16* p) { return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
// p[k] >> 2 (shr): the search's quarter-scaled input.
__m256i quarter16(const Word16* p) { return _mm256_srai_epi16(load16(p), 2); }
__m256i quarter8(const Word16* p) { return _mm256_srai_epi16(load8(p), 2); }

// Eight vectors of 8 lanes to their eight sums, in order.
__m256i sums_of(const __m256i* v) {
    const __m256i a = _mm256_hadd_epi32(_mm256_hadd_epi32(v[0], v[1]), _mm256_hadd_epi32(v[2], v[3]));
    const __m256i b = _mm256_hadd_epi32(_mm256_hadd_epi32(v[4], v[5]), _mm256_hadd_epi32(v[6], v[7]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
}

// The search when no lane of any energy product pair or window sum reaches
// 2^27: every pair then adds without wrapping, each window's energy stays
// below 8 * 2^27 = 2^30, which is the scalar version's bound, and every
// partial correlation within it; the portable search otherwise. The
// correlations are of s >> 2, scaled as each vector is loaded. A window sum
// lane adds three pairs of squares, each at most 2 * 8192^2 = 2^27, without
// wrapping, so it alone reaches 2^27 when any of its pairs does.
PitchPostSearch search(const Word16* s, Word16 t0_min, Word16 t0_max, Word32& overflow) {
    const int delays = t0_max - t0_min + 1;
    if (delays < 1 || delays > kLanes - 1) return pit_pst_search_scalar(s, t0_min, t0_max, overflow);
    const __m256i x0 = quarter16(s), x1 = quarter16(s + 16), x2 = quarter8(s + 32);
    __m256i corr[kLanes], energy[kLanes];
    __m256i seen = _mm256_setzero_si256();
    const auto window_energy = [&seen](__m256i a, __m256i b, __m256i c) {
        const __m256i aa = _mm256_madd_epi16(a, a), bb = _mm256_madd_epi16(b, b), cc = _mm256_madd_epi16(c, c);
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(aa, bb), cc);
        seen = _mm256_or_si256(seen, sum);
        return sum;
    };
#pragma GCC unroll 7
    for (int d = 0; d < kLanes - 1; d++) {
        if (d < delays) {
            const Word16* y = s - (t0_min + d);
            const __m256i y0 = quarter16(y), y1 = quarter16(y + 16), y2 = quarter8(y + 32);
            corr[d] = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(x0, y0), _mm256_madd_epi16(x1, y1)),
                                       _mm256_madd_epi16(x2, y2));
            energy[d] = window_energy(y0, y1, y2);
        } else {
            corr[d] = energy[d] = _mm256_setzero_si256();
        }
    }
    corr[kLanes - 1] = _mm256_setzero_si256();
    energy[kLanes - 1] = window_energy(x0, x1, x2);
    if (!_mm256_testz_si256(seen, _mm256_set1_epi32(~((1 << 27) - 1))))
        return pit_pst_search_scalar(s, t0_min, t0_max, overflow);

    // The delays in order keep the first largest 2c (L_sub(corr, cor_max) > 0
    // from cor_max = MIN_32), and L_sub sets the flag when the difference
    // leaves 32 bits. With M_d the largest 2c before delay d (MIN_32 before
    // the first): delay d takes over exactly when 2c_d > M_d, so the one kept
    // is the last that does; and 2c_d - M_d (|2c| < 2^31) leaves 32 bits
    // exactly when its wrapped difference has the other sign than 2c_d while
    // 2c_d and M_d differ in sign.
    alignas(32) int32_t cd[kLanes], e[kLanes];
    const __m256i doubled = _mm256_slli_epi32(sums_of(corr), 1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(cd), doubled);
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), sums_of(energy));
    const __m256i lowest = _mm256_set1_epi32(MIN_32);
    // Lane k takes lane k - n (n = 1, 2, 4), MIN_32 below n.
    const auto up1 = [lowest](__m256i v) {
        return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), lowest, 0x01);
    };
    const auto up2 = [lowest](__m256i v) {
        return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)), lowest, 0x03);
    };
    const auto up4 = [lowest](__m256i v) {
        return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)), lowest, 0x0f);
    };
    __m256i running = _mm256_max_epi32(doubled, up1(doubled));
    running = _mm256_max_epi32(running, up2(running));
    running = _mm256_max_epi32(running, up4(running));
    const __m256i before = up1(running);  // M_d
    const __m256i searched = _mm256_cmpgt_epi32(_mm256_set1_epi32(delays), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i takes = _mm256_and_si256(_mm256_cmpgt_epi32(doubled, before), searched);
    const __m256i diff = _mm256_sub_epi32(doubled, before);
    const __m256i leaves = _mm256_and_si256(
        _mm256_and_si256(_mm256_xor_si256(doubled, before), _mm256_xor_si256(doubled, diff)), searched);
    Word32 flag = overflow;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(leaves)) != 0) flag = 1;
    // Delay 0 always takes over (2c > MIN_32), so the mask is not empty.
    const int best = 31 - __builtin_clz(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(takes))));
    PitchPostSearch found;
    found.cor_max = cd[best];
    found.t0 = static_cast<Word16>(t0_min + best);
    found.ener = 1 + 2 * e[best];
    found.ener0 = 1 + 2 * e[kLanes - 1];
    overflow = flag;
    return found;
}

// mult(g, x) for 0 <= g: the product's bits 15..30 (it fits 31 bits).
__m256i mult(__m256i g, __m256i x) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(g, x), 1),
                           _mm256_srli_epi16(_mm256_mullo_epi16(g, x), 15));
}

}  // namespace

// As the scalar version: adds saturate lane by lane, the flag is whether the
// last sample's add saturated.
void pit_pst_filt_avx2(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow) {
    const auto weigh = [](const Word16* x, const Word16* delayed, Word16 g0, Word16 gain, Word16* out,
                          Word32& flag) {
        const __m256i vg0 = _mm256_set1_epi16(g0), vgain = _mm256_set1_epi16(gain);
        const auto filtered = [&](__m256i a, __m256i b) { return _mm256_adds_epi16(mult(vg0, a), mult(vgain, b)); };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), filtered(load16(x), load16(delayed)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), filtered(load16(x + 16), load16(delayed + 16)));
        const __m256i a = mult(vg0, load8(x + 32)), b = mult(vgain, load8(delayed + 32));
        const __m128i last = _mm256_castsi256_si128(_mm256_adds_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), last);
        // The last sample saturated when the wrapping sum differs from the saturating one.
        const __m128i same = _mm_cmpeq_epi16(last, _mm256_castsi256_si128(_mm256_add_epi16(a, b)));
        flag = _mm_extract_epi16(same, 7) == 0;
    };
    pit_pst_filt_with(search, pit_pst_gains_plain, weigh, signal, t0_min, t0_max, signal_pst, overflow);
}

}  // namespace brenvo
