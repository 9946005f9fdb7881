// The excitation family: the subframe's excitation from its two codebook
// vectors and gains (both codecs), and the encoder's two updates from them:
// the codebook target and the weighted filter's memory.
//
// Each entry's reference version is the codec's own statement of the routine
// (Build_excitation in common/excitation.cpp, the target and the memory in
// encoder/g729aen_cod_ld8a.cpp); the fast portable versions are in
// excitation.cpp, the instruction-set versions in x86/excitation_<isa>.cpp.
#ifndef BRENVO_DSP_EXCITATION_H
#define BRENVO_DSP_EXCITATION_H

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

// Build_excitation: exc[0..39] = gain_pit (Q14) exc + gain_code (Q1) code
// (Q13), back to Q0: round(L_shl(L_mac(L_mult(exc, gain_pit), code,
// gain_code), 1)) per sample. Only ever sets overflow.
using BuildExcitation = void(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code, Word32& overflow);
// Coder_ld8a's codebook target: xn2[i] = sub(xn[i], extract_h(L_shl(L_mult(
// y1[i], gain_pit), 1))), i < 40. Every sample's sub() writes the flag: the
// last one's saturation is what it ends at.
using PitchRemoved = void(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow);
// Coder_ld8a's memory for the next target: mem_w0[j] = xn[i] - (gain_pit
// y1[i] + gain_code y2[i]) for i = 30..39, j = i - 30, each term scaled as
// the encoder does (L_shl by 1 and 2); the flag as the last sub() writes it.
using FilterMemory = void(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                          Word16* mem_w0, Word32& overflow);

// The table (excitation.cpp fills it): its entries, in its order.
#define BRENVO_DSP_EXCITATION_ENTRIES(X) \
    X(BuildExcitation, build_excitation) \
    X(PitchRemoved, pitch_removed) \
    X(FilterMemory, filter_memory)
BRENVO_DSP_TABLE(ExcitationKernels, excitation, BRENVO_DSP_EXCITATION_ENTRIES);

// With t = exc gain_pit + code gain_code the operators give round(4 t) when
// no step saturates: L_mult and L_mac stay inside 32 bits while |2 t| does,
// L_shl while |4 t| does and round while 4 t <= MAX_32 - 32768. The bound
// |t| < 2^29 - 8192 covers all four; they only ever set the flag, so the
// fast versions leave it alone.
constexpr int32_t kExcitationBound = (1 << 29) - 8192;

// extract_h(L_shl(L_mult(x, g), shift)) for shift 1 or 2: with t = x g the
// unsaturated value is floor(t / 2^(15 - shift)), and L_mult and L_shl
// saturate exactly when it leaves 16 bits (-32768 * -32768 included).
static inline int32_t scaled_product(int32_t x, int32_t g, int shift) {
    return detail::clamp16(detail::asr(x * g, 15 - shift));
}

}  // namespace brenvo

#endif
