// Bandwidth expansion of an LP filter.
#include "G729ACodecBase.h"
#include "kernels.h"

namespace brenvo {

// ap[i] = a[i] * gamma^i; the powers are built by repeated rounded products.
// A kernel (kernels/weight_az.cpp).
void G729ACodecBase::Weight_Az(const Word16 a[], Word16 gamma, Word16 m, Word16 ap[]) {
    kernels().weight_az(a, gamma, m, ap, overflow_flag);
}

}  // namespace brenvo
