// Weight_Az: the bandwidth expansion ap[i] = a[i] gamma^i of an LP filter.
#include <cstdint>

#include "gamma_powers.h"
#include "operators.h"
#include "post_filter.h"

namespace brenvo {

void weight_az_reference(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    Operators op(overflow);
    Word16 fac = gamma;
    ap[0] = a[0];
    for (int i = 1; i < m; i++) {
        ap[i] = op.round(op.L_mult(a[i], fac));
        fac = op.round(op.L_mult(fac, gamma));
    }
    ap[m] = op.round(op.L_mult(a[m], fac));
    overflow = op.overflow_flag;
}

// With gamma > -32768 every power fac has |fac| <= |gamma| < 32768, so no
// L_mult sees -32768 * -32768 and 2 x fac stays within -2^31 + 65536 ..
// 2^31 - 65536: round never saturates either. Both only ever set the flag,
// so it is left alone; each value is (2 x fac + 32768) >> 16.
void weight_az_scalar(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    if (gamma == MIN_16) {
        weight_az_reference(a, gamma, m, ap, overflow);
        return;
    }
    const auto rounded = [](int32_t x, int32_t y) { return static_cast<Word16>(detail::asr(2 * x * y + 32768, 16)); };
    ap[0] = a[0];
    if (const Word16* powers = known_gamma_powers(gamma); powers != nullptr && m >= 1 && m <= M) {
        for (int i = 1; i <= m; i++) ap[i] = rounded(a[i], powers[i]);
        return;
    }
    int32_t fac = gamma;
    for (int i = 1; i < m; i++) {
        ap[i] = rounded(a[i], fac);
        fac = rounded(fac, gamma);
    }
    ap[m] = rounded(a[m], fac);
}

}  // namespace brenvo
