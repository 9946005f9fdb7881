// Int_qlpc: the four LSP polynomials of a frame (both subframes, both
// halves) side by side in the four 32-bit lanes of one register.
#include <immintrin.h>

#include <cstring>

#include "decoder_params.h"

namespace brenvo {

namespace {

// The ten LSPs of a vector as lanes of 16 bits (eight) and the last two.
struct LspHalves {
    __m128i first8, last2;
};

LspHalves load_lsp(const Word16* lsp) {
    int32_t tail;
    std::memcpy(&tail, lsp + 8, sizeof tail);
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(lsp)), _mm_cvtsi32_si128(tail)};
}

}  // namespace

// As lsp_pol_scalar, lane by lane: lane 0 the even LSPs of the mean vector,
// lane 1 its odd ones, lanes 2 and 3 those of lsp_new. The scalar proof holds
// in 32 bits: with every coefficient in [-2^29, 2^29) the product (f >> 1) q
// >> 15 is hi q + ((lo q) >> 15) with hi = f >> 16 (|hi q| <= 2^28) and lo =
// (f >> 1) & 0x7fff, and f[k] + f[k-2] - 4 t stays in [-2^31, 2^31). So the
// first coefficient out of range is computed exactly and caught; later ones
// may wrap, but then int_qlpc_scalar (with its fallbacks) gives the result.
// The folded sums then stay within [-2^31, 2^31) and only their low 16 bits
// after the shift by 13 are kept, which a wrap of the rounding add leaves
// as they are. All in range: no operator saturated and the last ones wrote 0.
void int_qlpc_avx2(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    const LspHalves n = load_lsp(lsp_new), o = load_lsp(lsp_old);
    const __m128i mean8 = _mm_add_epi16(_mm_srai_epi16(n.first8, 1), _mm_srai_epi16(o.first8, 1));
    const __m128i mean2 = _mm_add_epi16(_mm_srai_epi16(n.last2, 1), _mm_srai_epi16(o.last2, 1));
    const __m128i pairs03 = _mm_unpacklo_epi32(mean8, n.first8);  // m0 m1 n0 n1 m2 m3 n2 n3
    const __m128i pairs47 = _mm_unpackhi_epi32(mean8, n.first8);  // m4 m5 n4 n5 m6 m7 n6 n7
    const __m128i q[5] = {_mm_cvtepi16_epi32(pairs03), _mm_cvtepi16_epi32(_mm_srli_si128(pairs03, 8)),
                          _mm_cvtepi16_epi32(pairs47), _mm_cvtepi16_epi32(_mm_srli_si128(pairs47, 8)),
                          _mm_cvtepi16_epi32(_mm_unpacklo_epi32(mean2, n.last2))};

    const __m128i low15 = _mm_set1_epi32(0x7fff), bias = _mm_set1_epi32(1 << 29);
    __m128i spread = _mm_setzero_si128();  // OR of (coefficient + 2^29): below 2^30 while all are in range
    const auto step = [&](__m128i fk, __m128i fk1, __m128i fk2, __m128i qv) {
        const __m128i half = _mm_srai_epi32(fk1, 1);
        const __m128i t = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(half, 15), qv),
                                        _mm_srai_epi32(_mm_mullo_epi32(_mm_and_si128(half, low15), qv), 15));
        const __m128i r = _mm_sub_epi32(_mm_add_epi32(fk, fk2), _mm_slli_epi32(t, 2));
        spread = _mm_or_si128(spread, _mm_add_epi32(r, bias));
        return r;
    };
    const auto less_2q = [](__m128i f1, __m128i qv) { return _mm_sub_epi32(f1, _mm_slli_epi32(qv, 10)); };
    const __m128i g0 = _mm_set1_epi32(1 << 24);
    __m128i g1 = less_2q(_mm_setzero_si128(), q[0]);
    __m128i g2 = step(g0, g1, g0, q[1]);
    g1 = less_2q(g1, q[1]);
    __m128i g3 = step(g1, g2, g1, q[2]);
    g2 = step(g2, g1, g0, q[2]);
    g1 = less_2q(g1, q[2]);
    __m128i g4 = step(g2, g3, g2, q[3]);
    g3 = step(g3, g2, g1, q[3]);
    g2 = step(g2, g1, g0, q[3]);
    g1 = less_2q(g1, q[3]);
    const __m128i g5 = step(g3, g4, g3, q[4]);
    g4 = step(g4, g3, g2, q[4]);
    g3 = step(g3, g2, g1, q[4]);
    g2 = step(g2, g1, g0, q[4]);
    g1 = less_2q(g1, q[4]);
    if (!_mm_testz_si128(spread, _mm_set1_epi32(static_cast<int32_t>(0xc0000000u)))) {
        int_qlpc_scalar(lsp_old, lsp_new, Az, overflow);
        return;
    }

    // F1 (1 + z^-1) in lanes 0 and 2, F2 (1 - z^-1) in lanes 1 and 3; then
    // lanes [f1 + f2, f1 - f2, ...] rounded: a[i], a[11-i] of both vectors.
    const __m128i g[6] = {g0, g1, g2, g3, g4, g5};
    const __m128i alternate = _mm_setr_epi32(1, -1, 1, -1), rounding = _mm_set1_epi32(4096);
    Az[0] = 4096;
    Az[MP1] = 4096;
    for (int i = 1; i <= 5; i++) {
        const __m128i d = _mm_add_epi32(g[i], _mm_sign_epi32(g[i - 1], alternate));
        const __m128i v = _mm_add_epi32(_mm_sign_epi32(d, alternate), _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i a = _mm_srai_epi32(_mm_add_epi32(v, rounding), 13);
        Az[i] = static_cast<Word16>(_mm_extract_epi16(a, 0));
        Az[11 - i] = static_cast<Word16>(_mm_extract_epi16(a, 2));
        Az[MP1 + i] = static_cast<Word16>(_mm_extract_epi16(a, 4));
        Az[MP1 + 11 - i] = static_cast<Word16>(_mm_extract_epi16(a, 6));
    }
    overflow = 0;
}

}  // namespace brenvo
