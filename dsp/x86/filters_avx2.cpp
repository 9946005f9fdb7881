// The filters family at AVX2.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "filters.h"
#include "tab_ld8a.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- Syn_filt ----
// LP synthesis filter, eight outputs per step in 32-bit lanes: the taps that
// reach back before the step are an 8-lane FIR (vpmaddwd on a buffer that
// holds each output beside the one before it), the taps inside the step are
// applied lane by lane as each output is made (a broadcast and one vpmaddwd).
// No output is tested on its own: the step's outputs are checked against the
// call's cap after the step. Every output within the cap (which is below
// 32768) shows, output after output, that each sum read only outputs within
// the cap, so none of its partial sums saturated, and that neither the shift
// nor the rounding saturated (either gives a plain output of 32768 or more in
// magnitude): the plain lanes were exact. A step with an output beyond the
// cap is made again with the operators, and so is the rest of the call.

namespace {

// Lane k of the pair (a[j], a[j + 1]) keeps the taps that reach back before
// the step (tap j reads y[i + k - j], before the step when j > k).
constexpr int32_t keep(int j, int k) {
    return static_cast<int32_t>((j > k ? 0xffffu : 0u) | (j + 1 > k ? 0xffff0000u : 0u));
}

inline __m256i tap_pair(const Word16* a, int j) {
    int32_t pair;  // a[j] in the low half, a[j + 1] in the high half
    std::memcpy(&pair, a + j, sizeof pair);
    return _mm256_and_si256(_mm256_set1_epi32(pair),
                            _mm256_setr_epi32(keep(j, 0), keep(j, 1), keep(j, 2), keep(j, 3), keep(j, 4),
                                              keep(j, 5), keep(j, 6), keep(j, 7)));
}

// Byte shuffles that move the last count of eight words to the front and
// zero the rest, count = 1..7 (row 0 unused).
struct TailShuffles {
    alignas(16) int8_t rows[8][16];
};
constexpr TailShuffles tail_shuffles() {
    TailShuffles t{};
    for (int count = 0; count < 8; count++)
        for (int b = 0; b < 16; b++) t.rows[count][b] = static_cast<int8_t>(b < 2 * count ? b + 2 * (8 - count) : -1);
    return t;
}
constexpr TailShuffles kTailShuffleTable = tail_shuffles();
constexpr const int8_t (&kTailShuffle)[8][16] = kTailShuffleTable.rows;

// vpermd indices that take output k to the lanes after it: lane m > k reads
// lane k. The lanes up to k read themselves, which inside[] multiplies by
// zero; a broadcast of k would do the same, but the compiler builds a
// broadcast in three instructions per call and loads a vector in one.
constexpr int32_t feed_index(int k, int m) { return m > k ? k : m; }

// p, unknown to the optimiser: loads through it stay in the loop as memory
// operands instead of being hoisted into registers that are then spilled
// (a copy of each vector per call).
inline const int32_t* opaque(const int32_t* p) {
    __asm__("" : "+r"(p));
    return p;
}

// Output pairs (y[n], y[n - 1]) as 32-bit values from n = -9 on: 9 from the
// memory, 90 outputs and a step's reach past the last one.
constexpr int kPairsBefore = 9;
struct OutputPairs {
    alignas(32) int32_t values[kPairsBefore + 90 + 8 + 9];
};

}  // namespace

void syn_filt_avx2(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                   Word32& overflow) {
    // The memory, then the outputs (room for the last step's eight).
    alignas(16) Word16 history[M + 90 + 8];
    std::memcpy(history, mem, sizeof(Word16) * M);
    int done = 0;
    // The bound of syn_filt.h with a cap below 32768: |a0| max|x| + fed cap <= MAX_32 / 2.
    const int64_t head = static_cast<int64_t>(detail::magnitude(a[0])) * largest_magnitude_avx2(x, lg);
    const int32_t fed = fed_back_taps_avx2(a);
    const int64_t room = head > detail::kUndoubledLimit ? -1 : fed == 0 ? MAX_16 : (detail::kUndoubledLimit - head) / fed;
    const int32_t cap = static_cast<int32_t>(room < MAX_16 ? room : MAX_16);
    if (largest_magnitude_avx2(mem, M) <= cap) {  // so cap >= 0: the bound holds
        // The memory's pairs, read before y is written (mem may lie in y).
        OutputPairs pairs;
        int32_t* p = pairs.values + kPairsBefore;  // p[n] = (y[n], y[n - 1])
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem + 1));
        __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mem + 2));  // y[-8..-1]
        // The lanes that take only tap j + 1 of a pair read p[i] of a step at
        // i: its high half y[i - 1] is written ahead (p[0] here, p[i + 8] by
        // each step), with a zero low half that tap j (kept out) multiplies.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 1), _mm256_setzero_si256());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p - 3), _mm_unpackhi_epi16(_mm_setzero_si128(), prev));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p - 9), _mm_unpacklo_epi16(m1, m0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p - 5), _mm_unpackhi_epi16(m1, m0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p - 4), _mm_unpackhi_epi16(prev, m1));

        const __m256i c1 = tap_pair(a, 1), c3 = tap_pair(a, 3), c5 = tap_pair(a, 5), c7 = tap_pair(a, 7),
                      c9 = tap_pair(a, 9);
        // a0 x + 2048 (the rounding) from the pair (x, 1).
        const __m256i head_pair = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a[0]) | (2048u << 16)));
        const __m256i one_high = _mm256_set1_epi32(0x10000);
        // Lane m of inside[8 - k ...] is a[m - k] for m > k, else 0 (a pair with a zero high half).
        alignas(32) int32_t inside[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(inside), _mm256_setzero_si256());
        _mm256_store_si256(reinterpret_cast<__m256i*>(inside + 8),
                           _mm256_blend_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                              _mm256_setzero_si256(), 1));
        const __m256i cap_lanes = _mm256_set1_epi32(cap);
        const __m256i lane_index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

        // One step of eight outputs from i on, the first count of them kept
        // (count is 8 but in a call's last step); false when one is beyond
        // the cap (the step is then made again with the operators).
        const auto step = [&](int i, __m128i x16, int count) __attribute__((always_inline)) {
            const __m256i xv = _mm256_or_si256(_mm256_cvtepu16_epi32(x16), one_high);
            __m256i fir = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1)), c1);
            fir = _mm256_add_epi32(fir, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 3)), c3));
            fir = _mm256_add_epi32(fir, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 5)), c5));
            fir = _mm256_add_epi32(fir, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 7)), c7));
            fir = _mm256_add_epi32(fir, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 9)), c9));
            __m256i acc = _mm256_sub_epi32(_mm256_madd_epi16(xv, head_pair), fir);
            // Output k = (sum + 2048) >> 12 leaves lane k and feeds the lanes after it.
            const int32_t* taps_inside = opaque(inside);
#pragma GCC unroll 7
            for (int k = 0; k < 7; k++) {
                const __m256i lanes = _mm256_setr_epi32(feed_index(k, 0), feed_index(k, 1), feed_index(k, 2), feed_index(k, 3),
                                                        feed_index(k, 4), feed_index(k, 5), feed_index(k, 6), feed_index(k, 7));
                const __m256i t = _mm256_srai_epi32(acc, 12);
                // Output 0 is lane 0: a broadcast, with no index register.
                const __m256i out = k == 0 ? _mm256_broadcastd_epi32(_mm256_castsi256_si128(t))
                                           : _mm256_permutevar8x32_epi32(t, lanes);
                acc = _mm256_sub_epi32(
                    acc, _mm256_madd_epi16(out, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps_inside + (8 - k)))));
            }
            const __m256i t = _mm256_srai_epi32(acc, 12);
            __m256i beyond = _mm256_cmpgt_epi32(_mm256_abs_epi32(t), cap_lanes);
            if (count < 8) beyond = _mm256_and_si256(beyond, _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane_index));
            if (!_mm256_testz_si256(beyond, beyond)) return false;

            const __m128i v = _mm_packs_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(history + M + i), v);
            const __m128i before = _mm_alignr_epi8(v, prev, 14);  // y[i - 1 .. i + 6]
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 9), _mm256_setzero_si256());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 5), _mm_unpackhi_epi16(_mm_setzero_si128(), v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_unpacklo_epi16(v, before));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), _mm_unpackhi_epi16(v, before));
            prev = v;
            if (count == 8) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), v);
            } else {  // 4, 2 and 1 outputs as count has them, with no store past y[i + count - 1]
                Word16* out = y + i;
                __m128i rest = v;
                if (count & 4) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rest);
                    rest = _mm_srli_si128(rest, 8);
                    out += 4;
                }
                if (count & 2) {
                    const int32_t pair = _mm_cvtsi128_si32(rest);
                    std::memcpy(out, &pair, sizeof pair);
                    rest = _mm_srli_si128(rest, 4);
                    out += 2;
                }
                if (count & 1) *out = static_cast<Word16>(_mm_cvtsi128_si32(rest));
            }
            return true;
        };
        // Whole steps, then the last few outputs of a call that is not whole
        // steps, with no read past x: the last eight inputs moved down (a
        // shuffle that zeroes the lanes past the call), or a copy for a call
        // shorter than a step.
        bool within = true;
        for (; done + 8 <= lg; done += 8) {
            within = step(done, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + done)), 8);
            if (!within) break;
        }
        if (within && done < lg) {
            const int count = lg - done;
            __m128i x16;
            if (lg >= 8) {
                x16 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + (lg - 8))),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(kTailShuffle[count])));
            } else {
                alignas(16) Word16 x_tail[8];
                for (int k = 0; k < 8; k++) x_tail[k] = k < count ? x[done + k] : 0;
                x16 = _mm_load_si128(reinterpret_cast<const __m128i*>(x_tail));
            }
            if (step(done, x16, count)) done = lg;
        }
        if (done == lg) {
            if (update != 0) std::memcpy(mem, history + lg, sizeof(Word16) * M);  // y[lg - 10..lg - 1]
            return;  // nothing saturated: the flag stays
        }
    }
    SynFiltBuffer w;
    std::memcpy(w.values, history, sizeof(Word16) * static_cast<size_t>(M + done));
    Word32 flag = overflow;
    syn_filt_finish(a, x, w, done, lg, flag, y, mem, update);
    overflow = flag;
}

// ---- Residu ----
// LP inverse filter, sixteen outputs per step: even and odd outputs in
// separate lanes, so that tap pair (j + 1, j) multiplies (x[n - j - 1],
// x[n - j]) straight from one unaligned load (vpmaddwd, no unpacking); tap 0
// pairs with a zero tap on x[n - 1], so nothing past x[n] is read. The two
// halves are rounded, packed and interleaved back.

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
inline __m256i residu_rounded(__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(2048)), 12); }
inline __m128i residu_rounded(__m128i s) { return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(2048)), 12); }

}  // namespace

void residu_avx2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (lg <= 0) return;
    // The bound of residu.h: sum |a| * max |x[-10..lg-1]| <= MAX_32 / 2.
    const int64_t taps_sum = detail::magnitude(a[0]) + fed_back_taps_avx2(a);
    if (taps_sum * largest_magnitude_avx2(x - M, lg + M) > detail::kUndoubledLimit)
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
        const __m256i out = _mm256_shuffle_epi8(_mm256_packs_epi32(residu_rounded(even), residu_rounded(odd)),
                                                _mm256_broadcastsi128_si256(interleave));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), out);
    }
    if (i + 8 <= lg) {
        __m128i even, odd;
        filter<__m128i, load128, madd128, add128>(x, i, t, even, odd);
        saturated = _mm256_or_si256(saturated, _mm256_castsi128_si256(_mm_or_si128(saturating(even), saturating(odd))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i),
                         _mm_shuffle_epi8(_mm_packs_epi32(residu_rounded(even), residu_rounded(odd)), interleave));
        i += 8;
    }
    Word32 flag = overflow;
    if (!_mm256_testz_si256(saturated, saturated)) flag = 1;
    if (i < lg) residu_plain(a, x, y, i, lg, flag);
    overflow = flag;
}

// ---- Pred_lt_3 ----
// Fractional-delay interpolation, sixteen outputs per step (eight where the
// delay is too short for sixteen): even and odd outputs in separate lanes,
// so that tap pair m multiplies (x0[j - 9 + 2m], x0[j - 8 + 2m]) straight
// from one unaligned load (vpmaddwd, no unpacking); the two halves are
// rounded, packed and interleaved back. The taps and the bound of each phase
// are made once per process.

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
            sum += detail::magnitude(w[9 - i]) + detail::magnitude(w[10 + i]);
        }
        for (int m = 0; m < 10; m++)
            t.phase[p].pairs[m] = pair_avx2(w[2 * m], w[2 * m + 1]);
        t.phase[p].cap = static_cast<int32_t>(detail::kUndoubledLimit / sum);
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
inline __m256i pred_rounded(__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(0x4000)), 15); }
inline __m128i pred_rounded(__m128i s) { return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(0x4000)), 15); }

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
            const __m256i packed = _mm256_packs_epi32(pred_rounded(even), pred_rounded(odd));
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
        const __m128i out = _mm_shuffle_epi8(_mm_packs_epi32(pred_rounded(even), pred_rounded(odd)), interleave);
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

// ---- High_pass ----
// Second-order high-pass section: the block's largest input and its FIR
// part sixteen samples per step (vpmaddwd on the pairs (x0, x1) and (x2, 0),
// the bias added), the recursion in the portable block loop.

void high_pass_avx2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow) {
    const __m256i taps01 = pair_avx2(b[0], b[1]), taps2 = pair_avx2(b[2], 0);
    const auto fir = [taps01, taps2](const Word16* in, int n, int32_t bias_value, int32_t* out) {
        const __m256i bias = _mm256_set1_epi32(bias_value);
        for (int k = 0; k < n; k += 16) {
            const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k + 2));
            const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k + 1));
            const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
            // Per 128-bit half: lo holds outputs 0-3 and 8-11, hi 4-7 and 12-15.
            const __m256i lo =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x0, x1), taps01),
                                 _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x2, x2), taps2), bias));
            const __m256i hi =
                _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x0, x1), taps01),
                                 _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x2, x2), taps2), bias));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute2x128_si256(lo, hi, 0x20));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + k + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
        }
    };
    high_pass_blocks<16>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude_avx2, fir);
}

// ---- Weight_Az ----
// Weight_Az for the codec's own factors: their powers from a table, the
// products with the coefficients all at once (vpmulhrsw is the rounding of 2 a fac).

// As weight_az_scalar: with gamma > -32768 nothing saturates and the flag
// stays. mulhrs gives ((a fac >> 14) + 1) >> 1 = (2 a fac + 32768) >> 16,
// which no lane can overflow as |fac| < 32768.
void weight_az_avx2(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    const Word16* powers = known_gamma_powers(gamma);  // the codec's factors, none of them -32768
    if (powers == nullptr || m != M) {
        weight_az_scalar(a, gamma, m, ap, overflow);
        return;
    }
    alignas(32) Word16 coefficients[16] = {};
    std::memcpy(coefficients, a, sizeof(Word16) * (M + 1));
    const __m256i products =
        _mm256_mulhrs_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(coefficients)),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(powers)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(coefficients), products);
    ap[0] = a[0];
    std::memcpy(ap + 1, coefficients + 1, sizeof(Word16) * M);
}

}  // namespace brenvo
