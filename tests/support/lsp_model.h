// An independent model of the LSP reconstruction for the tests: codebook
// sum, the two expansion passes, the switched MA prediction, the memory
// update and the stability repairs, in plain integer arithmetic written from
// their definitions, without the codec's operators or routines. Exact while
// no step saturates, which holds for every codebook entry.
#ifndef BRENVO_TEST_LSP_MODEL_H
#define BRENVO_TEST_LSP_MODEL_H

#include <array>
#include <utility>

#include "tab_ld8a.h"

namespace brenvo_test {

using Lsf = std::array<int, brenvo::M>;  // Q13

// floor(x / 2^n), also for negative x.
inline int floor_shift(long long x, int n) {
    const long long d = 1LL << n;
    return static_cast<int>(x >= 0 ? x / d : -((-x + d - 1) / d));
}

// Neighbours closer than gap/2 (j-1, j for j = 1..9 in order) move apart
// symmetrically.
inline void model_expand(Lsf& buf, int gap) {
    for (int j = 1; j < brenvo::M; j++) {
        const int tmp = floor_shift(buf[j - 1] - buf[j] + gap, 1);
        if (tmp > 0) {
            buf[j - 1] -= tmp;
            buf[j] += tmp;
        }
    }
}

// One exchange pass, first LSF at least 40, each at least 321 above its
// predecessor, last at most 25681.
inline void model_stability(Lsf& lsf) {
    for (int j = 0; j + 1 < brenvo::M; j++)
        if (lsf[j + 1] < lsf[j]) std::swap(lsf[j], lsf[j + 1]);
    if (lsf[0] < 40) lsf[0] = 40;
    for (int j = 0; j + 1 < brenvo::M; j++)
        if (lsf[j + 1] - lsf[j] < 321) lsf[j + 1] = lsf[j] + 321;
    if (lsf[brenvo::M - 1] > 25681) lsf[brenvo::M - 1] = 25681;
}

struct LspModel {
    std::array<Lsf, brenvo::MA_NP> memory;  // row 0: the newest codevector

    LspModel() {
        for (Lsf& row : memory)
            for (int j = 0; j < brenvo::M; j++) row[j] = brenvo::freq_prev_reset[j];
    }

    // The quantized LSFs (Q13) of one frame; moves the memory on.
    Lsf decode(int mode, int code0, int code1, int code2) {
        Lsf buf;
        for (int j = 0; j < brenvo::M; j++)
            buf[j] = brenvo::lspcb1[code0][j] + brenvo::lspcb2[j < brenvo::NC ? code1 : code2][j];
        model_expand(buf, 10);
        model_expand(buf, 5);

        Lsf lsf;
        for (int j = 0; j < brenvo::M; j++) {
            long long acc = 2LL * brenvo::fg_sum[mode][j] * buf[j];  // Q28 doubled: Q29
            for (int k = 0; k < brenvo::MA_NP; k++) acc += 2LL * brenvo::fg[mode][k][j] * memory[k][j];
            lsf[j] = floor_shift(acc, 16);
        }
        for (int k = brenvo::MA_NP - 1; k > 0; k--) memory[k] = memory[k - 1];
        memory[0] = buf;
        model_stability(lsf);
        return lsf;
    }
};

}  // namespace brenvo_test

#endif
