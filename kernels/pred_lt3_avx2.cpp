// Fractional-delay interpolation, sixteen outputs per step (eight where the
// delay is too short for sixteen): even and odd outputs in separate lanes,
// so that tap pair m multiplies (x0[j - 9 + 2m], x0[j - 8 + 2m]) straight
// from one unaligned load (vpmaddwd, no unpacking); the two halves are
// rounded, packed and interleaved back. The taps and the bound of each phase
// are made once per process.
#include <immintrin.h>

#include "pred_lt3.h"
#include "shared_filters_avx2.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

struct PhaseTaps {
    __m256i pairs[10];  // (w[2m], w[2m + 1]) in every lane
    int32_t cap;        // largest sample magnitude the bound allows
};

struct PhaseTable {
    PhaseTaps phase[3];
};

// Taps w[0..19] on x0[j - 9 .. j + 10] for each of the reference's frac
// after negate (and add): w[9 - i] = inter_3l[p + 3 i], w[10 + i] = inter_3l[3 - p + 3 i].
PhaseTable make_phase_table() {
    PhaseTable t;
    for (int p = 0; p < 3; p++) {
        Word16 w[20];
        int32_t sum = 0;  // sum |w| <= 59398
        for (int i = 0; i < 10; i++) {
            w[9 - i] = inter_3l[p + 3 * i];
            w[10 + i] = inter_3l[3 - p + 3 * i];
            sum += magnitude(w[9 - i]) + magnitude(w[10 + i]);
        }
        for (int m = 0; m < 10; m++)
            t.phase[p].pairs[m] = pair_avx2(w[2 * m], w[2 * m + 1]);
        t.phase[p].cap = static_cast<int32_t>(kUndoubledLimit / sum);
    }
    return t;
}

const PhaseTaps& phase_taps(int phase) {
    static const PhaseTable table = make_phase_table();
    return table.phase[phase];
}

// Sums of outputs j = b + 2q (even) and b + 2q + 1 (odd), q = 0..7, of x0
// with the taps: pair m of an even output starts at x0[j - 9 + 2m].
inline void interpolate(const Word16* x0, int b, const __m256i* pairs, __m256i& even, __m256i& odd) {
    even = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + b - 9)), pairs[0]);
    odd = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + b - 8)), pairs[0]);
#pragma GCC unroll 9
    for (int m = 1; m < 10; m++) {
        const Word16* p = x0 + b - 9 + 2 * m;
        even = _mm256_add_epi32(even, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), pairs[m]));
        odd = _mm256_add_epi32(odd, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), pairs[m]));
    }
}

// The same for q = 0..3.
inline void interpolate(const Word16* x0, int b, const __m256i* pairs, __m128i& even, __m128i& odd) {
    even = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x0 + b - 9)), _mm256_castsi256_si128(pairs[0]));
    odd = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x0 + b - 8)), _mm256_castsi256_si128(pairs[0]));
#pragma GCC unroll 9
    for (int m = 1; m < 10; m++) {
        const Word16* p = x0 + b - 9 + 2 * m;
        const __m128i pair = _mm256_castsi256_si128(pairs[m]);
        even = _mm_add_epi32(even, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pair));
        odd = _mm_add_epi32(odd, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), pair));
    }
}

// round(2 s) = (s + 0x4000) >> 15, which packs to 32767 exactly where the rounding saturates.
inline __m256i rounded(__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(0x4000)), 15); }
inline __m128i rounded(__m128i s) { return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(0x4000)), 15); }

// Any of the 16-bit outputs beyond the cap (as magnitudes, 32768 for -32768).
inline bool beyond(__m128i out, __m128i cap) {
    const __m128i m = _mm_abs_epi16(out);
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_max_epu16(m, cap), cap)) != 0xffff;
}

// Whether the rounding of the last output saturated: its plain sum (within the bound) from 0x3fffc000 on.
Word32 last_output_saturated(const Word16* exc, int T0, int frac, int L_subfr) {
    const PredLt3Setup s = pred_lt_3_setup(exc, T0, frac, L_subfr);
    const Word16* p = s.x0 + L_subfr - 1 - 9;
    int32_t sum = 0;
    for (int m = 0; m < 20; m++) sum += s.w[m] * p[m];
    return sum >= 0x3fffc000 ? 1 : 0;
}

}  // namespace

void pred_lt_3_avx2(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow) {
    // A phase of -1..1 and D >= 18, as pred_lt_3_setup asks.
    const int D = T0 + (frac == 1 ? 1 : 0);
    if (frac < -1 || frac > 1 || D < 18) return pred_lt_3_reference(exc, T0, frac, L_subfr, overflow);
    const PhaseTaps& taps = phase_taps(frac == 1 ? 2 : -frac);
    const Word16* x0 = exc - D;
    // The history read: exc[-D-9 .. -1], or less when the call ends before it.
    const int last = L_subfr - 1 - D + 10 < -1 ? L_subfr - 1 - D + 10 : -1;
    if (largest_magnitude_avx2(exc - D - 9, last + D + 10) > taps.cap)
        return pred_lt_3_reference(exc, T0, frac, L_subfr, overflow);
    const bool reads_outputs = D - 10 < L_subfr;
    const __m128i cap = _mm_set1_epi16(static_cast<int16_t>(taps.cap));
    // Packed (even 0..3, odd 0..3) words back in output order.
    const __m128i interleave = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);

    int j = 0;
    bool within = true;
    // Sixteen outputs read x0 up to j + 25 = exc[j + 25 - D], made before the step when D >= 26.
    if (D >= 26) {
        for (; j + 16 <= L_subfr; j += 16) {
            __m256i even, odd;
            interpolate(x0, j, taps.pairs, even, odd);
            const __m256i packed = _mm256_packs_epi32(rounded(even), rounded(odd));
            const __m256i out = _mm256_shuffle_epi8(packed, _mm256_broadcastsi128_si256(interleave));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(exc + j), out);
            if (reads_outputs && (beyond(_mm256_castsi256_si128(out), cap) || beyond(_mm256_extracti128_si256(out, 1), cap))) {
                within = false;
                j += 16;
                break;
            }
        }
    }
    for (; within && j + 8 <= L_subfr; j += 8) {
        __m128i even, odd;
        interpolate(x0, j, taps.pairs, even, odd);
        const __m128i out = _mm_shuffle_epi8(_mm_packs_epi32(rounded(even), rounded(odd)), interleave);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(exc + j), out);
        if (reads_outputs && beyond(out, cap)) {
            within = false;
            j += 8;
            break;
        }
    }
    Word32 flag = frac == 1 ? 0 : overflow;  // the reference's add writes the flag for this phase
    if (j == L_subfr) {
        // The flag is rewritten per output: only the last one's rounding
        // counts, and only an output of 32767 may have saturated.
        if (L_subfr > 0) flag = exc[L_subfr - 1] == MAX_16 ? last_output_saturated(exc, T0, frac, L_subfr) : 0;
        overflow = flag;
        return;
    }
    // Outputs left over one at a time; after a step beyond the cap (whose own
    // outputs read only samples within it) all with the operators.
    PredLt3Setup s = pred_lt_3_setup(exc, T0, frac, L_subfr);
    s.largest = within ? taps.cap : taps.cap + 1;
    pred_lt_3_finish(exc, s, j, L_subfr, flag);
    overflow = flag;
}

}  // namespace brenvo
