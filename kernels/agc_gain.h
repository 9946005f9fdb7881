// The plain arithmetic of agc's target gain and the codec's table
// interpolation, shared by the fast agc kernels and Gain_predict's.
#ifndef BRENVO_AGC_GAIN_H
#define BRENVO_AGC_GAIN_H

#include <cstdint>

#include "dspfunc.h"
#include "rare_path.h"

namespace brenvo {
namespace detail {

// agc's target gain g0 (0.1 sqrt(E_in / E_out), Q12) from the two energies,
// e_out > 0 and e_in >= 0, value for value as the operators make it: the
// normalisations are counts of leading zeros, div_s of gain_out <= gain_in
// a division, and the one shift that can saturate (L_shr by a negative
// exponent, a shift left) a clamp. Its flag effects are dead: the scaling
// that follows always writes the flag.
inline Word16 agc_target_gain(Word32 e_out, Word32 e_in) {
    constexpr int32_t kFac1 = 3276;  // 0.1 Q15
    const int norm_out = count_leading_zeros(static_cast<UWord32>(e_out)) - 1;
    int exp = norm_out - 1;  // -1..29
    const int64_t x_out = exp >= 0 ? int64_t{e_out} << exp : int64_t{e_out} >> 1;
    const int32_t gain_out = rounded_nonnegative(x_out);  // 8192..16384
    const int norm_in = count_leading_zeros(static_cast<UWord32>(e_in)) - 1;
    const int32_t gain_in = rounded_nonnegative(int64_t{e_in} << norm_in);  // 16384..32767
    exp -= norm_in;  // -31..29
    const int64_t ratio = int64_t{gain_out == gain_in ? MAX_16 : (gain_out << 15) / gain_in} << 7;  // below 2^22
    const int64_t s = exp >= 0 ? ratio >> exp : clamp32(ratio << -exp);
    const int32_t i = rounded_nonnegative(clamp32(int64_t{inv_sqrt_plain(s)} << 9));
    return static_cast<Word16>((i * kFac1) >> 15);
}

// agc with the energy and scaling kernels given, the target gain plain.
template <typename Energy, typename Scale>
Word16 agc_with(Energy energy, Scale scale, const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain,
                Word32& overflow) {
    const Word32 e_out = energy(sig_out, n, overflow);
    if (e_out == 0) {
        BRENVO_RARE_PATH(AgcSilentOutput);
        return 0;
    }
    const Word32 e_in = energy(sig_in, n, overflow);
    Word16 g0 = 0;
    if (e_in == 0)
        BRENVO_RARE_PATH(AgcSilentReference);
    else
        g0 = agc_target_gain(e_out, e_in);
    return scale(sig_out, n, past_gain, g0, overflow);
}

}  // namespace detail
}  // namespace brenvo

#endif
