// The excitation family's fast portable versions and its init.
#include "excitation.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

namespace {

// sub()/add() of 16-bit values; saturated tells whether it saturated.
Word16 saturated16(int32_t v, bool& saturated) {
    // Callers pass a sum or difference of two 16-bit values, so v can't overflow 32 bits.
    saturated = v > MAX_16 || v < MIN_16;
    return detail::clamp16(v);
}

}  // namespace

void build_excitation_scalar(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code, Word32& overflow) {
    // Worst case of |t| over the subframe. In 64 bits because each product can reach 2^30 and
    // their sum 2^31.
    const int64_t bound = int64_t{detail::largest_magnitude(exc, L_SUBFR)} * detail::magnitude(int32_t{gain_pit}) +
                          int64_t{detail::largest_magnitude(code, L_SUBFR)} * detail::magnitude(int32_t{gain_code});
    // Decided before exc is written: the reference has to start from the untouched samples and the
    // caller's flag.
    if (bound >= kExcitationBound) {
        build_excitation_reference(exc, code, gain_pit, gain_code, overflow);
        return;
    }
    for (int i = 0; i < L_SUBFR; i++) {
        const int32_t t = exc[i] * gain_pit + code[i] * gain_code;
        // With exc 1000, gain_pit 16384, code 8192 and gain_code 2, t is 16400384 and the result
        // 1001. Below the bound, t * 4 + 32768 stays under 2^31, so neither the sum nor the cast
        // can overflow.
        exc[i] = static_cast<Word16>(detail::asr(t * 4 + 32768, 16));
    }
}

// Every step ends with sub(), which writes the flag: the last one decides it.
void pitch_removed_scalar(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow) {
    bool last = false;
    // A clamp inside scaled_product goes unreported, as the reference's sub() would overwrite that
    // flag anyway. For xn 32767, y1 -100 and gain 16384 the difference 32867 becomes 32767 and
    // sets last.
    for (int i = 0; i < L_SUBFR; i++) xn2[i] = saturated16(xn[i] - scaled_product(y1[i], gain_pit, 1), last);
    // Assigned, not or-ed: a clean last sample clears a flag that was set on entry.
    overflow = last;
}

// As pitch_removed_scalar: the last sub() decides the flag.
void filter_memory_scalar(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                          Word16* mem_w0, Word32& overflow) {
    bool last = false;
    for (int i = L_SUBFR - M; i < L_SUBFR; i++) {
        // The sum is clamped before the subtraction, which changes results: terms of 30000 and
        // 10000 give 32767, so xn 32767 leaves 0, not -7233. The saturation noted here is
        // overwritten by the next line's.
        const Word16 sum =
            saturated16(scaled_product(y1[i], gain_pit, 1) + scaled_product(y2[i], gain_code, 2), last);
        mem_w0[i - (L_SUBFR - M)] = saturated16(xn[i] - sum, last);
    }
    overflow = last;
}

void init_excitation(ExcitationKernels& t, KernelLevel level) {
    BRENVO_DSP_EXCITATION_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.build_excitation, build_excitation_avx2);
    BRENVO_DSP_USE(level, avx2, t.pitch_removed, pitch_removed_avx2);
    BRENVO_DSP_USE(level, avx2, t.filter_memory, filter_memory_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_excitation(ExcitationKernels& t, const ExcitationKernels& reference) {
    using dsp_check::Regions;
    // The lambda becomes a plain function pointer, so it must capture nothing and its parameters
    // must follow the entry's signature.
    BRENVO_DSP_CHECK_ENTRY(t, reference, build_excitation,
                           [](Regions& r, Word16* exc, const Word16* code, Word16, Word16, Word32&) {
                               // Also an input; out regions are copied before either version runs,
                               // so both start from the same samples.
                               r.out(exc, L_SUBFR);
                               r.in(code, L_SUBFR);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, pitch_removed,
                           [](Regions& r, const Word16* xn, const Word16* y1, Word16, Word16* xn2, Word32&) {
                               r.in(xn, L_SUBFR);
                               r.in(y1, L_SUBFR);
                               r.out(xn2, L_SUBFR);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, filter_memory,
                           [](Regions& r, const Word16* xn, const Word16* y1, const Word16* y2, Word16, Word16,
                              Word16* mem_w0, Word32&) {
                               // Whole subframes are named although the scalar version reads just
                               // the last M samples of each.
                               r.in(xn, L_SUBFR);
                               r.in(y1, L_SUBFR);
                               r.in(y2, L_SUBFR);
                               r.out(mem_w0, M);
                           });
}
#endif

}  // namespace brenvo
