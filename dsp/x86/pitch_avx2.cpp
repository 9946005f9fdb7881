// The pitch family at AVX2.

#include <immintrin.h>

#include <cstring>

#include "pitch.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- The multiply-accumulate chain ----
// Multiply-accumulate chain, 16 products per step with vpmaddwd.

namespace {

// The eight 32-bit lanes summed in 64 bits, without a trip through memory.
int64_t lane_sum(__m256i v) {
    __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                    _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
}

}  // namespace

Word32 mac_chain_avx2(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    __m256i xy = _mm256_setzero_si256();
    __m256i xx = _mm256_setzero_si256();
    __m256i yy = _mm256_setzero_si256();
    __m256i seen = _mm256_setzero_si256();  // OR of every energy lane so far
    auto step = [&](__m256i a, __m256i b) {
        xy = _mm256_add_epi32(xy, _mm256_madd_epi16(a, b));
        xx = _mm256_add_epi32(xx, _mm256_madd_epi16(a, a));
        yy = _mm256_add_epi32(yy, _mm256_madd_epi16(b, b));
        seen = _mm256_or_si256(seen, _mm256_or_si256(xx, yy));
    };
    int i = 0;
    for (; i + 16 <= n; i += 16)
        step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)));
    if (i + 8 <= n) {  // 8 more, upper half zero
        step(_mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i))),
             _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
        i += 8;
    }
    // Energy lanes at 2^31 or above: see pitch.h.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(seen)) != 0) return mac_chain_reference(acc, x, y, n, overflow);
    return mac_chain_finish({lane_sum(xy), lane_sum(xx) + lane_sum(yy)}, i, acc, x, y, n, overflow);
}

// ---- Pitch_ol_fast ----
// Open-loop pitch on AVX2. Correlations take 8 delays a pass: with the
// lagged signal stored as overlapping pairs (y[m], y[m+1]) in 32-bit words,
// the 8 delays' next two products are one vpmaddwd of a broadcast pair of x
// with 8 consecutive words, so no horizontal sums are left. The parity split
// and the energies run 16 samples a step.

namespace {

__m256i load(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// One delay: a dot product of n terms, 16 a step.
Word32 dot(const Word16* x, const Word16* y, int n) {
    __m256i acc = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= n; i += 16) acc = _mm256_add_epi32(acc, _mm256_madd_epi16(load(x + i), load(y + i)));
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    for (; i + 8 <= n; i += 8)
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
}

constexpr int kMaxPairs = 120;  // pairs stored: at most count + n + 12

// Delays 0..count-1 (count >= 8, n + count <= kMaxPairs - 12, n even); N is
// n when known at compile time (the codec's 40 terms, fully unrolled), else 0.
template <int N>
void correlations_by_8(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    if (N != 0) n = N;
    const int lanes = (count + 7) & ~7, first = -(lanes - 1);
    // pair[m - first] holds (y[m], y[m + 1]) for m = first .. n - 2 (and a little more).
    uint32_t pair[kMaxPairs];
    for (int m = first; m < n - 1; m += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + m));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + m + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + (m - first)), _mm_unpacklo_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + (m - first + 4)), _mm_unpackhi_epi16(a, b));
    }
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (int k0 = 0; k0 < count; k0 += 8) {
        // Lane l holds delay k0 + 7 - l, whose products at terms i, i + 1 take pair m = i - k0 - 7 + l.
        const uint32_t* p = pair + (-first - 7 - k0);  // index lanes - 8 - k0 >= 0: no pointer leaves the array
        __m256i acc = _mm256_setzero_si256();
#pragma GCC unroll 20
        for (int i = 0; i < n; i += 2) {
            int32_t xi;
            __builtin_memcpy(&xi, x + i, sizeof xi);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_set1_epi32(xi),
                                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i))));
        }
        acc = _mm256_permutevar8x32_epi32(acc, reverse);
        if (k0 + 8 <= count) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k0), acc);
        } else {
            alignas(32) Word32 rest[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(rest), acc);
            for (int k = k0; k < count; k++) out[k] = rest[k - k0];
        }
    }
}

void correlations_avx2(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    if (count < 8 || n % 2 != 0 || count + n > kMaxPairs - 12) {
        for (int k = 0; k < count; k++) out[k] = dot(x, y - k, n);
    } else if (n == L_FRAME / 2) {
        correlations_by_8<L_FRAME / 2>(x, y, n, count, out);
    } else {
        correlations_by_8<0>(x, y, n, count, out);
    }
}

void split_avx2(const Word16* signal, Word16* even, Word16* odd) {
    // Low and high 16 bits of every 32-bit word of a and b, in order.
    auto halves = [](__m256i a, __m256i b, __m256i& low, __m256i& high) {
        low = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16), _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16)),
            _MM_SHUFFLE(3, 1, 2, 0));
        high = _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16)),
                                        _MM_SHUFFLE(3, 1, 2, 0));
    };
    __m256i low, high;
    // Samples -143 .. 48, 32 a step: odd ones first in each word.
    for (int j = 0; j < 6; j++) {
        halves(load(signal - 143 + 32 * j), load(signal - 127 + 32 * j), low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + 16 * j), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + 16 * j + 1), high);
    }
    // Samples 48 .. 79: even ones first, even[96..111] and odd[96..111].
    halves(load(signal + 48), load(signal + 64), low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + 96), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + 96), high);
}

int64_t energy_avx2(const Word16* v, int n) {
    // Each 32-bit lane of a square pair is at most 2^31: read unsigned, widened to 64 bits.
    __m256i acc = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i w = load(v + i);
        const __m256i s = _mm256_madd_epi16(w, w);
        acc = _mm256_add_epi64(acc, _mm256_add_epi64(_mm256_unpacklo_epi32(s, zero), _mm256_unpackhi_epi32(s, zero)));
    }
    if (i + 8 <= n) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        const __m256i s = _mm256_cvtepu32_epi64(_mm_madd_epi16(w, w));
        acc = _mm256_add_epi64(acc, s);
        i += 8;
    }
    __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
    int64_t e = _mm_cvtsi128_si64(sum);
    for (; i < n; i++) e += v[i] * v[i];
    return e;
}

int first_max_avx2(const Word32* v, int n) {
    const int whole = n & ~7;
    if (whole == 0) return pitch_ol_first_max_portable(v, n);
    auto at = [&](int i) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i)); };
    __m256i m = at(0);
    for (int i = 8; i < whole; i += 8) m = _mm256_max_epi32(m, at(i));
    m = _mm256_max_epi32(m, _mm256_permute2x128_si256(m, m, 1));
    m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    Word32 max = _mm256_cvtsi256_si32(m);
    int tail = -1;  // the first of the tail above every whole step
    for (int i = whole; i < n; i++)
        if (v[i] > max) {
            max = v[i];
            tail = i;
        }
    if (tail >= 0) return tail;
    // The first lane equal to the maximum (there is one).
    for (int i = 0;; i += 8) {
        const int equal = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(m, at(i))));
        if (equal != 0) return i + __builtin_ctz(static_cast<unsigned>(equal));
    }
}

}  // namespace

Word16 pitch_ol_avx2(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    static constexpr OlKernels avx2{correlations_avx2, split_avx2, energy_avx2, first_max_avx2};
    return pitch_ol_with(avx2, signal, pit_max, L_frame, overflow);
}

// ---- Pitch_fr3_fast's integer delay ----
// Closed-loop pitch search: 8 delays per vector, two taps per multiply-add.

Word16 pitch_search_avx2(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    if (t_max < t_min) return t_min;
    const int span = t_max - t_min;  // the windows of the encoder span at most 9
    if (span > 15) return pitch_search_scalar(dn, exc, t_min, t_max, overflow);

    // w[n] = exc[n - t_max] for the samples the delays read, zeros after them.
    const int length = L_SUBFR + span;
    alignas(32) Word16 w[80] = {};
    std::memcpy(w, exc - t_max, sizeof(Word16) * static_cast<size_t>(length));
    const __m256i d0 = load40_avx2(dn, 0), d1 = load40_avx2(dn, 16), d2 = load40_avx2(dn, 32);
    int64_t e_exc = 0;
    for (int n = 0; n < length; n += 16)
        e_exc += squares_avx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(w + n)));
    if (!detail::products_bound(squares_avx2(d0) + squares_avx2(d1) + squares_avx2(d2), e_exc))
        return pitch_search_reference(dn, exc, t_min, t_max, overflow);

    alignas(32) int32_t pairs[64];
    pairs_avx2(w, pairs, 64);

    // Lane k of block b is the delay t = t_max - 8 b - k: its sample
    // exc[i - t] is w[i + 8 b + k], so the lanes read consecutive pairs.
    alignas(32) int32_t corr[16];
    for (int block = 0; block * 8 <= span; block++) {
        const __m256i acc = correlate_avx2<L_SUBFR>(pairs + 8 * block, dn);
        alignas(32) int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_slli_epi32(acc, 1));
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) {
            const int t = t_max - 8 * block - k;
            if (t >= t_min) corr[t - t_min] = lanes[k];
        }
    }
    return pitch_choice(corr, t_min, t_max, overflow);
}

}  // namespace brenvo
