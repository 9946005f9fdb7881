// Weights of the LSP quantizer's distance: the operator version and its
// plain twin.
#include "lsp_weights.h"

#include <cstdint>

#include "operators.h"

namespace brenvo {

namespace {
constexpr Word16 PI04 = 1029;      // 0.04*pi in Q13
constexpr Word16 PI92 = 23677;     // 0.92*pi in Q13
constexpr Word16 CONST10 = 20480;  // 10.0 in Q11
constexpr Word16 CONST12 = 19661;  // 1.2 in Q14
}  // namespace

// Weights 1 + 10*d^2 (Q11) where neighbouring LSFs are close (d <= 0), 1 elsewhere;
// the middle two get 1.2 times more; then all are normalised by one shift.
void lsp_weights_reference(const Word16* flsp, Word16* wegt, Word32& overflow) {
    Operators op(overflow);
    Word16 i, tmp, sft;
    Word16 buf[M];
    Word32 L_acc;

    buf[0] = op.sub(flsp[1], PI04 + 8192);  // 9221
    for (i = 1; i < M - 1; i++) {
        tmp = op.sub(flsp[i + 1], flsp[i - 1]);
        buf[i] = op.sub(tmp, 8192);
    }
    buf[M - 1] = op.sub(PI92 - 8192, flsp[M - 2]);  // 15485

    for (i = 0; i < M; i++) {
        if (buf[i] > 0) {
            wegt[i] = 2048;
        } else {
            L_acc = op.L_mult(buf[i], buf[i]);
            tmp = op.extract_h(op.L_shl(L_acc, 2));
            L_acc = op.L_mult(tmp, CONST10);
            tmp = op.extract_h(op.L_shl(L_acc, 2));
            wegt[i] = op.add(tmp, 2048);
        }
    }

    L_acc = op.L_mult(wegt[4], CONST12);
    wegt[4] = op.extract_h(op.L_shl(L_acc, 1));
    L_acc = op.L_mult(wegt[5], CONST12);
    wegt[5] = op.extract_h(op.L_shl(L_acc, 1));

    tmp = 0;
    for (i = 0; i < M; i++) {
        if (op.sub(wegt[i], tmp) > 0) tmp = wegt[i];
    }
    sft = op.norm_s(tmp);
    for (i = 0; i < M; i++) wegt[i] = op.shl(wegt[i], sft);
    overflow = op.overflow_flag;
}

void lsp_weights_scalar(const Word16* flsp, Word16* wegt, Word32& overflow) {
    // extract_h(L_shl(p, shift)) of a product p >= 0 below 2^31: p << shift
    // saturates to MAX_32 (high half 32767) from 2^31 on.
    auto high_shifted = [](int64_t p, int shift) {
        const int64_t s = p << shift;
        return static_cast<Word16>(s > MAX_32 ? MAX_16 : s >> 16);
    };
    Word16 buf[M];
    buf[0] = detail::clamp16(flsp[1] - (PI04 + 8192));
    for (int i = 1; i < M - 1; i++) buf[i] = detail::clamp16(detail::clamp16(flsp[i + 1] - flsp[i - 1]) - 8192);
    buf[M - 1] = detail::clamp16((PI92 - 8192) - flsp[M - 2]);

    int32_t largest = 0;
    for (int i = 0; i < M; i++) {
        int32_t w = 2048;
        if (buf[i] <= 0) {
            // L_mult(b, b) saturates only for b = -32768, to MAX_32; 2 b^2 << 2
            // then saturates as well, so the plain square gives the same.
            const Word16 square = high_shifted(2 * int64_t{buf[i]} * buf[i], 2);
            const int32_t t = high_shifted(2 * int64_t{square} * CONST10, 2);  // square >= 0
            w = t + 2048 > MAX_16 ? MAX_16 : t + 2048;
        }
        if (i == 4 || i == 5) w = high_shifted(2 * int64_t{w} * CONST12, 1);  // w >= 2048
        wegt[i] = static_cast<Word16>(w);
        largest = w > largest ? w : largest;
    }
    // norm_s of the largest (at least 2048); no weight saturates the shift.
    int sft = 0;
    while ((largest << sft) < 16384) sft++;
    for (int i = 0; i < M; i++) wegt[i] = static_cast<Word16>(wegt[i] << sft);
    overflow = 0;
}

// Weighted distortion of a mode's codevector, with the mode's fg_sum applied.
void lsp_tdist_reference(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                         const Word16* fgm_sum, Word32& overflow) {
    Operators op(overflow);
    *L_tdist = 0;
    for (Word16 j = 0; j < M; j++) {
        Word16 tmp = op.sub(buf[j], rbuf[j]);
        tmp = op.mult(tmp, fgm_sum[j]);
        const Word32 L_acc = op.L_mult(wegt[j], tmp);
        const Word16 tmp2 = op.extract_h(op.L_shl(L_acc, 4));
        *L_tdist = op.L_mac(*L_tdist, tmp2, tmp);
    }
    overflow = op.overflow_flag;
}

void lsp_tdist_scalar(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                      const Word16* fgm_sum, Word32& overflow) {
    Word32 flag = overflow;
    int64_t total = 0;
    for (int j = 0; j < M; j++) {
        // sub and then mult write the flag, so mult's write is the one left;
        // the operators after them only set it.
        const Word16 t = detail::clamp16(buf[j] - rbuf[j]);
        const int64_t m = detail::asr64(int64_t{t} * fgm_sum[j], 15);
        const Word16 tmp = detail::clamp16(m);  // only -32768 * -32768 saturates
        flag = m != tmp ? 1 : 0;
        const Word32 shifted = detail::saturate32(int64_t{detail::doubled_product(wegt[j], tmp, flag)} * 16, flag);  // L_shl(, 4)
        const Word16 tmp2 = static_cast<Word16>(detail::asr(shifted, 16));
        total = detail::saturate32(total + detail::doubled_product(tmp2, tmp, flag), flag);
    }
    *L_tdist = static_cast<Word32>(total);
    overflow = flag;
}

}  // namespace brenvo
