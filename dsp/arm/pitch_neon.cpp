// The pitch family at NEON.

#include <arm_neon.h>

#include "pitch.h"

namespace brenvo {

// ---- The multiply-accumulate chain ----
// Multiply-accumulate chain, 8 products per step with widening multiply-adds.

Word32 mac_chain_neon(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    int32x4_t xy = vdupq_n_s32(0);
    int32x4_t xx = vdupq_n_s32(0);
    int32x4_t yy = vdupq_n_s32(0);
    uint32x4_t seen = vdupq_n_u32(0);  // OR of every energy lane so far
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int16x8_t a = vld1q_s16(x + i);
        const int16x8_t b = vld1q_s16(y + i);
        xy = vmlal_high_s16(vmlal_s16(xy, vget_low_s16(a), vget_low_s16(b)), a, b);
        xx = vmlal_high_s16(vmlal_s16(xx, vget_low_s16(a), vget_low_s16(a)), a, a);
        yy = vmlal_high_s16(vmlal_s16(yy, vget_low_s16(b), vget_low_s16(b)), b, b);
        seen = vorrq_u32(seen, vreinterpretq_u32_s32(vorrq_s32(xx, yy)));
    }
    // Energy lanes at 2^31 or above: see pitch.h.
    if ((vmaxvq_u32(seen) & 0x80000000u) != 0) return mac_chain_reference(acc, x, y, n, overflow);
    return mac_chain_finish({vaddlvq_s32(xy), vaddlvq_s32(xx) + vaddlvq_s32(yy)}, i, acc, x, y, n, overflow);
}

// ---- Pitch_ol_fast ----
// Open-loop pitch correlations, 8 products per pair of widening multiply-adds.

namespace {

void correlations_neon(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    for (int k = 0; k < count; k++) {
        const Word16* yk = y - k;
        int32x4_t acc = vdupq_n_s32(0);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const int16x8_t a = vld1q_s16(x + i);
            const int16x8_t b = vld1q_s16(yk + i);
            acc = vmlal_high_s16(vmlal_s16(acc, vget_low_s16(a), vget_low_s16(b)), a, b);
        }
        out[k] = vaddvq_s32(acc);
    }
}

}  // namespace

Word16 pitch_ol_neon(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    static constexpr OlKernels neon{correlations_neon, pitch_ol_split_portable, pitch_ol_energy_portable,
                                      pitch_ol_first_max_portable};
    return pitch_ol_with(neon, signal, pit_max, L_frame, overflow);
}

}  // namespace brenvo
