// Counters of the codec's rare paths: fallbacks, overflow retries, clamps
// and concealment branches that ordinary speech seldom or never takes.
//
// Tests use them to prove that their signals reach every such branch. They
// exist only in a build with BRENVO_RARE_PATH_COUNTERS defined (CMake option
// of the same name). Everywhere else the macros expand to nothing: normal
// builds carry neither a counter nor a branch, and the macro arguments are
// never evaluated.
//
// A BRENVO_RARE_PATH(Id) stands inside the branch that is the rare path, so a
// rewrite of the surrounding loop keeps it meaningful; a fast path added later
// must keep its exact fallback, and the counter stays on that fallback.
#ifndef BRENVO_RARE_PATH_H
#define BRENVO_RARE_PATH_H

// X(Id, what the path does). Grouped by codec stage; order is report order.
#define BRENVO_RARE_PATH_LIST(X)                                                                   \
    /* Encoder: LP analysis and conversion to LSPs */                                              \
    X(AutocorrOverflow, "autocorrelation energy saturated: window divided by 4 and summed again")   \
    X(LevinsonUnstable, "Levinson: reflection coefficient above 0.99945, last stable filter kept") \
    X(AzLspQ10, "Az_lsp: a polynomial coefficient overflowed Q11, the frame runs in Q10")          \
    X(AzLspRootFallback, "Az_lsp: fewer than 10 roots, previous unquantized LSPs kept")            \
    /* Encoder: open-loop pitch */                                                                 \
    X(PitchOlOverflow, "open-loop pitch: energy saturated, weighted speech scaled by 1/8")          \
    X(PitchOlQuiet, "open-loop pitch: energy below 2^20, weighted speech scaled by 8")             \
    X(PitchOlRange1, "open-loop pitch: delay from the range 20..39")                               \
    X(PitchOlRange2, "open-loop pitch: delay from the range 40..79")                               \
    X(PitchOlRange3, "open-loop pitch: delay from the range 80..143")                              \
    X(PitchOlFavourDouble2, "open-loop pitch: T3 near 2*T2 raises the 40..79 maximum")             \
    X(PitchOlFavourTriple2, "open-loop pitch: T3 near 3*T2 raises the 40..79 maximum")             \
    X(PitchOlFavourDouble1, "open-loop pitch: T2 near 2*T1 raises the 20..39 maximum")             \
    X(PitchOlFavourTriple1, "open-loop pitch: T2 near 3*T1 raises the 20..39 maximum")             \
    /* Encoder: closed-loop pitch */                                                               \
    X(PitchWindowLowClamp, "closed-loop pitch: first-subframe window held at delay 20")            \
    X(PitchWindowHighClamp, "closed-loop pitch: first-subframe window held at delay 143")          \
    X(PitchSecondWindowLowClamp, "closed-loop pitch: second-subframe window held at delay 20")     \
    X(PitchSecondWindowHighClamp, "closed-loop pitch: second-subframe window held at delay 143")   \
    X(PitchDelayMin, "closed-loop pitch: delay 20 coded")                                          \
    X(PitchDelayMax, "closed-loop pitch: delay 143 coded")                                         \
    X(PitchGainEnergyOverflow, "G_pitch: <y1,y1> saturated, summed again on y1/4")                 \
    X(PitchGainCorrOverflow, "G_pitch: <xn,y1> saturated, summed again against y1/4")              \
    X(PitchGainClamp, "G_pitch: gain above 1.2 clamped")                                           \
    /* Encoder: taming and the gain quantizer */                                                   \
    X(TamingEngaged, "taming: excitation error above the threshold, pitch gain limited")           \
    X(TamedPitchGainClip, "taming: pitch gain clipped at 0.95")                                    \
    X(TamedBestGainClamp, "gain quantizer, tamed: unquantized pitch gain clamped at 0.94")         \
    X(TamedGainPairSkipped, "gain quantizer, tamed: row pair whose pitch gain reaches 1.0 skipped") \
    X(GainDenominatorDegenerate, "gain quantizer: 4 c0 c2 - c4^2 not positive, no pre-selection")  \
    /* Shared: LSP reconstruction and stability */                                                 \
    X(LspExpandLower, "Lsp_expand_1: neighbours 0..4 moved apart")                                 \
    X(LspExpandUpper, "Lsp_expand_2: neighbours 4..9 moved apart")                                 \
    X(LspExpandWholeGap10, "Lsp_expand_1_2, gap 10: neighbours moved apart")                       \
    X(LspExpandWholeGap5, "Lsp_expand_1_2, gap 5: neighbours moved apart")                         \
    X(LspStabilitySwap, "Lsp_stability: neighbours out of order exchanged")                        \
    X(LspStabilityLow, "Lsp_stability: first LSF raised to 40")                                    \
    X(LspStabilityGap, "Lsp_stability: LSF raised to 321 above its neighbour")                     \
    X(LspStabilityHigh, "Lsp_stability: last LSF lowered to 25681")                                \
    /* Decoder: concealment and synthesis */                                                       \
    X(FrameErased, "decoder: frame erased, last good LSFs repeated")                               \
    X(ParityError, "decoder: pitch parity error in a good frame, delay concealed")                 \
    X(ConcealedDelayCap, "decoder: concealed delay held at 143")                                   \
    X(ErasureGainFloor, "decoder: erased subframe's predictor energy held at -14 dB")              \
    X(DecLagWindowLowClamp, "decoder: second-subframe delay window held at 20")                    \
    X(DecLagWindowHighClamp, "decoder: second-subframe delay window held at 143")                  \
    X(SynthesisOverflow, "decoder: synthesis saturated, excitation history scaled by 1/4")         \
    /* Decoder: post-filter */                                                                     \
    X(PostFilterDelayClamp, "post-filter: delay search window held at 143")                        \
    X(PitchPostGainAboveOne, "post-filter: pitch gain above 1, fixed gains 2/3 and 1/3")           \
    X(TiltZero, "post-filter: first-lag correlation not positive, no tilt compensation")           \
    X(AgcSilentOutput, "agc: post-filtered subframe of zero energy, gain memory cleared")          \
    X(AgcSilentReference, "agc: unfiltered subframe of zero energy, target gain 0")

namespace brenvo {

enum class RarePath : int {
#define BRENVO_RARE_PATH_ENUM(id, what) id,
    BRENVO_RARE_PATH_LIST(BRENVO_RARE_PATH_ENUM)
#undef BRENVO_RARE_PATH_ENUM
};

#define BRENVO_RARE_PATH_PLUS_ONE(id, what) +1
constexpr int kRarePathCount = 0 BRENVO_RARE_PATH_LIST(BRENVO_RARE_PATH_PLUS_ONE);
#undef BRENVO_RARE_PATH_PLUS_ONE

}  // namespace brenvo

#ifdef BRENVO_RARE_PATH_COUNTERS

#include <atomic>

namespace brenvo {
namespace rare_path {

// One counter per path for the whole process; atomic, as tests code on threads.
inline std::atomic<unsigned long> counters[kRarePathCount];

inline void hit(RarePath id) {
    counters[static_cast<int>(id)].fetch_add(1, std::memory_order_relaxed);
}

inline unsigned long count(RarePath id) {
    return counters[static_cast<int>(id)].load(std::memory_order_relaxed);
}

inline void reset() {
    for (auto& c : counters) c.store(0, std::memory_order_relaxed);
}

inline const char* name(RarePath id) {
    static const char* const names[] = {
#define BRENVO_RARE_PATH_NAME(id, what) #id,
        BRENVO_RARE_PATH_LIST(BRENVO_RARE_PATH_NAME)
#undef BRENVO_RARE_PATH_NAME
    };
    return names[static_cast<int>(id)];
}

inline const char* description(RarePath id) {
    static const char* const texts[] = {
#define BRENVO_RARE_PATH_TEXT(id, what) what,
        BRENVO_RARE_PATH_LIST(BRENVO_RARE_PATH_TEXT)
#undef BRENVO_RARE_PATH_TEXT
    };
    return texts[static_cast<int>(id)];
}

}  // namespace rare_path
}  // namespace brenvo

// Counts one entry into the path named Id (an enumerator of RarePath).
#define BRENVO_RARE_PATH(Id) ::brenvo::rare_path::hit(::brenvo::RarePath::Id)
// Counts one entry into the path given by an expression of type RarePath.
#define BRENVO_RARE_PATH_ID(expr) ::brenvo::rare_path::hit(expr)
// Counts Id when cond holds, for a rare case that is a value rather than a branch.
#define BRENVO_RARE_PATH_IF(cond, Id) \
    do {                              \
        if (cond) BRENVO_RARE_PATH(Id); \
    } while (0)

#else

#define BRENVO_RARE_PATH(Id) ((void)0)
#define BRENVO_RARE_PATH_ID(expr) ((void)0)
#define BRENVO_RARE_PATH_IF(cond, Id) ((void)0)

#endif

#endif
