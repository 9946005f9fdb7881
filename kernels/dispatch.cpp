// Chooses the kernels once per process: the table starts with the portable
// versions and each level the CPU has (and BRENVO_KERNEL_LEVEL allows)
// overwrites the entries it has faster versions of.
#include "decoder_loop.h"
#include "decoder_post.h"
#include "dsp.h"
#include "kernels.h"
#include "post_filter.h"

namespace brenvo {

namespace {

// Made on first use; the initialisation of a local static is thread-safe.
const KernelTable& chosen_table() {
    static const KernelTable table = kernel_table(kernel_level());
    return table;
}

}  // namespace

KernelTable kernel_table(KernelLevel level) {
    KernelTable t;
    t.agc_scale = agc_scale_reference;
    t.pit_pst_filt = pit_pst_filt_reference;
    t.agc_energy = agc_energy_reference;
    t.preemphasis = preemphasis_reference;
    t.tilt_correlations = tilt_correlations_reference;
    t.agc = agc_reference;
    t.weight_az_pair = weight_az_pair_reference;
    if (level == KernelLevel::reference) return t;

    t.agc_scale = agc_scale_scalar;
    t.pit_pst_filt = pit_pst_filt_scalar;
    t.agc_energy = agc_energy_scalar;
    t.preemphasis = preemphasis_scalar;
    t.tilt_correlations = tilt_correlations_scalar;
    t.agc = agc_scalar;
    t.weight_az_pair = weight_az_pair_scalar;
#if defined(BRENVO_DSP_X86)
    if (at_least(level, KernelLevel::sse2)) {
    }
    if (at_least(level, KernelLevel::avx2)) {
        t.pit_pst_filt = pit_pst_filt_avx2;
        t.agc_energy = agc_energy_avx2;
        t.agc_scale = agc_scale_avx2;
        t.preemphasis = preemphasis_avx2;
        t.tilt_correlations = tilt_correlations_avx2;
        t.agc = agc_avx2;
        t.weight_az_pair = weight_az_pair_avx2;
    }
#elif defined(BRENVO_DSP_ARM)
    if (at_least(level, KernelLevel::neon)) {
    }
#endif
    return t;
}

namespace kernel_choice {

std::atomic<const KernelTable*> chosen{nullptr};

const KernelTable& choose() {
    const KernelTable& table = chosen_table();
    chosen.store(&table, std::memory_order_release);
    return table;
}

}  // namespace kernel_choice

}  // namespace brenvo
