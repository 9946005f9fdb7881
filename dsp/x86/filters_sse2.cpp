// The filters family at SSE2: Syn_filt four outputs per step, Residu,
// Pred_lt_3 and the high-pass section's FIR part eight per step (pmaddwd).

#include <emmintrin.h>

#include <cstring>

#include "filters.h"
#include "x86/sse2.h"

namespace brenvo {

// ---- Syn_filt ----
// LP synthesis filter, four outputs per step: the taps that reach back
// before the step are a 4-lane FIR (pmaddwd on pairs of past outputs), the
// few taps inside the step stay scalar.

namespace {

// Pair (j, j + 1) of coefficients in the lanes whose output reaches that far
// back before the step: lane k (output i + k) takes the taps j > k only, the
// others come from the outputs of the step itself. Only pairs 1 and 3 reach
// into the step.
__m128i tap_pair(const Word16* a, int j) {
    const __m128i pair = pair_sse2(a[j], a[j + 1]);
    if (j == 1) return _mm_and_si128(pair, _mm_set_epi16(0, 0, 0, 0, -1, 0, -1, -1));
    if (j == 3) return _mm_and_si128(pair, _mm_set_epi16(-1, 0, -1, -1, -1, -1, -1, -1));
    return pair;
}

// (y[n + k], y[n + k - 1]) for k = 0..3 from the working buffer (lanes that
// reach into the step read values their zero coefficients discard).
__m128i history_pairs(const Word16* y, int n) {
    const __m128i now = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + n));
    const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + n - 1));
    return _mm_unpacklo_epi16(now, before);
}

}  // namespace

void syn_filt_sse2(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                   Word32& overflow) {
    SynFiltBuffer w;
    std::memcpy(w.values, mem, sizeof(Word16) * M);
    const SynFiltBound b = syn_filt_bound(a, largest_magnitude_sse2(x, lg), largest_magnitude_sse2(mem, M));
    Word32 flag = overflow;
    int done = 0;
    if (b.fast) {
        const __m128i c1 = tap_pair(a, 1), c3 = tap_pair(a, 3), c5 = tap_pair(a, 5), c7 = tap_pair(a, 7),
                      c9 = tap_pair(a, 9);
        const int64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        Word16* out = w.values + M;  // out[n] = y[n], out[-10..-1] the memory
        while (done + 4 <= lg) {
            const int i = done;
            __m128i acc = _mm_madd_epi16(history_pairs(out, i - 1), c1);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(history_pairs(out, i - 3), c3));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(history_pairs(out, i - 5), c5));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(history_pairs(out, i - 7), c7));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(history_pairs(out, i - 9), c9));
            alignas(16) int32_t past[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(past), acc);

            // 64 bits: after an output beyond the cap the next sums may leave 32 bits.
            Word32 step_flag = flag;
            bool exceeded = false;
            const int64_t y0 = syn_filt_output(a0 * x[i] - past[0], b, step_flag, exceeded);
            const int64_t y1 = syn_filt_output(a0 * x[i + 1] - past[1] - a1 * y0, b, step_flag, exceeded);
            const int64_t y2 = syn_filt_output(a0 * x[i + 2] - past[2] - a1 * y1 - a2 * y0, b, step_flag, exceeded);
            const int64_t y3 =
                syn_filt_output(a0 * x[i + 3] - past[3] - a1 * y2 - a2 * y1 - a3 * y0, b, step_flag, exceeded);
            if (exceeded) break;  // the step may have left the bound: it is made again exactly
            out[i] = static_cast<Word16>(y0);
            out[i + 1] = static_cast<Word16>(y1);
            out[i + 2] = static_cast<Word16>(y2);
            out[i + 3] = static_cast<Word16>(y3);
            flag = step_flag;
            done += 4;
        }
        if (done + 4 > lg) done = syn_filt_fast_tail(a, x, w, done, lg, b, flag);
    }
    syn_filt_finish(a, x, w, done, lg, flag, y, mem, update);
    overflow = flag;
}

// ---- Residu ----
// LP inverse filter, eight outputs per step: tap pair (j, j + 1) multiplies
// (x[i - j], x[i - j - 1]) in each lane (pmaddwd).

void residu_sse2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (lg <= 0) return;
    if (!residu_bounded(a, largest_magnitude_sse2(x - M, lg + M))) return residu_reference(a, x, y, lg, overflow);

    const __m128i p0 = pair_sse2(a[0], a[1]), p2 = pair_sse2(a[2], a[3]), p4 = pair_sse2(a[4], a[5]),
                  p6 = pair_sse2(a[6], a[7]), p8 = pair_sse2(a[8], a[9]), p10 = pair_sse2(a[10], 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(2048);
    const __m128i above = _mm_set1_epi32(0x07fff7ff);  // see q12_filter_output
    const __m128i below = _mm_set1_epi32(-(1 << 27));
    __m128i saturated = zero;
    int i = 0;
    for (; i + 8 <= lg; i += 8) {
        __m128i lo = zero, hi = zero;
        const auto pair = [&](int j, __m128i taps) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - j));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - j - 1));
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
    Word32 flag = overflow;
    if (_mm_movemask_epi8(saturated) != 0) flag = 1;
    residu_plain(a, x, y, i, lg, flag);
    overflow = flag;
}

// ---- Pred_lt_3 ----
// Fractional-delay interpolation, eight outputs per step: tap pair i
// multiplies (x0[j - i], x0[j + 1 + i]) in each lane (pmaddwd).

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

// ---- High_pass ----
// Second-order high-pass section: the block's largest input and its FIR
// part eight samples per step (pmaddwd on the pairs (x0, x1) and (x2, 0)),
// the recursion in the portable block loop.

void high_pass_sse2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow) {
    const __m128i taps01 = pair_sse2(b[0], b[1]), taps2 = pair_sse2(b[2], 0);
    const auto fir = [taps01, taps2](const Word16* in, int n, int32_t bias_value, int32_t* out) {
        const __m128i bias = _mm_set1_epi32(bias_value);
        for (int k = 0; k < n; k += 8) {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 2));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 1));
            const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
            const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x0, x1), taps01),
                                             _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x2, x2), taps2), bias));
            const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x0, x1), taps01),
                                             _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x2, x2), taps2), bias));
            _mm_store_si128(reinterpret_cast<__m128i*>(out + k), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + k + 4), hi);
        }
    };
    high_pass_blocks<8>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude_sse2, fir);
}

}  // namespace brenvo
