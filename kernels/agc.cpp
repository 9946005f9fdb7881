// agc's scaling loop: the gain moves toward g0 by a factor 0.9 per sample and
// scales the post-filtered signal (Q12).
#include <cstdint>

#include "decoder_post.h"
#include "pitch.h"
#include "operators.h"
#include "post_filter.h"

namespace brenvo {

namespace {
constexpr Word16 AGC_FAC = 29491;  // 0.9 Q15
}  // namespace

Word16 agc_scale_reference(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < n; i++) {
        gain = op.mult(gain, AGC_FAC);
        gain = op.add(gain, g0);
        sig[i] = op.extract_h(op.L_shl(op.L_mult(sig[i], gain), 3));
    }
    overflow = op.overflow_flag;
    return gain;
}

// For 0 <= gain and 0 <= g0 <= 3277, mult(gain, 0.9) <= 29490 keeps every
// gain in 0..32767: mult and add never saturate (and write 0 to the flag),
// L_mult never sees -32768 * -32768. With p = sig gain, L_shl(2 p, 3)
// saturates exactly when 16 p leaves 32 bits, else the sample is p >> 12.
// So the flag ends as the last sample's shift left it.
Word16 agc_scale_scalar(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow) {
    if (gain < 0 || g0 < 0 || g0 > 3277) return agc_scale_reference(sig, n, gain, g0, overflow);
    int32_t g = gain;
    bool saturated = false;
    for (int i = 0; i < n; i++) {
        g = ((g * AGC_FAC) >> 15) + g0;
        const int32_t p = sig[i] * g;
        saturated = p > (1 << 27) - 1 || p < -(1 << 27);
        sig[i] = static_cast<Word16>(saturated ? (p > 0 ? MAX_16 : MIN_16) : detail::asr(p, 12));
    }
    if (n > 0) overflow = saturated;
    return static_cast<Word16>(g);
}

// Energies of the signal >> 2 (arithmetic: -1..-3 count as -1), one chain
// a subframe at a time.
Word32 agc_energy_reference(const Word16* x, int n, Word32& overflow) {
    Word32 e = 0;
    for (int start = 0; start < n; start += L_SUBFR) {
        const int len = n - start < L_SUBFR ? n - start : L_SUBFR;
        Word16 t[L_SUBFR];
        for (int k = 0; k < len; k++) t[k] = static_cast<Word16>(detail::asr(x[start + k], 2));  // shr(x, 2)
        e = mac_chain_reference(e, t, t, len, overflow);
    }
    return e;
}

// Every term is a square of at most 8192^2, added to a chain from 0: the
// partial sums only grow, so no L_mac saturates (and the flag stays) exactly
// when the whole doubled sum fits 32 bits.
Word32 agc_energy_scalar(const Word16* x, int n, Word32& overflow) {
    int64_t sum = 0;
    for (int i = 0; i < n; i++) {
        const int32_t t = detail::asr(x[i], 2);
        sum += t * t;
    }
    if (2 * sum > MAX_32) return agc_energy_reference(x, n, overflow);
    return static_cast<Word32>(2 * sum);
}

}  // namespace brenvo
