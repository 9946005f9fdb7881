// The post-filter family at AVX2: a subframe's 40 samples in 16 lanes.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "filters.h"
#include "postfilter.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- The pitch post-filter ----
// The pitch post-filter with the delay search and the weighted sum on 16
// lanes (vpmaddwd for the correlations and energies).

namespace {

constexpr int kLanes = 8;  // delays searched at once (the decoder searches 7) plus the current window

// p[k] >> 2 (shr): the search's quarter-scaled input.
__m256i quarter16(const Word16* p) { return _mm256_srai_epi16(load16_avx2(p), 2); }
__m256i quarter8(const Word16* p) { return _mm256_srai_epi16(load8_avx2(p), 2); }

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


}  // namespace

// As the scalar version: adds saturate lane by lane, the flag is whether the
// last sample's add saturated.
void pit_pst_filt_avx2(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow) {
    const auto weigh = [](const Word16* x, const Word16* delayed, Word16 g0, Word16 gain, Word16* out,
                          Word32& flag) {
        const __m256i vg0 = _mm256_set1_epi16(g0), vgain = _mm256_set1_epi16(gain);
        const auto filtered = [&](__m256i a, __m256i b) { return _mm256_adds_epi16(mult_nonnegative_avx2(vg0, a), mult_nonnegative_avx2(vgain, b)); };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), filtered(load16_avx2(x), load16_avx2(delayed)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), filtered(load16_avx2(x + 16), load16_avx2(delayed + 16)));
        const __m256i a = mult_nonnegative_avx2(vg0, load8_avx2(x + 32)), b = mult_nonnegative_avx2(vgain, load8_avx2(delayed + 32));
        const __m128i last = _mm256_castsi256_si128(_mm256_adds_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), last);
        // The last sample saturated when the wrapping sum differs from the saturating one.
        const __m128i same = _mm_cmpeq_epi16(last, _mm256_castsi256_si128(_mm256_add_epi16(a, b)));
        flag = _mm_extract_epi16(same, 7) == 0;
    };
    pit_pst_filt_with(search, pit_pst_gains_plain, weigh, signal, t0_min, t0_max, signal_pst, overflow);
}

// ---- The filter's two bandwidth expansions ----
// Weight_Az by two of the codec's factors on 8 lanes: the coefficients
// loaded once, each weighting two products (vpmulhrsw, as weight_az_avx2).

// As weight_az_avx2, for both factors: a known factor is above -32768, so
// nothing saturates and the flag stays. a[0..10] is read as a[0..7] and
// a[7..10] (never past a[M]); the second store writes ap[7] again, with the
// same value.
void weight_az_pair_avx2(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow) {
    const Word16* powers1 = known_gamma_powers(gamma1);
    const Word16* powers2 = known_gamma_powers(gamma2);
    if (powers1 == nullptr || powers2 == nullptr) {
        weight_az_pair_scalar(a, gamma1, gamma2, ap1, ap2, overflow);
        return;
    }
    static_assert(M == 10, "a[0..10] is read as two overlapping vectors");
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 7));
    const auto weigh = [low, high](const Word16* powers, Word16* ap) {
        const __m128i products = _mm_mulhrs_epi16(low, _mm_load_si128(reinterpret_cast<const __m128i*>(powers)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ap), _mm_blend_epi16(products, low, 0x01));  // ap[0] = a[0]
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ap + 7),
                         _mm_mulhrs_epi16(high, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(powers + 7))));
    };
    weigh(powers1, ap1);
    weigh(powers2, ap2);
}

// ---- The tilt ----
// The tilt's two correlations on 16 lanes.

namespace {

constexpr int kMaxLength = 32;


// The four 64-bit lanes of v added.
int64_t lanes_sum64(__m256i v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s)));
}

// The eight 32-bit lanes of v added (as signed values).
int64_t lanes_sum32(__m256i v) {
    return lanes_sum64(_mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1))));
}

// Squares summed in pairs are at most 2^31: exact as unsigned 32-bit lanes.
__m256i widened_squares(__m256i v) {
    const __m256i s = _mm256_madd_epi16(v, v);
    return _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(s)),
                            _mm256_cvtepu32_epi64(_mm256_extracti128_si256(s, 1)));
}

}  // namespace

// The same bound as tilt_correlations_scalar: the energy (summed in 64 bits)
// at most 2^30 - 1, so every partial sum of either chain stays inside 32 bits
// and the neighbours' lanes cannot wrap. h is copied behind zeros so the
// loads never read past it; the zeros add nothing to either sum.
void tilt_correlations_avx2(const Word16* h, int n, Word32* r, Word32& overflow) {
    if (n < 1 || n > kMaxLength) {
        tilt_correlations_scalar(h, n, r, overflow);
        return;
    }
    alignas(32) Word16 buf[kMaxLength + 16] = {};
    std::memcpy(buf, h, sizeof(Word16) * static_cast<size_t>(n));
    const __m256i v0 = load16_avx2(buf), v1 = load16_avx2(buf + 16);
    const int64_t energy = lanes_sum64(_mm256_add_epi64(widened_squares(v0), widened_squares(v1)));
    if (energy > (int64_t{1} << 30) - 1) {
        tilt_correlations_reference(h, n, r, overflow);
        return;
    }
    const __m256i neighbours =
        _mm256_add_epi32(_mm256_madd_epi16(v0, load16_avx2(buf + 1)), _mm256_madd_epi16(v1, load16_avx2(buf + 17)));
    r[0] = static_cast<Word32>(2 * energy);
    r[1] = static_cast<Word32>(2 * lanes_sum32(neighbours));
}

// ---- The tilt compensation ----
// The tilt compensation of a subframe on 16 lanes.

// As the scalar version: samples 1..39 from overlapping loads of the input
// (all read before any store), sample 0 from mem, its saturation the flag.
void preemphasis_avx2(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    if (n != L_SUBFR || g < 0) {
        preemphasis_scalar(x, g, n, mem, overflow);
        return;
    }
    const __m256i vg = _mm256_set1_epi16(g);
    const auto filtered = [&](int at) { return _mm256_subs_epi16(load16_avx2(x + at), mult_nonnegative_avx2(vg, load16_avx2(x + at - 1))); };
    const __m256i a = filtered(1), b = filtered(17), c = filtered(24);
    const int32_t first = x[0] - detail::asr(g * mem, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 1), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 17), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 24), c);
    x[0] = detail::clamp16(first);
    overflow = first > MAX_16 || first < MIN_16;
}

// ---- agc ----
// agc's energy and scaling on 16 lanes.

namespace {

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
    if (n != L_SUBFR) return agc_energy_scalar(x, n, overflow);
    const __m256i lanes =
        _mm256_add_epi32(_mm256_add_epi32(squares(load16_avx2(x)), squares(load16_avx2(x + 16))), squares(load8_avx2(x + 32)));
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
    if (n != L_SUBFR || gain < 0 || g0 < 0 || g0 > 3277) return agc_scale_scalar(sig, n, gain, g0, overflow);
    constexpr int32_t kFac = 29491;  // 0.9 Q15
    Word16 gains[L_SUBFR + 48];
    int32_t g = gain;
    int i = 0;
    // Eight gains per round, the repeat looked for once a round: past a
    // repeat the recursion keeps making the same gain, so a round that runs
    // over it is still exact.
    while (i < L_SUBFR) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) {
            g = ((g * kFac) >> 15) + g0;
            gains[i + k] = static_cast<Word16>(g);
        }
        i += 8;
        if (gains[i - 1] == gains[i - 2]) break;
    }
    if (i < L_SUBFR) {  // converged: the rest repeat g
        const __m256i repeat = _mm256_set1_epi16(static_cast<Word16>(g));
        for (int k = 0; k < 3; k++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(gains + i + 16 * k), repeat);
    }
    const int32_t last = sig[L_SUBFR - 1] * g;  // g is the last gain now
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sig), scaled(load16_avx2(sig), load16_avx2(gains)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sig + 16), scaled(load16_avx2(sig + 16), load16_avx2(gains + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sig + 32),
                     _mm256_castsi256_si128(scaled(load8_avx2(sig + 32), load8_avx2(gains + 32))));
    overflow = last > (1 << 27) - 1 || last < -(1 << 27);
    return static_cast<Word16>(g);
}

// As agc_scalar, on the AVX2 energies and scaling.
Word16 agc_avx2(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
    if (n < 1) return agc_reference(sig_in, sig_out, n, past_gain, overflow);
    return agc_with(agc_energy_avx2, agc_scale_avx2, sig_in, sig_out, n, past_gain, overflow);
}

}  // namespace brenvo
