// Chooses the kernels once per process: the table starts with the portable
// versions and each level the CPU has (and BRENVO_KERNEL_LEVEL allows)
// overwrites the entries it has faster versions of.
#include "decoder_loop.h"
#include "decoder_params.h"
#include "decoder_post.h"
#include "dsp.h"
#include "kernels.h"
#include "lsp_quantizer.h"
#include "lsp_search.h"
#include "lsp_weights.h"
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
    // ---- decoder and shared filters ----
    // ---- encoder frame analysis ----
    t.lsp_pre_select = lsp_pre_select_reference;
    t.lsp_select_half = lsp_select_half_reference;
    // ---- encoder subframe search ----
    // ---- encoder frame analysis, round three ----
    t.lsp_lsf = lsp_lsf_reference;
    t.lsp_prev_extract = lsp_prev_extract_reference;
    // ---- decoder post-processing, round three ----
    t.agc_scale = agc_scale_reference;
    t.lsp_pol = lsp_pol_reference;
    // ---- LP analysis and conversions, round four ----
    // ---- encoder subframe search, round four ----
    // ---- decoder post-processing, round four ----
    t.pit_pst_filt = pit_pst_filt_reference;
    t.agc_energy = agc_energy_reference;
    t.preemphasis = preemphasis_reference;
    t.tilt_correlations = tilt_correlations_reference;
    // ---- encoder, round six ----
    t.lsp_weights = lsp_weights_reference;
    t.lsp_tdist = lsp_tdist_reference;
    // ---- decoder and shared filters, round six ----
    t.lsp_prev_compose = lsp_prev_compose_reference;
    t.lsp_az = lsp_az_reference;
    // ---- decoder parameters, round seven ----
    t.int_qlpc = int_qlpc_reference;
    t.lsp_decode = lsp_decode_reference;
    // ---- decoder loop, round eight ----
    t.agc = agc_reference;
    t.weight_az_pair = weight_az_pair_reference;
    if (level == KernelLevel::reference) return t;

    // ---- decoder and shared filters ----
    // ---- encoder frame analysis ----
    t.lsp_pre_select = lsp_pre_select_scalar;
    t.lsp_select_half = lsp_select_half_scalar;
    // ---- encoder subframe search ----
    // ---- encoder frame analysis, round three ----
    t.lsp_lsf = lsp_lsf_scalar;
    t.lsp_prev_extract = lsp_prev_extract_scalar;
    // ---- decoder post-processing, round three ----
    t.agc_scale = agc_scale_scalar;
    t.lsp_pol = lsp_pol_scalar;
    // ---- LP analysis and conversions, round four ----
    // ---- encoder subframe search, round four ----
    // ---- decoder post-processing, round four ----
    t.pit_pst_filt = pit_pst_filt_scalar;
    t.agc_energy = agc_energy_scalar;
    t.preemphasis = preemphasis_scalar;
    t.tilt_correlations = tilt_correlations_scalar;
    // ---- encoder, round six ----
    t.lsp_weights = lsp_weights_scalar;
    t.lsp_tdist = lsp_tdist_scalar;
    // ---- decoder and shared filters, round six ----
    t.lsp_prev_compose = lsp_prev_compose_scalar;
    t.lsp_az = lsp_az_scalar;
    // ---- decoder parameters, round seven ----
    t.int_qlpc = int_qlpc_scalar;
    t.lsp_decode = lsp_decode_scalar;
    // ---- decoder loop, round eight ----
    t.agc = agc_scalar;
    t.weight_az_pair = weight_az_pair_scalar;
#if defined(BRENVO_DSP_X86)
    if (at_least(level, KernelLevel::sse2)) {
        // ---- decoder and shared filters ----
    }
    if (at_least(level, KernelLevel::avx2)) {
        // ---- encoder frame analysis ----
        t.lsp_pre_select = lsp_pre_select_avx2;
        t.lsp_select_half = lsp_select_half_avx2;
        // ---- encoder subframe search ----
        // ---- shared filters, round three ----
        // ---- LP analysis and conversions, round four ----
        // ---- encoder subframe search, round four ----
        // ---- decoder post-processing, round four ----
        t.pit_pst_filt = pit_pst_filt_avx2;
        t.agc_energy = agc_energy_avx2;
        t.agc_scale = agc_scale_avx2;
        t.preemphasis = preemphasis_avx2;
        // ---- decoder and shared LP conversions, round five ----
        t.tilt_correlations = tilt_correlations_avx2;
        // ---- encoder, round five ----
        // ---- decoder and shared filters, round six ----
        // ---- decoder parameters, round seven ----
        t.int_qlpc = int_qlpc_avx2;
        t.lsp_decode = lsp_decode_avx2;
        // ---- decoder loop, round eight ----
        t.agc = agc_avx2;
        t.weight_az_pair = weight_az_pair_avx2;
    }
#elif defined(BRENVO_DSP_ARM)
    if (at_least(level, KernelLevel::neon)) {
        // ---- encoder frame analysis ----
        t.lsp_pre_select = lsp_pre_select_neon;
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
