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
#include <immintrin.h>

#include <cstring>

#include "shared_filters_avx2.h"
#include "syn_filt.h"

namespace brenvo {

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
    const int64_t head = static_cast<int64_t>(magnitude(a[0])) * largest_magnitude_avx2(x, lg);
    const int32_t fed = fed_back_taps_avx2(a);
    const int64_t room = head > kUndoubledLimit ? -1 : fed == 0 ? MAX_16 : (kUndoubledLimit - head) / fed;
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

}  // namespace brenvo
