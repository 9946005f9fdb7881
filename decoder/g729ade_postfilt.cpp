// Adaptive post-filter, per 40-sample subframe: pitch post-filter on the
// residual of A(z/0.55), tilt compensation, 1/A(z/0.70), gain control.
#include <cstring>

#include "G729ADecoder.h"
#include "kernels.h"
#include "operators.h"
#include "rare_path.h"

namespace brenvo {

namespace {

constexpr Word16 MU = 26214;          // 0.8 Q15, tilt factor
constexpr int L_H = 22;               // impulse response length for the tilt

}  // namespace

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
    const KernelTable& k = kernels();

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

// Long-term post-filter of one subframe (a kernel, kernels/pit_pst_filt.cpp).
// signal has PIT_MAX samples of history before index 0; the delay
// is searched on signal >> 2 (headroom for the correlations), the filter
// runs on signal.
void G729ADecoder::pit_pst_filt(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst) {
    kernels().pit_pst_filt(signal, t0_min, t0_max, signal_pst, overflow_flag);
}

// Tilt compensation x[i] -= g*x[i-1], in place (a kernel, kernels/preemphasis.cpp);
// mem_pre carries the last input.
void G729ADecoder::preemphasis(Word16* signal, Word16 g, Word16 L) {
    const Word16 last = signal[L - 1];
    kernels().preemphasis(signal, g, L, mem_pre, overflow_flag);
    mem_pre = last;
}

// Scales sig_out toward the level of sig_in: gain 0.1*sqrt(E_in/E_out) Q12,
// smoothed per sample by 0.9 through past_gain (a kernel, kernels/agc_gain.cpp).
void G729ADecoder::agc(const Word16* sig_in, Word16* sig_out, Word16 l_trm) {
    past_gain = kernels().agc(sig_in, sig_out, l_trm, past_gain, overflow_flag);
}

}  // namespace brenvo
