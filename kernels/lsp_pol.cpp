// Get_lsp_pol: the coefficients f[0..5] (Q24) of one of the two LSP
// polynomials, by multiplying in one factor (1 - 2 q z^-1 + z^-2) at a time.
#include <cstdint>

#include "decoder_post.h"
#include "operator_context.h"

namespace brenvo {

void lsp_pol_reference(const Word16* lsp, Word32* f, Word32& overflow) {
    OperatorContext op(overflow);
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

// The same recursion in 64-bit arithmetic. While every L_shl, L_add and L_sub
// result stays inside 32 bits no operator saturates: L_Extract gives hi =
// f >> 16 and lo = (f >> 1) & 0x7fff, Mpy_32_16 2 hi q + 2 ((lo q) >> 15)
// (a -32768 * -32768 product would push the shift out of range), and f[1]
// stays within 5 * 2^25. The last Mpy_32_16's mult() then wrote 0 to the
// flag and nothing after it saturated. Any result out of range: the reference.
void lsp_pol_scalar(const Word16* lsp, Word32* f, Word32& overflow) {
    int64_t g[6];
    g[0] = int64_t{1} << 24;
    g[1] = -1024 * static_cast<int64_t>(lsp[0]);
    bool in_range = true;
    const auto fits = [](int64_t v) { return static_cast<uint64_t>(v + (int64_t{1} << 31)) < (uint64_t{1} << 32); };
    const auto asr = [](int64_t v, int n) { return v >= 0 ? v >> n : ~(~v >> n); };  // floor(v / 2^n)
    for (int i = 2; i <= 5; i++) {
        const int64_t q = lsp[2 * i - 2];
        g[i] = g[i - 2];
        for (int k = i; k >= 2; k--) {
            const int64_t v = g[k - 1];
            const int64_t hi = asr(v, 16);
            const int64_t lo = asr(v, 1) & 0x7fff;
            const int64_t t0 = 4 * (hi * q + asr(lo * q, 15));
            const int64_t sum = g[k] + g[k - 2];
            g[k] = sum - t0;
            in_range = in_range && fits(t0) && fits(sum) && fits(g[k]);
        }
        g[1] -= 1024 * q;
    }
    if (!in_range) {
        lsp_pol_reference(lsp, f, overflow);
        return;
    }
    for (int i = 0; i < 6; i++) f[i] = static_cast<Word32>(g[i]);
    overflow = 0;
}

}  // namespace brenvo
