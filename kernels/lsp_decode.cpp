// The decoder's LSP decoding of a good frame: codebook indices to the
// quantized LSFs (Q13, predictor memory moved on) and on to the LSPs (Q15).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder_params.h"
#include "lsp_quantizer.h"
#include "G729ACodecBase.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {
// The codec's toolkit on a flag of its own (the reference calls its routines).
struct Toolkit final : G729ACodecBase {
    explicit Toolkit(Word32 overflow) { overflow_flag = overflow; }
};
}  // namespace

void lsp_decode_reference(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                          Word16* lsp, Word32& overflow) {
    Toolkit op(overflow);
    op.Lsp_get_quant(lspcb1, lspcb2, code0, code1, code2, fg[mode], freq_prev, lsf, fg_sum[mode]);
    op.Lsf_lsp2(lsf, lsp, M);
    overflow = op.overflow_flag;
}

namespace {

// Every sum of a first- and a second-stage coefficient lies in [low, high].
// A move of neighbours x, y by t = (x - y + g) >> 1 > 0 leaves x - t >=
// (x + y - g) / 2 and y + t <= (x + y + g) / 2, so a pass with gap g keeps
// the values in [low - g/2, high + g] (by induction along the pass: x was at
// most raised, y is untouched yet), the two passes (10, 5) in [low - 15,
// high + 15]. With that range inside 16 bits and high - low + 40 below
// 2^15, no add, sub or shr of the sums and expansions saturates.
bool expansions_bounded() {
    int lo1 = MAX_16, hi1 = MIN_16, lo2 = MAX_16, hi2 = MIN_16;
    for (int i = 0; i < NC0; i++)
        for (int j = 0; j < M; j++) lo1 = std::min<int>(lo1, lspcb1[i][j]), hi1 = std::max<int>(hi1, lspcb1[i][j]);
    for (int i = 0; i < NC1; i++)
        for (int j = 0; j < M; j++) lo2 = std::min<int>(lo2, lspcb2[i][j]), hi2 = std::max<int>(hi2, lspcb2[i][j]);
    const int low = lo1 + lo2, high = hi1 + hi2;
    return low - GAP1 - GAP2 >= MIN_16 && high + GAP1 + GAP2 <= MAX_16 && high - low + 2 * (GAP1 + GAP2) + GAP1 <= MAX_16;
}

// The tables, checked once: the expansions above, and both predictors'
// weighted sums (lsp_compose_bounded), which then never saturate.
bool tables_bounded() {
    static const bool bounded =
        expansions_bounded() && lsp_compose_bounded(fg[0], fg_sum[0]) && lsp_compose_bounded(fg[1], fg_sum[1]);
    return bounded;
}

}  // namespace

bool lsp_decode_tables_bounded() { return tables_bounded(); }

void lsp_decode_expand(int32_t* buf) {
    for (const Word16 gap : {GAP1, GAP2})
        for (int j = 1; j < M; j++) {
            const int32_t t = detail::asr(buf[j - 1] - buf[j] + gap, 1);
            if (t > 0) {
                BRENVO_RARE_PATH_ID(gap == GAP1 ? RarePath::LspExpandWholeGap10 : RarePath::LspExpandWholeGap5);
                buf[j - 1] -= t;
                buf[j] += t;
            }
        }
}

// The codevector (Q13) from the two stages, both expansions done, and
// true; false (and nothing written) when the tables fail the bounds above.
bool lsp_decode_codevector(Word16 code0, Word16 code1, Word16 code2, Word16* codevector) {
    if (!tables_bounded()) return false;
    int32_t buf[M];
    for (int j = 0; j < NC; j++) buf[j] = lspcb1[code0][j] + lspcb2[code1][j];
    for (int j = NC; j < M; j++) buf[j] = lspcb1[code0][j] + lspcb2[code2][j];
    // A pass moves nothing while every step finds (x - y + gap) >> 1 <= 0,
    // i.e. x - y + gap <= 1: no earlier step has changed its pair, so the
    // sums as they stand decide. GAP2 < GAP1, so when the first pass moves
    // nothing neither does the second, and the codevector is the sums.
    static_assert(GAP2 < GAP1, "the second pass's gap is the smaller");
    int32_t widest = buf[0] - buf[1];
    for (int j = 2; j < M; j++) widest = std::max(widest, buf[j - 1] - buf[j]);
    if (widest + GAP1 > 1) lsp_decode_expand(buf);
    for (int j = 0; j < M; j++) codevector[j] = static_cast<Word16>(buf[j]);
    return true;
}

// Lsp_stability on the predicted vector q, in place: plain compares, the
// spacing's saturating add as a clamp (not reached with these tables, whose
// predicted LSFs stay below 31000 for any memory, but kept exact for any).
void lsp_decode_stability(Word16* q) {
    for (int j = 0; j < M - 1; j++)
        if (q[j + 1] < q[j]) {
            BRENVO_RARE_PATH(LspStabilitySwap);
            std::swap(q[j], q[j + 1]);
        }
    if (q[0] < L_LIMIT) {
        BRENVO_RARE_PATH(LspStabilityLow);
        q[0] = L_LIMIT;
        std::printf("lsp_stability warning Low \n");
    }
    for (int j = 0; j < M - 1; j++)
        if (q[j + 1] - q[j] < GAP3) {
            BRENVO_RARE_PATH(LspStabilityGap);
            q[j + 1] = static_cast<Word16>(std::min<int32_t>(q[j] + GAP3, MAX_16));
        }
    if (q[M - 1] > M_LIMIT) {
        BRENVO_RARE_PATH(LspStabilityHigh);
        q[M - 1] = M_LIMIT;
        std::printf("lsp_stability warning High \n");
    }
}

// Lsp_get_quant, the copy to the memory and Lsf_lsp2 in plain arithmetic.
// Under the tables' bounds only two operators could still saturate, both
// taken as a clamp: the spacing's add (above) and Lsf_lsp2's add, which an
// LSF just above M_LIMIT takes below -32768. Every other operator of
// Lsf_lsp2 writes 0 to the flag, its add last: the flag ends as that last
// add left it.
void lsp_decode_scalar(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                       Word16* lsp, Word32& overflow) {
    Word16 buf[M];
    if (!lsp_decode_codevector(code0, code1, code2, buf))
        return lsp_decode_reference(code0, code1, code2, mode, freq_prev, lsf, lsp, overflow);

    // The prediction from the memory as it was before this frame; then the
    // memory moves on by one row (row 0 the newest).
    const Word16(*predictor)[M] = fg[mode];
    const Word16* sum = fg_sum[mode];
    static_assert(MA_NP == 4, "the sum below is written out for four past codevectors");
    for (int j = 0; j < M; j++) {
        const int32_t acc = buf[j] * sum[j] + freq_prev[0][j] * predictor[0][j] + freq_prev[1][j] * predictor[1][j] +
                            freq_prev[2][j] * predictor[2][j] + freq_prev[3][j] * predictor[3][j];
        lsf[j] = static_cast<Word16>(detail::asr(acc, 15));  // extract_h of the doubled sum
    }
    std::memmove(freq_prev[1], freq_prev[0], sizeof(Word16) * M * (MA_NP - 1));
    std::memcpy(freq_prev[0], buf, sizeof buf);

    lsp_decode_stability(lsf);

    // Lsf_lsp2: every LSF is now at least L_LIMIT, so the table index is 0..63.
    bool saturated = false;
    for (int i = 0; i < M; i++) {
        const int32_t freq = detail::asr(lsf[i] * 20861, 15);  // mult by 1/(2 pi) in Q17
        const int32_t ind = std::min<int32_t>(freq >> 8, 63);
        const int32_t v = table2[ind] + detail::low16(detail::asr(2 * slope_cos[ind] * (freq & 0xff), 13));
        saturated = v > MAX_16 || v < MIN_16;
        lsp[i] = detail::clamp16(v);
    }
    overflow = saturated ? 1 : 0;
}

}  // namespace brenvo
