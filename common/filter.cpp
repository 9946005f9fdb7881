// LP inverse filter, LP synthesis filter and bandwidth expansion.
#include "G729ACodecBase.h"
#include "kernels.h"

namespace brenvo {

// y[i] = residual of x through A(z) (a in Q12); x[-10..-1] must be valid and
// y must not overlap x[-10..lg-1].
void G729ACodecBase::Residu(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg) {
    kernels().residu(a, x, y, lg, overflow_flag);
}

// y = x through 1/A(z) from mem (oldest first). mem is read completely before
// y is written, so y may equal x and mem may lie inside the same array.
// overflow_flag is only ever set here, so callers can clear it and test after.
void G729ACodecBase::Syn_filt(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg,
                              Word16 mem[], Word16 update) {
    kernels().syn_filt(a, x, y, lg, mem, update, overflow_flag);
}

// ap[i] = a[i] * gamma^i; the powers are built by repeated rounded products.
// A kernel (kernels/weight_az.cpp).
void G729ACodecBase::Weight_Az(const Word16 a[], Word16 gamma, Word16 m, Word16 ap[]) {
    kernels().weight_az(a, gamma, m, ap, overflow_flag);
}

}  // namespace brenvo
