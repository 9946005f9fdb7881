// The DSP layer: the codec's hot routines in families, each with its table
// of versions, chosen once per process for the CPU (level.h).
//
// A family (filters.h, ...) states its entries' contracts (Q formats,
// ranges, the overflow flag's effect) and the bounds its fast versions rely
// on. An entry's reference version is the codec's own statement of the
// routine, in the codec file that uses it; the fast portable version is in
// the family's .cpp, the instruction-set versions in x86/FAMILY_<isa>.cpp
// and arm/FAMILY_neon.cpp. The codec calls the DSP layer only through dsp().
#ifndef BRENVO_DSP_DSP_H
#define BRENVO_DSP_DSP_H

#include <atomic>

#include "acelp.h"
#include "excitation.h"
#include "filters.h"
#include "gain.h"
#include "level.h"
#include "lpc.h"
#include "lsp.h"
#include "pitch.h"
#include "postfilter.h"

namespace brenvo {

// Every family's table at one level.
struct DspTables {
    FilterKernels filters;
    ExcitationKernels excitation;
    LpcKernels lpc;
    LspKernels lsp;
    PitchKernels pitch;
    AcelpKernels acelp;
    GainKernels gain;
    PostFilterKernels postfilter;
};

// The tables of a supported level (tests and benchmarks compare the levels).
DspTables dsp_tables(KernelLevel level);

namespace dsp_choice {
// The tables of this process once chosen (null before); choose() chooses them.
extern std::atomic<const DspTables*> chosen;
const DspTables& choose();
}  // namespace dsp_choice

// The tables of this process, chosen on first use; thread-safe. Inline: the
// codec looks them up before every call, so after the first it is one load.
inline const DspTables& dsp() {
    const DspTables* tables = dsp_choice::chosen.load(std::memory_order_acquire);
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_expect(tables != nullptr, 1)) return *tables;
#else
    if (tables != nullptr) return *tables;
#endif
    return dsp_choice::choose();
}

// The level of dsp().
KernelLevel kernel_level();

}  // namespace brenvo

#endif
