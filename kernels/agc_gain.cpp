// agc as one kernel: both energies, the target gain and the scaling.
#include "agc_gain.h"
#include "decoder_loop.h"
#include "decoder_post.h"
#include "operators.h"
#include "post_filter.h"

namespace brenvo {

Word16 agc_reference(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
    constexpr Word16 AGC_FAC1 = 3276;  // 0.1 Q15
    Operators op(overflow);
    Word16 i, exp;
    Word16 gain_in, gain_out, g0;
    Word32 s;

    s = agc_energy_reference(sig_out, n, op.overflow_flag);
    if (s == 0) {
        BRENVO_RARE_PATH(AgcSilentOutput);
        overflow = op.overflow_flag;
        return 0;
    }
    exp = op.sub(op.norm_l(s), 1);
    gain_out = op.round(op.L_shl(s, exp));  // 8192..16384

    s = agc_energy_reference(sig_in, n, op.overflow_flag);
    if (s == 0) {
        BRENVO_RARE_PATH(AgcSilentReference);
        g0 = 0;
    } else {
        i = op.norm_l(s);
        gain_in = op.round(op.L_shl(s, i));  // 16384..32767, so gain_out <= gain_in for div_s
        exp = op.sub(exp, i);

        s = op.L_deposit_l(op.div_s(gain_out, gain_in));
        s = op.L_shl(s, 7);
        s = op.L_shr(s, exp);  // E_out/E_in
        s = op.Inv_sqrt(s);
        i = op.round(op.L_shl(s, 9));
        g0 = op.mult(i, AGC_FAC1);
    }

    past_gain = agc_scale_reference(sig_out, n, past_gain, g0, op.overflow_flag);
    overflow = op.overflow_flag;
    return past_gain;
}

// The scaling writes the flag whenever it runs a sample, so the target
// gain's operators may run plain; with no samples, the reference.
Word16 agc_scalar(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
    if (n < 1) return agc_reference(sig_in, sig_out, n, past_gain, overflow);
    return detail::agc_with(agc_energy_scalar, agc_scale_scalar, sig_in, sig_out, n, past_gain, overflow);
}

}  // namespace brenvo
