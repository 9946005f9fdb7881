// Vector utilities, the multiply-accumulate chain and the pseudo-random
// generator used by concealment.
#include "G729ACodecBase.h"

#include <cstring>

namespace brenvo {

void Operators::Set_zero(Word16 x[], Word16 L) {
    for (Word16 i = 0; i < L; i++) x[i] = 0;
}

// Ascending order matters: callers slide histories down onto themselves.
void Operators::Copy(const Word16 x[], Word16 y[], Word16 L) {
    if (L <= 0) return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(x), to = reinterpret_cast<uintptr_t>(y);
    if (to > from && to < from + sizeof(Word16) * static_cast<size_t>(L)) {
        for (Word16 i = 0; i < L; i++) y[i] = x[i];  // forward overlap: ascending copies repeat
    } else {
        std::memmove(y, x, sizeof(Word16) * static_cast<size_t>(L));  // the same as ascending here
    }
}

// The multiply-accumulate chain of Dot_Product and of every correlation of
// both codecs, acc = L_mac(acc, x[i], y[i]) (the reference version of the
// DSP layer's pitch family).
Word32 mac_chain_reference(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < n; i++) acc = op.L_mac(acc, x[i], y[i]);
    overflow = op.overflow_flag;
    return acc;
}

// seed = seed * 31821 + 13849 (mod 2^16), read as a signed value.
Word16 G729ACodecBase::Random() {
    seed = extract_l(L_add(L_shr(L_mult(seed, 31821), 1), 13849));
    return seed;
}

}  // namespace brenvo
