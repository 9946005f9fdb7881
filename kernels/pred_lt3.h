// Fractional-delay interpolation of the past excitation, in every version
// (see KernelTable::pred_lt_3).
//
// Output j is the 20-tap filter sum_m w[m] x0[j - 9 + m] (w from inter_3l
// for the phase) of the samples around exc[j - D], D = T0 or T0 + 1. With
// sum |w| <= 59398, no product or partial sum of the doubled chain
// saturates while every sample read has a magnitude up to
// (MAX_32 / 2) / sum |w| (the cap), and plain arithmetic is exact. For
// D < 28 the call reads its own outputs: blocks of outputs then never reach
// past D - 10 outputs, and every output joins the largest magnitude read.
// Calls the fast versions cannot bound (a sample beyond the cap, D < 18,
// a phase outside -1..1) go on with the exact operators.
#ifndef BRENVO_PRED_LT3_H
#define BRENVO_PRED_LT3_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

void pred_lt_3_reference(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);
void pred_lt_3_scalar(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);
void pred_lt_3_sse2(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);
void pred_lt_3_avx2(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);

struct PredLt3Setup {
    bool fast;          // a phase of -1..1 and D >= 18
    Word16 phase;       // the reference's frac after negate (and add): 0, 1 or 2
    const Word16* x0;   // exc - D
    int reach;          // outputs a block may make without reading its own: D - 10
    int32_t cap;        // largest sample magnitude the bound allows
    int32_t largest;    // largest magnitude read so far (history, then outputs)
    const Word16* history;  // the samples before exc that the call reads, for largest
    int history_length;
    Word16 w[20];       // taps on x0[j - 9 .. j + 10]
};

// The taps and the bound of a call; largest is left to the caller (the history).
PredLt3Setup pred_lt_3_setup(const Word16* exc, int T0, int frac, int L_subfr);

// round(2 s) for the plain sum s of an output within the bound (|s| <= 2^30):
// the rounding saturates from 0x3fffc000 on.
static inline Word16 pred_lt_3_output(int32_t s, Word32& flag) {
    if (s >= 0x3fffc000) {
        flag = 1;
        return MAX_16;
    }
    flag = 0;
    const int32_t t = s + 0x4000;
    return static_cast<Word16>(t >= 0 ? (t >> 15) : ~((~t) >> 15));
}

// Outputs first..L_subfr-1, one at a time: plain arithmetic while the
// largest magnitude read stays within the cap, then the exact operators.
// flag: the reference's flag after output first - 1 (it is rewritten per output).
void pred_lt_3_finish(Word16* exc, PredLt3Setup& s, int first, int L_subfr, Word32& flag);

}  // namespace brenvo

#endif
