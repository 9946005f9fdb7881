// LSP to LSF conversion and the MA prediction error of the LSP quantizer:
// the operator loops and their plain twins.
#include "lsp_quantizer.h"

#include <cstdint>

#include "operators.h"
#include "plain_arith.h"
#include "tab_ld8a.h"

namespace brenvo {

// LSP (Q15) to LSF (Q13). The table index runs down once over the whole
// vector and is never reset between coefficients.
void lsp_lsf_reference(const Word16* lsp, Word16* lsf, int m, Word32& overflow) {
    Operators op(overflow);
    Word16 ind = 63;
    for (Word16 i = static_cast<Word16>(m - 1); i >= 0; i--) {
        while (op.sub(table2[ind], lsp[i]) < 0) {
            ind = op.sub(ind, 1);
            if (ind <= 0) break;
        }
        const Word16 offset = op.sub(lsp[i], table2[ind]);
        const Word32 L_tmp = op.L_mult(slope_acos[ind], offset);
        const Word16 freq = op.add(op.shl(ind, 9), op.extract_l(op.L_shr(L_tmp, 12)));  // Q16
        lsf[i] = op.mult(freq, 25736);  // 2*pi in Q12: Q13 result
    }
    overflow = op.overflow_flag;
}

// The codevector that, with the current memory, would produce lsp.
void lsp_prev_extract_reference(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow) {
    Operators op(overflow);
    for (Word16 j = 0; j < M; j++) {
        Word32 L_temp = op.L_deposit_h(lsp[j]);
        for (Word16 k = 0; k < MA_NP; k++) L_temp = op.L_msu(L_temp, freq_prev[k][j], predictor[k][j]);
        const Word16 temp = op.extract_h(L_temp);  // prediction error, Q13
        L_temp = op.L_mult(temp, inverse_sum[j]);   // Q26
        lsp_ele[j] = op.extract_h(op.L_shl(L_temp, 3));
    }
    overflow = op.overflow_flag;
}

void lsp_lsf_scalar(const Word16* lsp, Word16* lsf, int m, Word32& overflow) {
    // Each coefficient ends with a mult that cannot saturate (|freq * 25736|
    // >> 15 < 25736) and so writes the flag 0: the saturations before it do
    // not show.
    Word32 hidden = 0;
    int ind = 63;
    for (int i = m - 1; i >= 0; i--) {
        // The sign of a saturated difference is the sign of the true one.
        while (table2[ind] < lsp[i]) {
            ind--;
            if (ind <= 0) break;
        }
        const Word16 offset = detail::saturate16(lsp[i] - table2[ind], hidden);
        const Word32 product = detail::doubled_product(slope_acos[ind], offset, hidden);
        const Word16 freq = detail::saturate16(ind * 512 + detail::low16(detail::asr(product, 12)), hidden);  // Q16
        lsf[i] = static_cast<Word16>(detail::asr(freq * 25736, 15));
    }
    if (m > 0) overflow = 0;
}

void lsp_prev_extract_scalar(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow) {
    Word32 flag = overflow;
    for (int j = 0; j < M; j++) {
        Word32 t = lsp[j] * 65536;
        for (int k = 0; k < MA_NP; k++)
            t = detail::saturate32(int64_t{t} - detail::doubled_product(freq_prev[k][j], predictor[k][j], flag), flag);
        const Word16 temp = static_cast<Word16>(detail::asr(t, 16));  // prediction error, Q13
        const Word32 scaled = detail::saturate32(int64_t{detail::doubled_product(temp, inverse_sum[j], flag)} * 8, flag);
        lsp_ele[j] = static_cast<Word16>(detail::asr(scaled, 16));
    }
    overflow = flag;
}

// ---- decoder and shared filters, round six ----

// lsp = sum * lsp_ele + the predictor's weighted past codevectors (Q13).
void lsp_prev_compose_reference(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow) {
    Operators op(overflow);
    for (Word16 j = 0; j < M; j++) {
        Word32 L_acc = op.L_mult(lsp_ele[j], sum[j]);
        for (Word16 k = 0; k < MA_NP; k++) L_acc = op.L_mac(L_acc, freq_prev[k][j], predictor[k][j]);
        lsp[j] = op.extract_h(L_acc);  // Q29 -> Q13
    }
    overflow = op.overflow_flag;
}

namespace {

// True when, for every coefficient j, |sum[j]| + the |predictor[k][j]| stay
// within 32767: then no product is -32768 * -32768 and every partial sum of
// doubled products stays below 2 * 32768 * 32767 < 2^31, whatever the
// Word16 values they weigh.

bool compose_bounded(const Word16 (*predictor)[M], const Word16* sum) {
    for (int j = 0; j < M; j++) {
        int32_t total = detail::magnitude(sum[j]);
        for (int k = 0; k < MA_NP; k++) total += detail::magnitude(predictor[k][j]);
        if (total > MAX_16) return false;
    }
    return true;
}

}  // namespace

// The codec's two predictors pass (1 - the sum of the predictor is the sum
// column): checked once, then known by address.
bool lsp_compose_bounded(const Word16 (*predictor)[M], const Word16* sum) {
    static const bool bounded[2] = {compose_bounded(fg[0], fg_sum[0]), compose_bounded(fg[1], fg_sum[1])};
    for (int mode = 0; mode < 2; mode++)
        if (predictor == fg[mode] && sum == fg_sum[mode]) return bounded[mode];
    return compose_bounded(predictor, sum);
}

void lsp_prev_compose_scalar(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow) {
    if (!lsp_compose_bounded(predictor, sum))
        return lsp_prev_compose_reference(lsp_ele, lsp, predictor, freq_prev, sum, overflow);
    // Nothing saturates, and L_mult and L_mac only ever set the flag.
    static_assert(MA_NP == 4, "the sum below is written out for four past codevectors");
    for (int j = 0; j < M; j++) {
        const int32_t acc = lsp_ele[j] * sum[j] + freq_prev[0][j] * predictor[0][j] +
                            freq_prev[1][j] * predictor[1][j] + freq_prev[2][j] * predictor[2][j] +
                            freq_prev[3][j] * predictor[3][j];
        lsp[j] = static_cast<Word16>(detail::asr(acc, 15));  // extract_h of the doubled sum
    }
}

}  // namespace brenvo
