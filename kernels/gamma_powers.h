// The powers gamma^1 .. gamma^M of the codec's own bandwidth-expansion
// factors, made at compile time exactly as Weight_Az makes them one after the
// other (each the rounding of 2 fac gamma), so a call with one of these
// factors needs no serial chain of products.
#ifndef BRENVO_GAMMA_POWERS_H
#define BRENVO_GAMMA_POWERS_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

struct GammaPowers {
    Word16 gamma;
    alignas(32) Word16 values[16];  // values[i] = gamma^i in Q15 for i = 1..M, the rest 0
};

// For gamma > 0 every power is positive, so >> is the floor the operators take.
constexpr GammaPowers gamma_powers(Word16 gamma) {
    GammaPowers p{gamma, {}};
    int32_t fac = gamma;
    for (int i = 1; i <= M; i++) {
        p.values[i] = static_cast<Word16>(fac);
        fac = (2 * fac * gamma + 32768) >> 16;
    }
    return p;
}

static_assert(GAMMA1 > 0 && GAMMA1 <= MAX_16 && GAMMA1_PST > 0 && GAMMA2_PST > 0, "positive factors");

// The powers of gamma if it is one of the codec's factors, else nullptr.
inline const Word16* known_gamma_powers(Word16 gamma) {
    static constexpr GammaPowers kKnown[] = {gamma_powers(static_cast<Word16>(GAMMA1)), gamma_powers(GAMMA1_PST),
                                             gamma_powers(GAMMA2_PST)};
    for (const GammaPowers& p : kKnown)
        if (p.gamma == gamma) return p.values;
    return nullptr;
}

}  // namespace brenvo

#endif
