// Fixed (algebraic) codebook: four signed unit pulses on five interleaved
// tracks of 8 positions, found by a depth-first search over 320 pulse pairs.
//
// rr layout (616 values): diagonals of tracks 0..4 (8 each), then the 8x8
// blocks of track pairs 01 02 03 04 12 13 14 23 24, row = position index on
// the first track, column = on the second. Tracks 3 and 4 share pulse 3.
#include "G729AEncoder.h"
#include "kernels.h"

namespace brenvo {

// Sharpens h by the pitch comb, searches, then sharpens the codevector alike.
// y is built from the sharpened h, so it needs no further sharpening.
Word16 G729AEncoder::ACELP_Code_A(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                                  Word16 code[], Word16 y[], Word16* sign) {
    Word16 index, sharp_q15;
    Word16 Dn[L_SUBFR];
    Word16 rr[RR_SIZE];

    sharp_q15 = shl(pitch_sharp, 1);  // Q14 -> Q15

    Pitch_sharpen(h, T0, sharp_q15);

    Cor_h(h, rr);
    Cor_h_X(h, x, Dn);
    index = D4i40_17_fast(Dn, rr, h, code, y, sign);

    Pitch_sharpen(code, T0, sharp_q15);
    return index;
}

// rr elements are extract_h of sum_{m=0}^{39-max(i,j)} h[m] h[m+|i-j|] of the
// scaled h, summed in increasing m (kernels/cor_h.cpp).
void G729AEncoder::Cor_h(const Word16* H, Word16* rr) { kernels().cor_h(H, rr, overflow_flag); }

// dn and rr are rewritten: dn to magnitudes, rr to carry the pulse-sign
// products (kernels/d4i40.cpp).
Word16 G729AEncoder::D4i40_17_fast(Word16 dn[], Word16 rr[], const Word16 h[], Word16 cod[],
                                   Word16 y[], Word16* sign) {
    return kernels().d4i40_17_fast(dn, rr, h, cod, y, sign, overflow_flag);
}

}  // namespace brenvo
