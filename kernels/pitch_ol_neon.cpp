// Open-loop pitch correlations, 8 products per pair of widening multiply-adds.
#include <arm_neon.h>

#include "pitch_ol.h"

namespace brenvo {

namespace {

void correlations_neon(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    for (int k = 0; k < count; k++) {
        // Delay k pairs x[i] with y[i - k], so up to count - 1 samples before y must be readable.
        const Word16* yk = y - k;
        int32x4_t acc = vdupq_n_s32(0);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const int16x8_t a = vld1q_s16(x + i);
            const int16x8_t b = vld1q_s16(yk + i);
            // Both halves add into the same four lanes: lane 0 takes products 0 and 4 of each
            // group. These sums wrap instead of saturating.
            acc = vmlal_high_s16(vmlal_s16(acc, vget_low_s16(a), vget_low_s16(b)), a, b);
        }
        out[k] = vaddvq_s32(acc);
    }
}

}  // namespace

Word16 pitch_ol_neon(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    // Entries are positional: correlations, split, energy, first maximum. Only the correlations
    // use NEON here.
    static constexpr OlKernels neon{correlations_neon, pitch_ol_split_portable, pitch_ol_energy_portable,
                                      pitch_ol_first_max_portable};
    return pitch_ol_with(neon, signal, pit_max, L_frame, overflow);
}

}  // namespace brenvo
