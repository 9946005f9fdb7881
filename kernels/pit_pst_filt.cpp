// The decoder's pitch post-filter of one 40-sample subframe: the delay of
// largest correlation around the decoded one, its gain, and the weighted sum
// of the signal with its delayed self.
#include <cstdint>
#include <cstring>

#include "pitch.h"
#include "operators.h"
#include "post_filter.h"
#include "rare_path.h"

namespace brenvo {

namespace {

constexpr Word16 GAMMAP = 16384;      // 0.5 Q15, pitch post-filter weight
constexpr Word16 INV_GAMMAP = 21845;  // 1/(1+GAMMAP) Q15
constexpr Word16 GAMMAP_2 = 10923;    // GAMMAP/(1+GAMMAP) Q15

// signal >> 2 (shr) from t0_max samples back: the search's input.
constexpr int kQuarterLength = PIT_MAX + L_SUBFR;

const Word16* quarter_scaled(const Word16* signal, int t0_max, Word16 (&quarter)[kQuarterLength]) {
    for (int k = -t0_max; k < L_SUBFR; k++) quarter[PIT_MAX + k] = static_cast<Word16>(detail::asr(signal[k], 2));
    return quarter + PIT_MAX;
}

PitchPostSearch pit_pst_search_reference(const Word16* signal, Word16 t0_min, Word16 t0_max, Word32& overflow) {
    Word16 quarter[kQuarterLength];
    const Word16* scal_sig = quarter_scaled(signal, t0_max, quarter);
    Operators op(overflow);
    PitchPostSearch found;
    // Strict comparison: of equal correlations the shortest delay stays.
    found.cor_max = MIN_32;
    found.t0 = t0_min;
    for (Word16 i = t0_min; i <= t0_max; i++) {
        const Word32 corr = mac_chain_reference(0, scal_sig, &scal_sig[-i], L_SUBFR, op.overflow_flag);
        if (op.L_sub(corr, found.cor_max) > 0) {
            found.cor_max = corr;
            found.t0 = i;
        }
    }
    found.ener = mac_chain_reference(1, scal_sig - found.t0, scal_sig - found.t0, L_SUBFR, op.overflow_flag);
    found.ener0 = mac_chain_reference(1, scal_sig, scal_sig, L_SUBFR, op.overflow_flag);
    overflow = op.overflow_flag;
    return found;
}

}  // namespace

bool pit_pst_gains(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0, Word16& gain,
                   Word32& overflow) {
    Operators op(overflow);
    Word32 cor_max = found.cor_max;
    if (cor_max < 0) cor_max = 0;

    Word32 temp = cor_max;
    if (found.ener > temp) temp = found.ener;
    if (found.ener0 > temp) temp = found.ener0;
    const Word16 j = op.norm_l(temp);
    Word16 cmax = op.round(op.L_shl(cor_max, j));
    Word16 en = op.round(op.L_shl(found.ener, j));
    const Word16 en0 = op.round(op.L_shl(found.ener0, j));

    // Unvoiced (normalised correlation squared below 1/2): no filtering.
    temp = op.L_mult(cmax, cmax);
    temp = op.L_sub(temp, op.L_shr(op.L_mult(en, en0), 1));
    if (temp < 0) {
        std::memmove(signal_pst, signal, sizeof(Word16) * L_SUBFR);
        overflow = op.overflow_flag;
        return false;
    }

    if (op.sub(cmax, en) > 0) {  // optimal gain above 1: fixed 2/3, 1/3
        BRENVO_RARE_PATH(PitchPostGainAboveOne);
        g0 = INV_GAMMAP;
        gain = GAMMAP_2;
    } else {
        cmax = op.shr(op.mult(cmax, GAMMAP), 1);
        en = op.shr(en, 1);
        const Word16 i = op.add(cmax, en);
        if (i > 0) {
            // 0 <= cmax <= i: cor_max was clamped at 0 and en >= 0.
            gain = op.div_s(cmax, i);
            g0 = op.sub(32767, gain);
        } else {
            g0 = 32767;
            gain = 0;
        }
    }
    overflow = op.overflow_flag;
    return true;
}

// The reference's operators on values they cannot saturate, written out:
// cor_max, ener and ener0 shifted left by the norm of the largest stay
// within 32 bits; only round can saturate (from 0x7fff8000 on), and it only
// sets the flag. Products of non-negative 16-bit values and their difference
// stay within 32 bits. A voiced subframe ends with sub/add, which write 0.
bool pit_pst_gains_plain(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0,
                         Word16& gain, Word32& overflow) {
    // ener and ener0 are chains of squares from 1, so at least 1.
    if (found.ener < 1 || found.ener0 < 1) return pit_pst_gains(found, signal, signal_pst, g0, gain, overflow);
    Word32 flag = overflow;
    const int32_t cor_max = found.cor_max < 0 ? 0 : found.cor_max;
    int32_t top = cor_max > found.ener ? cor_max : found.ener;
    if (found.ener0 > top) top = found.ener0;
    const int j = detail::count_leading_zeros(static_cast<UWord32>(top)) - 1;  // norm_l
    const auto rounded = [j, &flag](int32_t x) {  // round(L_shl(x, j)), 0 <= x <= top
        const int64_t v = (static_cast<int64_t>(x) << j) + 0x8000;
        if (v > MAX_32) {
            flag = 1;
            return MAX_16;
        }
        return static_cast<Word16>(v >> 16);
    };
    int32_t cmax = rounded(cor_max), en = rounded(found.ener);
    const int32_t en0 = rounded(found.ener0);

    if (2 * cmax * cmax - en * en0 < 0) {  // L_sub(L_mult(cmax, cmax), L_shr(L_mult(en, en0), 1))
        std::memmove(signal_pst, signal, sizeof(Word16) * L_SUBFR);
        overflow = flag;
        return false;
    }
    if (cmax > en) {
        BRENVO_RARE_PATH(PitchPostGainAboveOne);
        g0 = INV_GAMMAP;
        gain = GAMMAP_2;
    } else {
        cmax = ((cmax * GAMMAP) >> 15) >> 1;  // shr(mult(cmax, GAMMAP), 1), cmax >= 0
        en >>= 1;
        const int32_t i = cmax + en;  // at most 2 * 16383
        if (i > 0) {
            // div_s(cmax, i), 0 <= cmax <= i
            gain = static_cast<Word16>(cmax == i ? MAX_16 : (cmax << 15) / i);
            g0 = static_cast<Word16>(32767 - gain);
        } else {
            g0 = 32767;
            gain = 0;
        }
    }
    overflow = 0;
    return true;
}

void pit_pst_filt_reference(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst,
                            Word32& overflow) {
    const auto weigh = [](const Word16* x, const Word16* delayed, Word16 g0, Word16 gain, Word16* out,
                          Word32& flag) {
        Operators op(flag);  // the flag in a register
        for (int i = 0; i < L_SUBFR; i++) {
            // The delayed product first, as it always was.
            const Word16 d = op.mult(gain, delayed[i]);
            out[i] = op.add(op.mult(g0, x[i]), d);
        }
        flag = op.overflow_flag;
    };
    pit_pst_filt_with(pit_pst_search_reference, pit_pst_gains, weigh, signal, t0_min, t0_max, signal_pst, overflow);
}

// Every window's energy E = sum s^2 (the current subframe's and each
// delayed one's) at most 2^30 - 1 keeps the energy chains 1 + 2E inside 32
// bits, rules out -32768 (its square alone is 2^30) and, by |2xy| <= x^2 +
// y^2, keeps every partial correlation within E0 + Ei < 2^31: no L_mac can
// saturate, so the chains only leave the flag alone. L_sub's flag and sign
// come from the exact 64-bit difference.
PitchPostSearch pit_pst_search_scalar(const Word16* signal, Word16 t0_min, Word16 t0_max, Word32& overflow) {
    constexpr int64_t kMaxEnergy = (int64_t{1} << 30) - 1;
    const auto q = [signal](int k) { return detail::asr(signal[k], 2); };  // scal_sig[k], made as read
    const auto energy = [q](int from) {
        int64_t e = 0;
        for (int k = from; k < from + L_SUBFR; k++) e += q(k) * q(k);
        return e;
    };
    const int64_t e0 = energy(0);
    if (e0 > kMaxEnergy) return pit_pst_search_reference(signal, t0_min, t0_max, overflow);
    // Window energies slide one sample per delay.
    int64_t e = energy(-t0_min), e_t0 = e;
    if (e > kMaxEnergy) return pit_pst_search_reference(signal, t0_min, t0_max, overflow);
    PitchPostSearch found;
    found.cor_max = MIN_32;
    found.t0 = t0_min;
    Word32 flag = overflow;
    for (int i = t0_min; i <= t0_max; i++) {
        if (i > t0_min) {
            const int32_t in = q(-i), out = q(L_SUBFR - i);
            e += in * in - out * out;
            if (e > kMaxEnergy) return pit_pst_search_reference(signal, t0_min, t0_max, overflow);
        }
        int32_t corr = 0;  // |corr| <= (e0 + e) / 2 < 2^30
        for (int k = 0; k < L_SUBFR; k++) corr += q(k) * q(k - i);
        corr *= 2;
        const int64_t diff = static_cast<int64_t>(corr) - found.cor_max;
        if (diff > MAX_32 || diff < MIN_32) flag = 1;
        if (diff > 0) {
            found.cor_max = corr;
            found.t0 = static_cast<Word16>(i);
            e_t0 = e;
        }
    }
    found.ener = static_cast<Word32>(1 + 2 * e_t0);
    found.ener0 = static_cast<Word32>(1 + 2 * e0);
    overflow = flag;
    return found;
}

// g0 and gain are 0..32767, so mult never saturates (it writes 0) and each
// sample is the sum of two floored products; add writes whether it
// saturates, so the flag ends as the last sample's sum left it.
void pit_pst_filt_scalar(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow) {
    const auto weigh = [](const Word16* x, const Word16* delayed, Word16 g0, Word16 gain, Word16* out,
                          Word32& flag) {
        bool saturated = false;
        for (int i = 0; i < L_SUBFR; i++) {
            const int32_t s = detail::asr(g0 * x[i], 15) + detail::asr(gain * delayed[i], 15);
            saturated = s > MAX_16 || s < MIN_16;
            out[i] = detail::clamp16(s);
        }
        flag = saturated;
    };
    pit_pst_filt_with(pit_pst_search_scalar, pit_pst_gains_plain, weigh, signal, t0_min, t0_max, signal_pst, overflow);
}

}  // namespace brenvo
