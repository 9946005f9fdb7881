// The post-filter family's fast portable versions, the parts the
// instruction-set versions share, and the family's init.
#include "postfilter.h"

#include <cstring>

#include "dspfunc.h"
#include "filters.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

// ---- The pitch post-filter ----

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

// ---- The filter's two bandwidth expansions ----

void weight_az_pair_scalar(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow) {
    weight_az_scalar(a, gamma1, M, ap1, overflow);
    weight_az_scalar(a, gamma2, M, ap2, overflow);
}

// ---- The tilt ----

// With E = sum h^2 at most 2^30 - 1 no value is -32768, every partial sum of
// the energy chain stays within 2E < 2^31 and, by |2xy| <= x^2 + y^2, so does
// every partial sum of the neighbours' chain: nothing saturates and the flag
// is left alone. Otherwise the reference.
void tilt_correlations_scalar(const Word16* h, int n, Word32* r, Word32& overflow) {
    int64_t energy = 0, neighbours = 0;
    for (int i = 0; i < n; i++) energy += static_cast<int32_t>(h[i]) * h[i];
    for (int i = 0; i + 1 < n; i++) neighbours += static_cast<int32_t>(h[i]) * h[i + 1];
    if (energy > (int64_t{1} << 30) - 1) {
        tilt_correlations_reference(h, n, r, overflow);
        return;
    }
    r[0] = static_cast<Word32>(2 * energy);
    r[1] = static_cast<Word32>(2 * neighbours);
}

// For g >= 0 mult never saturates (it writes 0); sub writes whether it
// saturates, and the last one is sample 0's.
void preemphasis_scalar(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    if (g < 0) {
        preemphasis_reference(x, g, n, mem, overflow);
        return;
    }
    const auto filtered = [g](int32_t in, int32_t previous) { return detail::clamp16(in - detail::asr(g * previous, 15)); };
    for (int i = n - 1; i > 0; i--) x[i] = static_cast<Word16>(filtered(x[i], x[i - 1]));
    const int32_t first = x[0] - detail::asr(g * mem, 15);
    x[0] = static_cast<Word16>(filtered(x[0], mem));
    overflow = first > MAX_16 || first < MIN_16;
}

// ---- agc ----

// agc's target gain g0 (0.1 sqrt(E_in / E_out), Q12) from the two energies,
// e_out > 0 and e_in >= 0, value for value as the operators make it: the
// normalisations are counts of leading zeros, div_s of gain_out <= gain_in
// a division, and the one shift that can saturate (L_shr by a negative
// exponent, a shift left) a clamp. Its flag effects are dead: the scaling
// that follows always writes the flag.
Word16 agc_target_gain(Word32 e_out, Word32 e_in) {
    const int norm_out = detail::count_leading_zeros(static_cast<UWord32>(e_out)) - 1;
    int exp = norm_out - 1;  // -1..29
    const int64_t x_out = exp >= 0 ? int64_t{e_out} << exp : int64_t{e_out} >> 1;
    const int32_t gain_out = detail::rounded_nonnegative(x_out);  // 8192..16384
    const int norm_in = detail::count_leading_zeros(static_cast<UWord32>(e_in)) - 1;
    const int32_t gain_in = detail::rounded_nonnegative(int64_t{e_in} << norm_in);  // 16384..32767
    exp -= norm_in;  // -31..29
    const int64_t ratio = int64_t{gain_out == gain_in ? MAX_16 : (gain_out << 15) / gain_in} << 7;  // below 2^22
    const int64_t s = exp >= 0 ? ratio >> exp : detail::clamp32(ratio << -exp);
    const int32_t i = detail::rounded_nonnegative(detail::clamp32(int64_t{detail::inv_sqrt_plain(s)} << 9));
    return static_cast<Word16>((i * AGC_FAC1) >> 15);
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

// The scaling writes the flag whenever it runs a sample, so the target
// gain's operators may run plain; with no samples, the reference.
Word16 agc_scalar(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
    if (n < 1) return agc_reference(sig_in, sig_out, n, past_gain, overflow);
    return agc_with(agc_energy_scalar, agc_scale_scalar, sig_in, sig_out, n, past_gain, overflow);
}

// ---- The family's versions per level ----

void init_postfilter(PostFilterKernels& t, KernelLevel level) {
    BRENVO_DSP_POSTFILTER_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.pit_pst_filt, pit_pst_filt_avx2);
    BRENVO_DSP_USE(level, avx2, t.weight_az_pair, weight_az_pair_avx2);
    BRENVO_DSP_USE(level, avx2, t.tilt_correlations, tilt_correlations_avx2);
    BRENVO_DSP_USE(level, avx2, t.preemphasis, preemphasis_avx2);
    BRENVO_DSP_USE(level, avx2, t.agc, agc_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_postfilter(PostFilterKernels& t, const PostFilterKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, pit_pst_filt,
                           [](Regions& r, const Word16* signal, Word16, Word16, Word16* signal_pst, Word32&) {
                               r.in(signal - PIT_MAX, PIT_MAX + L_SUBFR);
                               r.out(signal_pst, L_SUBFR);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, weight_az_pair,
                           [](Regions& r, const Word16* a, Word16, Word16, Word16* ap1, Word16* ap2, Word32&) {
                               r.in(a, MP1);
                               r.out(ap1, MP1);
                               r.out(ap2, MP1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, tilt_correlations, [](Regions& r, const Word16* h, int n, Word32* c, Word32&) {
        r.in(h, n);
        r.out(c, 2);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, preemphasis, [](Regions& r, Word16* x, Word16, int n, Word16, Word32&) {
        r.out(x, n);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, agc, [](Regions& r, const Word16* sig_in, Word16* sig_out, int n, Word16, Word32&) {
        r.in(sig_in, n);
        r.out(sig_out, n);
    });
}
#endif

}  // namespace brenvo
