// Filters and fractional-delay interpolation: the LP inverse and synthesis
// filters, the interpolation of the past excitation, the second-order
// high-pass section of the input and output filters and the bandwidth
// expansion of an LP filter.
//
// Each routine is stated here operator by operator (the reference versions
// of the DSP layer's filters family, dsp/filters.h); the codec's members
// (Residu, Syn_filt, Pred_lt_3 and High_pass inline in G729ACodecBase.h,
// Weight_Az below) call the process's chosen versions.
#include <cstring>

#include "G729ACodecBase.h"
#include "tab_ld8a.h"

namespace brenvo {

// y[i] = sum a[j] x[i-j] (Q12 coefficients), shifted back to the signal's scale.
void residu_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < lg; i++) {
        Word32 s = op.L_mult(x[i], a[0]);
        for (int j = 1; j <= M; j++) s = op.L_mac(s, a[j], x[i - j]);
        s = op.L_shl(s, 3);  // Q12 coefficients back to the signal's scale
        y[i] = op.round(s);
    }
    overflow = op.overflow_flag;
}

namespace {

// The recursion runs in w: w[0..M-1] the memory, then each output as it is
// made, so the outputs fed back never read y.
void syn_filt_outputs(const Word16* a, const Word16* x, Word16* w, int first, int lg, Operators& op) {
    Word16* yy = w + M + first;
    for (int i = first; i < lg; i++) {
        Word32 s = op.L_mult(x[i], a[0]);
        for (int j = 1; j <= M; j++) s = op.L_msu(s, a[j], yy[-j]);
        s = op.L_shl(s, 3);
        *yy++ = op.round(s);
    }
}

}  // namespace

void syn_filt_reference_from(const Word16* a, const Word16* x, Word16* w, int first, int lg, Word32& overflow) {
    Operators op(overflow);
    syn_filt_outputs(a, x, w, first, lg, op);
    overflow = op.overflow_flag;
}

// mem is read whole before y is written, so y may be x and mem may lie in the same array.
void syn_filt_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                        Word32& overflow) {
    Word16 w[M + 90];
    std::memcpy(w, mem, sizeof(Word16) * M);
    Operators op(overflow);
    syn_filt_outputs(a, x, w, 0, lg, op);
    overflow = op.overflow_flag;
    if (lg > 0) std::memcpy(y, w + M, sizeof(Word16) * static_cast<size_t>(lg));
    if (update != 0) std::memcpy(mem, w + lg, sizeof(Word16) * M);  // y[lg - 10..lg - 1]
}

namespace {

// Output j is the 20-tap interpolation around x0[j] with the phase frac:
// 10 taps from inter_3l[frac] backwards, 10 from inter_3l[3 - frac] forwards.
void pred_lt_3_outputs(Word16* exc, const Word16* x0, Word16 frac, int first, int L_subfr, Operators& op) {
    x0 += first;
    for (int j = first; j < L_subfr; j++) {
        const Word16* x1 = x0++;
        const Word16* x2 = x0;
        const Word16* c1 = &inter_3l[frac];
        const Word16* c2 = &inter_3l[op.sub(3, frac)];

        Word32 s = 0;
        for (Word16 i = 0, k = 0; i < 10; i++, k = static_cast<Word16>(k + 3)) {
            s = op.L_mac(s, x1[-i], c1[k]);
            s = op.L_mac(s, x2[i], c2[k]);
        }
        exc[j] = op.round(s);
    }
}

}  // namespace

void pred_lt_3_reference_from(Word16* exc, const Word16* x0, Word16 frac, int first, int L_subfr, Word32& overflow) {
    Operators op(overflow);
    pred_lt_3_outputs(exc, x0, frac, first, L_subfr, op);
    overflow = op.overflow_flag;
}

// A fraction of +1/3 is read as -2/3 one sample further back.
void pred_lt_3_reference(Word16* exc, int T0, int frac_in, int L_subfr, Word32& overflow) {
    Operators op(overflow);
    const Word16* x0 = &exc[-T0];

    Word16 frac = op.negate(static_cast<Word16>(frac_in));
    if (frac < 0) {
        frac = op.add(frac, 3);
        x0--;
    }
    pred_lt_3_outputs(exc, x0, frac, 0, L_subfr, op);
    overflow = op.overflow_flag;
}

namespace {

// y[n] from the split states: Mpy_32_16 for the poles, L_mac for the zeros.
Word16 high_pass_sample(Word16 input, const Word16* b, const Word16* a, Word16 state_shift, Word16 output_shift,
                        HighPassMemory& mem, Operators& op) {
    const Word16 x2 = mem.x1;
    mem.x1 = mem.x0;
    mem.x0 = input;

    Word32 L_tmp = op.Mpy_32_16(mem.y1_hi, mem.y1_lo, a[1]);
    L_tmp = op.L_add(L_tmp, op.Mpy_32_16(mem.y2_hi, mem.y2_lo, a[2]));
    L_tmp = op.L_mac(L_tmp, mem.x0, b[0]);
    L_tmp = op.L_mac(L_tmp, mem.x1, b[1]);
    L_tmp = op.L_mac(L_tmp, x2, b[2]);
    L_tmp = op.L_shl(L_tmp, state_shift);

    const Word16 out = op.round(op.L_shl(L_tmp, output_shift));

    mem.y2_hi = mem.y1_hi;
    mem.y2_lo = mem.y1_lo;
    op.L_Extract(L_tmp, &mem.y1_hi, &mem.y1_lo);
    return out;
}

}  // namespace

Word16 high_pass_reference_sample(Word16 input, const Word16* b, const Word16* a, int state_shift, int output_shift,
                                  HighPassMemory& mem, Word32& overflow) {
    Operators op(overflow);
    const Word16 out = high_pass_sample(input, b, a, static_cast<Word16>(state_shift),
                                        static_cast<Word16>(output_shift), mem, op);
    overflow = op.overflow_flag;
    return out;
}

void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift, int output_shift,
                         HighPassMemory& mem, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < lg; i++)
        signal[i] = high_pass_sample(signal[i], b, a, static_cast<Word16>(state_shift),
                                     static_cast<Word16>(output_shift), mem, op);
    overflow = op.overflow_flag;
}

// ap[i] = a[i] * gamma^i; the powers are built by repeated rounded products.
void weight_az_reference(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    Operators op(overflow);
    Word16 fac = gamma;
    ap[0] = a[0];
    for (int i = 1; i < m; i++) {
        ap[i] = op.round(op.L_mult(a[i], fac));
        fac = op.round(op.L_mult(fac, gamma));
    }
    ap[m] = op.round(op.L_mult(a[m], fac));
    overflow = op.overflow_flag;
}

void G729ACodecBase::Weight_Az(const Word16 a[], Word16 gamma, Word16 m, Word16 ap[]) {
    dsp().filters.weight_az(a, gamma, m, ap, overflow_flag);
}

}  // namespace brenvo
