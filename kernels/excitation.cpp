// Build_excitation: the subframe excitation from the adaptive and the fixed
// codebook vectors and their gains.
#include <cstdint>

#include "decoder_post.h"
#include "operators.h"

namespace brenvo {

void build_excitation_reference(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code,
                                Word32& overflow) {
    Operators op(overflow);
    for (Word16 i = 0; i < L_SUBFR; i++) {
        Word32 L_temp = op.L_mult(exc[i], gain_pit);
        L_temp = op.L_mac(L_temp, code[i], gain_code);
        L_temp = op.L_shl(L_temp, 1);
        exc[i] = op.round(L_temp);
    }
    overflow = op.overflow_flag;
}

// With t = exc gain_pit + code gain_code the operators give round(4 t) when
// no step saturates: L_mult and L_mac stay inside 32 bits while |2 t| does,
// L_shl while |4 t| does and round while 4 t <= MAX_32 - 32768. The bound
// |t| < 2^29 - 8192 covers all four; they only ever set the flag, so it is
// left alone.
void build_excitation_scalar(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code, Word32& overflow) {
    int32_t max_exc = 0, max_code = 0;
    for (int i = 0; i < L_SUBFR; i++) {
        const int32_t e = exc[i] < 0 ? -exc[i] : exc[i];
        const int32_t c = code[i] < 0 ? -code[i] : code[i];
        max_exc = e > max_exc ? e : max_exc;
        max_code = c > max_code ? c : max_code;
    }
    const int64_t gp = gain_pit < 0 ? -static_cast<int64_t>(gain_pit) : gain_pit;
    const int64_t gc = gain_code < 0 ? -static_cast<int64_t>(gain_code) : gain_code;
    if (max_exc * gp + max_code * gc >= (int64_t{1} << 29) - 8192) {
        build_excitation_reference(exc, code, gain_pit, gain_code, overflow);
        return;
    }
    for (int i = 0; i < L_SUBFR; i++) {
        const int32_t t = exc[i] * gain_pit + code[i] * gain_code;
        exc[i] = static_cast<Word16>(detail::asr(t * 4 + 32768, 16));
    }
}

}  // namespace brenvo
