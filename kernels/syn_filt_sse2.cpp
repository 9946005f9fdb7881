// LP synthesis filter, four outputs per step: the taps that reach back
// before the step are a 4-lane FIR (pmaddwd on pairs of past outputs), the
// few taps inside the step stay scalar.
#include <emmintrin.h>

#include <cstring>

#include "shared_filters_sse2.h"
#include "syn_filt.h"

namespace brenvo {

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

}  // namespace brenvo
