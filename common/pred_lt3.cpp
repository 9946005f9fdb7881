// Adaptive-codebook vector: the past excitation read T0 + frac/3 samples back.
#include "G729ACodecBase.h"
#include "kernels.h"

namespace brenvo {

// exc[0..L_subfr-1] is produced in ascending order and each sample is stored
// before the next is computed: for delays shorter than the subframe the call
// reads its own output, which repeats the excitation periodically.
void G729ACodecBase::Pred_lt_3(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr) {
    kernels().pred_lt_3(exc, T0, frac, L_subfr, overflow_flag);
}

}  // namespace brenvo
