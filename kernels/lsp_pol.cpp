// Get_lsp_pol: the coefficients f[0..5] (Q24) of one of the two LSP
// polynomials, by multiplying in one factor (1 - 2 q z^-1 + z^-2) at a time.
#include <cstdint>

#include "decoder_post.h"
#include "operators.h"

namespace brenvo {

void lsp_pol_reference(const Word16* lsp, Word32* f, Word32& overflow) {
    Operators op(overflow);
    Word16 hi, lo;

    f[0] = op.L_mult(4096, 2048);     // 1.0
    f[1] = op.L_msu(0, lsp[0], 512);  // -2 * lsp[0]
    for (Word16 i = 2; i <= 5; i++) {
        const Word16 q = lsp[2 * i - 2];
        f[i] = f[i - 2];
        for (Word16 j = 1; j < i; j++) {
            const Word16 k = static_cast<Word16>(i - j + 1);  // k = i down to 2
            op.L_Extract(f[k - 1], &hi, &lo);
            const Word32 t0 = op.L_shl(op.Mpy_32_16(hi, lo, q), 1);
            f[k] = op.L_add(f[k], f[k - 2]);
            f[k] = op.L_sub(f[k], t0);
        }
        f[1] = op.L_msu(f[1], q, 512);
    }
    overflow = op.overflow_flag;
}

// The same recursion in 64-bit arithmetic, fully unrolled. L_Extract gives
// hi = f >> 16 and lo = (f >> 1) & 0x7fff, so Mpy_32_16's 2 hi q + 2 ((lo q)
// >> 15) is 2 (((f >> 1) q) >> 15): one product per step. While every
// coefficient stays in [-2^29, 2^29) no operator saturates: |t0| <= 2^30,
// |f[k] + f[k-2]| < 2^30, the new f[k] fits 32 bits, hi q is no -32768 *
// -32768, and f[1] stays within 5 * 2^25. So one accumulated check of the
// new coefficients replaces the three per product; the last Mpy_32_16's
// mult() then wrote 0 to the flag and nothing after it saturated. Any
// coefficient out of that range: the reference.
void lsp_pol_scalar(const Word16* lsp, Word32* f, Word32& overflow) {
    uint64_t spread = 0;  // OR of (coefficient + 2^29): below 2^30 while all are in range
    // f[k] + f[k-2] - 2 Mpy_32_16(f[k-1], q) << 1
    const auto step = [&](int64_t fk, int64_t fk1, int64_t fk2, int64_t q) {
        const int64_t r = fk + fk2 - 4 * detail::asr64(detail::asr64(fk1, 1) * q, 15);
        spread |= static_cast<uint64_t>(r + (int64_t{1} << 29));
        return r;
    };
    const int64_t q2 = lsp[2], q4 = lsp[4], q6 = lsp[6], q8 = lsp[8];
    const int64_t g0 = int64_t{1} << 24;
    int64_t g1 = -1024 * static_cast<int64_t>(lsp[0]);
    int64_t g2 = step(g0, g1, g0, q2);
    g1 -= 1024 * q2;
    int64_t g3 = step(g1, g2, g1, q4);
    g2 = step(g2, g1, g0, q4);
    g1 -= 1024 * q4;
    int64_t g4 = step(g2, g3, g2, q6);
    g3 = step(g3, g2, g1, q6);
    g2 = step(g2, g1, g0, q6);
    g1 -= 1024 * q6;
    const int64_t g5 = step(g3, g4, g3, q8);
    g4 = step(g4, g3, g2, q8);
    g3 = step(g3, g2, g1, q8);
    g2 = step(g2, g1, g0, q8);
    g1 -= 1024 * q8;
    if (spread >> 30 != 0) {
        lsp_pol_reference(lsp, f, overflow);
        return;
    }
    const int64_t g[6] = {g0, g1, g2, g3, g4, g5};
    for (int i = 0; i < 6; i++) f[i] = static_cast<Word32>(g[i]);
    overflow = 0;
}

// ---- decoder and shared filters, round six ----

namespace {

// F1(z) (1 + z^-1) and F2(z) (1 - z^-1), then their half sum and half
// difference rounded to Q12, with the operators.
void lsp_az_combine_reference(Word32* f1, Word32* f2, Word16* a, Operators& op) {
    for (Word16 i = 5; i > 0; i--) {
        f1[i] = op.L_add(f1[i], f1[i - 1]);
        f2[i] = op.L_sub(f2[i], f2[i - 1]);
    }
    a[0] = 4096;
    for (Word16 i = 1, j = 10; i <= 5; i++, j--) {
        a[i] = op.extract_l(op.L_shr_r(op.L_add(f1[i], f2[i]), 13));  // Q24 -> Q12 with the factor 1/2
        a[j] = op.extract_l(op.L_shr_r(op.L_sub(f1[i], f2[i]), 13));
    }
}

}  // namespace

void lsp_az_reference(const Word16* lsp, Word16* a, Word32& overflow) {
    Word32 f1[6], f2[6];
    lsp_pol_reference(&lsp[0], f1, overflow);
    lsp_pol_reference(&lsp[1], f2, overflow);
    Operators op(overflow);
    lsp_az_combine_reference(f1, f2, a, op);
    overflow = op.overflow_flag;
}

// With every coefficient in [-2^29, 2^29) (what lsp_pol_scalar's fast path
// leaves), the folded ones stay in [-2^30, 2^30) and their sums and
// differences within 32 bits: no L_add or L_sub saturates, and L_shr_r by 13
// never does, so the flag stays as the polynomials left it. L_shr_r(x, 13) is
// (x + 2^12) >> 13. Else the operators.
void lsp_az_scalar(const Word16* lsp, Word16* a, Word32& overflow) {
    Word32 f1[6], f2[6];
    lsp_pol_scalar(&lsp[0], f1, overflow);
    lsp_pol_scalar(&lsp[1], f2, overflow);
    uint32_t spread = 0;  // OR of (coefficient + 2^29): below 2^30 while all are in range
    for (int i = 0; i < 6; i++)
        spread |= (static_cast<uint32_t>(f1[i]) + (1u << 29)) | (static_cast<uint32_t>(f2[i]) + (1u << 29));
    if (spread >= (1u << 30)) {
        Operators op(overflow);
        lsp_az_combine_reference(f1, f2, a, op);
        overflow = op.overflow_flag;
        return;
    }
    const auto rounded = [](int64_t v) {  // floor((v + 2^12) / 2^13), |v| < 2^31
        const int64_t r = v + 4096;
        return detail::low16(static_cast<Word32>(r >= 0 ? r >> 13 : ~(~r >> 13)));
    };
    a[0] = 4096;
    for (int i = 1; i <= 5; i++) {
        const int64_t g1 = int64_t{f1[i]} + f1[i - 1], g2 = int64_t{f2[i]} - f2[i - 1];
        a[i] = rounded(g1 + g2);
        a[11 - i] = rounded(g1 - g2);
    }
}

}  // namespace brenvo
