// Portable versions of the fractional-delay interpolation.
#include "pred_lt3.h"

#include "operators.h"
#include "shared_filters.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

// The reference loop from output first on; x0 and frac as set up by the reference.
void pred_lt_3_exact(Word16* exc, const Word16* x0, Word16 frac, int first, int L_subfr, Operators& op) {
    x0 += first;
    for (int j = first; j < L_subfr; j++) {
        const Word16* x1 = x0++;
        const Word16* x2 = x0;
        const Word16* c1 = &inter_3l[frac];
        const Word16* c2 = &inter_3l[op.sub(3, frac)];

        Word32 s = 0;
        for (Word16 i = 0, k = 0; i < 10; i++, k = static_cast<Word16>(k + 3)) {
            s = op.L_mac(s, x1[-i], c1[k]);
            s = op.L_mac(s, x2[i], c2[k]);
        }
        exc[j] = op.round(s);
    }
}

}  // namespace

void pred_lt_3_reference(Word16* exc, int T0, int frac_in, int L_subfr, Word32& overflow) {
    Operators op(overflow);
    const Word16* x0 = &exc[-T0];

    Word16 frac = op.negate(static_cast<Word16>(frac_in));
    if (frac < 0) {
        frac = op.add(frac, 3);
        x0--;
    }
    pred_lt_3_exact(exc, x0, frac, 0, L_subfr, op);
    overflow = op.overflow_flag;
}

PredLt3Setup pred_lt_3_setup(const Word16* exc, int T0, int frac, int L_subfr) {
    PredLt3Setup s{};
    if (frac < -1 || frac > 1) return s;
    const int phase = frac == 1 ? 2 : -frac;  // the reference's frac after negate (and add)
    const int D = T0 + (frac == 1 ? 1 : 0);
    if (D < 18) return s;
    s.fast = true;
    s.phase = static_cast<Word16>(phase);
    s.x0 = exc - D;
    s.reach = D - 10;
    int32_t taps = 0;
    for (int i = 0; i < 10; i++) {
        s.w[9 - i] = inter_3l[phase + 3 * i];         // on x0[j - i]
        s.w[10 + i] = inter_3l[3 - phase + 3 * i];    // on x0[j + 1 + i]
        taps += magnitude(s.w[9 - i]) + magnitude(s.w[10 + i]);
    }
    s.cap = static_cast<int32_t>(kUndoubledLimit / taps);
    // The history read: exc[-D-9 .. -1], or less when the call ends before it.
    const int last = L_subfr - 1 - D + 10 < -1 ? L_subfr - 1 - D + 10 : -1;
    s.history = exc - D - 9;
    s.history_length = last + D + 10;
    return s;
}

void pred_lt_3_finish(Word16* exc, PredLt3Setup& s, int first, int L_subfr, Word32& flag) {
    // The taps widened once, the sum written out and the running values in
    // locals: the compiler's own vectorisation of the 20-term loop, with
    // the largest magnitude and the flag kept in memory, costs about twice as much.
    int32_t w[20];
    for (int m = 0; m < 20; m++) w[m] = s.w[m];
    const Word16* x0 = s.x0;
    const int32_t cap = s.cap;
    int32_t largest = s.largest;
    Word32 f = flag;
    int j = first;
    for (; j < L_subfr && largest <= cap; j++) {
        const Word16* p = x0 + (j - 9);
        const int32_t sum = w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3] * p[3] + w[4] * p[4] + w[5] * p[5] +
                            w[6] * p[6] + w[7] * p[7] + w[8] * p[8] + w[9] * p[9] + w[10] * p[10] +
                            w[11] * p[11] + w[12] * p[12] + w[13] * p[13] + w[14] * p[14] + w[15] * p[15] +
                            w[16] * p[16] + w[17] * p[17] + w[18] * p[18] + w[19] * p[19];
        exc[j] = pred_lt_3_output(sum, f);
        largest = largest > magnitude(exc[j]) ? largest : magnitude(exc[j]);
    }
    s.largest = largest;
    if (j < L_subfr) {
        Operators op(f);
        pred_lt_3_exact(exc, x0, s.phase, j, L_subfr, op);
        f = op.overflow_flag;
    }
    flag = f;
}

void pred_lt_3_scalar(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow) {
    PredLt3Setup s = pred_lt_3_setup(exc, T0, frac, L_subfr);
    if (!s.fast) return pred_lt_3_reference(exc, T0, frac, L_subfr, overflow);
    s.largest = largest_magnitude(s.history, s.history_length);
    Word32 flag = frac == 1 ? 0 : overflow;  // the reference's add writes the flag for this phase
    pred_lt_3_finish(exc, s, 0, L_subfr, flag);
    overflow = flag;
}

}  // namespace brenvo
