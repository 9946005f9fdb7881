// Adaptive-codebook vector: the past excitation read T0 + frac/3 samples back.
#include "G729ACodecBase.h"
#include "tab_ld8a.h"

namespace brenvo {

// exc[0..L_subfr-1] is produced in ascending order and each sample is stored
// before the next is computed: for delays shorter than the subframe the call
// reads its own output, which repeats the excitation periodically.
void G729ACodecBase::Pred_lt_3(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr) {
    const Word16* x0 = &exc[-T0];

    frac = negate(frac);
    if (frac < 0) {
        frac = add(frac, 3);
        x0--;
    }

    for (Word16 j = 0; j < L_subfr; j++) {
        const Word16* x1 = x0++;
        const Word16* x2 = x0;
        const Word16* c1 = &inter_3l[frac];
        const Word16* c2 = &inter_3l[sub(3, frac)];

        Word32 s = 0;
        for (Word16 i = 0, k = 0; i < 10; i++, k = static_cast<Word16>(k + 3)) {
            s = L_mac(s, x1[-i], c1[k]);
            s = L_mac(s, x2[i], c2[k]);
        }
        exc[j] = round(s);
    }
}

}  // namespace brenvo
