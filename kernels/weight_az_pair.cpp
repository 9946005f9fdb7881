// Weight_Az of one filter by two factors in one call (the post-filter's
// numerator and denominator).
#include "decoder_loop.h"
#include "filters.h"

namespace brenvo {

void weight_az_pair_reference(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2,
                              Word32& overflow) {
    weight_az_reference(a, gamma1, M, ap1, overflow);
    weight_az_reference(a, gamma2, M, ap2, overflow);
}

void weight_az_pair_scalar(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow) {
    weight_az_scalar(a, gamma1, M, ap1, overflow);
    weight_az_scalar(a, gamma2, M, ap2, overflow);
}

}  // namespace brenvo
