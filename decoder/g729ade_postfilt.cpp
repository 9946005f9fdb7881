// Adaptive post-filter, per 40-sample subframe: pitch post-filter on the
// residual of A(z/0.55), tilt compensation, 1/A(z/0.70), gain control.
//
// The pitch post-filter, the two weightings, the tilt's correlations and
// compensation and agc are stated here operator by operator (the reference
// versions of the DSP layer's post-filter family, dsp/postfilter.h); the
// members call the process's chosen versions.
#include <cstring>

#include "G729ADecoder.h"
#include "rare_path.h"

namespace brenvo {

namespace {

constexpr Word16 MU = 26214;          // 0.8 Q15, tilt factor
constexpr int L_H = 22;               // impulse response length for the tilt

// signal >> 2 (shr) from t0_max samples back: the search's input.
constexpr int kQuarterLength = PIT_MAX + L_SUBFR;

const Word16* quarter_scaled(const Word16* signal, int t0_max, Word16 (&quarter)[kQuarterLength]) {
    for (int k = -t0_max; k < L_SUBFR; k++) quarter[PIT_MAX + k] = static_cast<Word16>(detail::asr(signal[k], 2));
    return quarter + PIT_MAX;
}

}  // namespace

// The delay of the largest correlation of signal >> 2 and the two energies
// (the fast versions fall back on this statement).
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

// The filter's weights from the search (the fast versions share this statement).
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

// Both weightings of a subframe's filter: the numerator's by gamma1, the
// denominator's by gamma2.
void weight_az_pair_reference(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2,
                              Word32& overflow) {
    weight_az_reference(a, gamma1, M, ap1, overflow);
    weight_az_reference(a, gamma2, M, ap2, overflow);
}

// L_mult(u, v) is L_mac(0, u, v): both chains start at 0.
void tilt_correlations_reference(const Word16* h, int n, Word32* r, Word32& overflow) {
    r[0] = mac_chain_reference(0, h, h, n, overflow);
    r[1] = mac_chain_reference(0, h, h + 1, n - 1, overflow);
}

void preemphasis_reference(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    Operators op(overflow);  // the flag in a register
    for (int i = n - 1; i > 0; i--) {  // descending: x[i-1] is still the input
        x[i] = op.sub(x[i], op.mult(g, x[i - 1]));
    }
    x[0] = op.sub(x[0], op.mult(g, mem));
    overflow = op.overflow_flag;
}

// agc's scaling: the gain moves toward g0 by a factor 0.9 per sample and
// scales the post-filtered signal (Q12).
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

// agc: the target gain 0.1 sqrt(E_in / E_out), then the scaling.
Word16 agc_reference(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow) {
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


void G729ADecoder::Init_Post_Filter() {
    Set_zero(mem_syn_pst, M);
    Set_zero(res2_buf, PIT_MAX + L_FRAME);
}

// syn: 80 samples in place, with the last 10 unfiltered samples of the
// previous frame in syn[-10..-1] (refreshed here for the next frame).
// Az_4: 2 x 11 Q12 coefficients; T: the two decoded integer delays.
void G729ADecoder::Post_Filter(Word16* syn, const Word16* Az_4, const Word16* T) {
    Word16 res2_pst[L_SUBFR];
    Word16 syn_pst[L_FRAME];
    Word16 Ap3[MP1], Ap4[MP1];
    Word16 h[L_H];
    Word16 temp1, temp2, t0_min, t0_max;
    const PostFilterKernels& k = dsp().postfilter;

    const Word16* Az = Az_4;
    for (int sf = 0; sf < 2; sf++, Az += MP1) {
        const Word16 i_subfr = static_cast<Word16>(sf * L_SUBFR);

        // Search window around the decoded delay, kept inside the history.
        t0_min = sub(T[sf], 3);
        t0_max = add(t0_min, 6);
        if (sub(t0_max, PIT_MAX) > 0) {
            BRENVO_RARE_PATH(PostFilterDelayClamp);
            t0_max = PIT_MAX;
            t0_min = sub(PIT_MAX, 6);
        }

        k.weight_az_pair(Az, GAMMA2_PST, GAMMA1_PST, Ap3, Ap4, overflow_flag);

        // The frame's residual follows its PIT_MAX samples of history, so
        // the second subframe's history is in place without a shift.
        Word16* res2 = &res2_buf[PIT_MAX + i_subfr];
        Residu(Ap3, &syn[i_subfr], res2, L_SUBFR);

        pit_pst_filt(res2, t0_min, t0_max, res2_pst);

        // Tilt: first correlation coefficient of the impulse response of Ap3/Ap4.
        std::memcpy(h, Ap3, sizeof(Ap3));
        std::memset(&h[MP1], 0, sizeof(Word16) * (L_H - MP1));
        Syn_filt(Ap4, h, h, L_H, &h[MP1], 0);

        Word32 r[2];
        k.tilt_correlations(h, L_H, r, overflow_flag);
        temp1 = extract_h(r[0]);
        temp2 = extract_h(r[1]);

        // temp2 <= temp1 (Cauchy-Schwarz; h[0] = 4096 keeps temp1 >= 512), so div_s is valid.
        if (temp2 <= 0) {
            BRENVO_RARE_PATH(TiltZero);
            temp2 = 0;
        } else {
            temp2 = mult(temp2, MU);
            temp2 = div_s(temp2, temp1);
        }
        preemphasis(res2_pst, temp2, L_SUBFR);

        Syn_filt(Ap4, res2_pst, &syn_pst[i_subfr], L_SUBFR, mem_syn_pst, 1);

        agc(&syn[i_subfr], &syn_pst[i_subfr], L_SUBFR);
    }

    // The last PIT_MAX samples of the residual to the front, in two copies
    // that do not overlap (L_FRAME < PIT_MAX < 2 L_FRAME). Fixed sizes, so
    // the compiler writes these copies inline.
    static_assert(L_FRAME < PIT_MAX && PIT_MAX < 2 * L_FRAME, "history shift in two copies");
    std::memcpy(res2_buf, &res2_buf[L_FRAME], sizeof(Word16) * L_FRAME);
    std::memcpy(&res2_buf[L_FRAME], &res2_buf[2 * L_FRAME], sizeof(Word16) * (PIT_MAX - L_FRAME));

    std::memcpy(&syn[-M], &syn[L_FRAME - M], sizeof(Word16) * M);
    std::memcpy(syn, syn_pst, sizeof(syn_pst));
}

// Long-term post-filter of one subframe. signal has PIT_MAX samples of
// history before index 0; the delay is searched on signal >> 2 (headroom for
// the correlations), the filter runs on signal.
void G729ADecoder::pit_pst_filt(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst) {
    dsp().postfilter.pit_pst_filt(signal, t0_min, t0_max, signal_pst, overflow_flag);
}

// Tilt compensation x[i] -= g*x[i-1], in place; mem_pre carries the last input.
void G729ADecoder::preemphasis(Word16* signal, Word16 g, Word16 L) {
    const Word16 last = signal[L - 1];
    dsp().postfilter.preemphasis(signal, g, L, mem_pre, overflow_flag);
    mem_pre = last;
}

// Scales sig_out toward the level of sig_in: gain 0.1*sqrt(E_in/E_out) Q12,
// smoothed per sample by 0.9 through past_gain.
void G729ADecoder::agc(const Word16* sig_in, Word16* sig_out, Word16 l_trm) {
    past_gain = dsp().postfilter.agc(sig_in, sig_out, l_trm, past_gain, overflow_flag);
}

}  // namespace brenvo
