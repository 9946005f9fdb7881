// Vector utilities and the pseudo-random generator used by concealment.
#include "G729ACodecBase.h"

namespace brenvo {

void G729ACodecBase::Set_zero(Word16 x[], Word16 L) {
    for (Word16 i = 0; i < L; i++) x[i] = 0;
}

// Ascending order matters: callers slide histories down onto themselves.
void G729ACodecBase::Copy(const Word16 x[], Word16 y[], Word16 L) {
    for (Word16 i = 0; i < L; i++) y[i] = x[i];
}

// seed = seed * 31821 + 13849 (mod 2^16), read as a signed value.
Word16 G729ACodecBase::Random() {
    seed = extract_l(L_add(L_shr(L_mult(seed, 31821), 1), 13849));
    return seed;
}

}  // namespace brenvo
