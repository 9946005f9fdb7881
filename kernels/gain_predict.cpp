// Gain_predict: the fixed-codebook gain predicted from the codevector's
// energy and the quantized energies of the last four subframes.
#include <cstdint>

#include "agc_gain.h"
#include "decoder_params.h"
#include "pitch.h"
#include "operators.h"
#include "tab_ld8a.h"

namespace brenvo {

void gain_predict_reference(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                            Word16* exp_gcode0, Word32& overflow) {
    Operators op(overflow);
    Word16 exp, frac;
    Word32 L_tmp = mac_chain_reference(0, code, code, L_subfr, op.overflow_flag);

    // energy in dB: -10 log10(energy) + mean energy (127.298 in Q14)
    op.Log2(L_tmp, &exp, &frac);
    L_tmp = op.Mpy_32_16(exp, frac, -24660);  // -3.0103 in Q13: result Q14
    L_tmp = op.L_mac(L_tmp, 32588, 32);
    L_tmp = op.L_shl(L_tmp, 10);  // Q24
    for (Word16 i = 0; i < 4; i++) L_tmp = op.L_mac(L_tmp, pred[i], past_qua_en[i]);  // Q13*Q10 -> Q24

    *gcode0 = op.extract_h(L_tmp);  // predicted gain in dB, Q8

    // gcode0 = 10^(dB/20) = 2^(dB * 0.166)
    L_tmp = op.L_mult(*gcode0, 5439);  // Q8 * Q15 -> Q24
    L_tmp = op.L_shr(L_tmp, 8);        // Q16
    op.L_Extract(L_tmp, &exp, &frac);

    *gcode0 = op.extract_l(op.Pow2(14, frac));
    *exp_gcode0 = op.sub(14, exp);
    overflow = op.overflow_flag;
}

// From the codevector's energy (the L_mac chain's result) on: every operator written out in 64-bit arithmetic, each saturation kept as
// a clamp where one is possible (the energy, L_shl, the L_mac chain, the
// table interpolations), so the values are the reference's for any input.
// Log2's normalisation is a count of leading zeros. The flag: the last
// operator, sub(14, exp), writes 0 and cannot saturate (|exp| <= 21 as
// gcode0 * 5439 * 2 >> 8 stays below 2^21), so it always ends at 0.
void gain_predict_from_energy(Word32 L_energy, const Word16* past_qua_en, Word16* gcode0, Word16* exp_gcode0,
                              Word32& overflow) {
    int32_t exp = 0, frac = 0;
    if (L_energy > 0) {
        const int n = detail::count_leading_zeros(static_cast<UWord32>(L_energy)) - 1;
        const UWord32 x = static_cast<UWord32>(L_energy) << n;  // bit 30 set
        exp = 30 - n;
        frac = detail::asr(detail::interpolated(tablog, static_cast<int>(x >> 25) - 32, (x >> 10) & 0x7fff), 16);
    }
    int64_t L_tmp = 2 * (int64_t{exp} * -24660 + detail::asr(frac * -24660, 15)) + 2 * 32588 * 32;
    L_tmp = detail::clamp32(L_tmp * 1024);
    for (int i = 0; i < 4; i++) {
        Word32 unread = 0;  // the flag ends at 0 whatever saturates here (below)
        L_tmp = detail::clamp32(L_tmp + detail::doubled_product(pred[i], past_qua_en[i], unread));
    }
    const int32_t gain_db = detail::asr(static_cast<Word32>(L_tmp), 16);  // Q8

    const Word32 L_pow = detail::asr(2 * gain_db * 5439, 8);  // Q16
    const int32_t pow_exp = detail::asr(L_pow, 16), pow_frac = detail::asr(L_pow, 1) & 0x7fff;
    const Word32 y = detail::interpolated(tabpow, pow_frac >> 10, (pow_frac << 5) & 0x7fff);
    // Pow2(14, frac): L_shr_r(y, 16).
    *gcode0 = detail::low16(detail::asr(y, 16) + ((static_cast<UWord32>(y) >> 15) & 1));
    *exp_gcode0 = static_cast<Word16>(14 - pow_exp);
    overflow = 0;
}

// The chain of L_mac over squares only grows: it ends at min(2 sum, MAX_32)
// (a -32768 square, which L_mult clamps, takes the sum past MAX_32 anyway).
Word32 codevector_energy(int64_t sum_of_squares) { return detail::clamp32(2 * sum_of_squares); }

void gain_predict_scalar(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                         Word16* exp_gcode0, Word32& overflow) {
    int64_t sum = 0;
    for (int i = 0; i < L_subfr; i++) sum += int32_t{code[i]} * code[i];
    gain_predict_from_energy(codevector_energy(sum), past_qua_en, gcode0, exp_gcode0, overflow);
}

}  // namespace brenvo
