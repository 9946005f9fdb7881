// Chooses the kernels once per process: the table starts with the portable
// versions and each level the CPU has (and BRENVO_KERNEL_LEVEL allows)
// overwrites the entries it has faster versions of.
#include <cstdlib>
#include <cstring>

#include "autocorr.h"
#include "chebyshev.h"
#include "decoder_loop.h"
#include "decoder_params.h"
#include "decoder_post.h"
#include "high_pass.h"
#include "kernels.h"
#include "levinson.h"
#include "lsp_quantizer.h"
#include "lsp_search.h"
#include "lsp_weights.h"
#include "mac_chain.h"
#include "pitch_ol.h"
#include "post_filter.h"
#include "pred_lt3.h"
#include "residu.h"
#include "subframe_search.h"
#include "syn_filt.h"

namespace brenvo {

namespace {

// The levels of this architecture, lowest first. The build defines which
// instruction-set files it compiled.
#if defined(BRENVO_KERNELS_X86)
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar, KernelLevel::sse2,
                                  KernelLevel::sse41, KernelLevel::avx2};
#elif defined(BRENVO_KERNELS_NEON)
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar, KernelLevel::neon};
#else
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar};
#endif
constexpr int kChainLength = static_cast<int>(sizeof kChain / sizeof kChain[0]);

// Position in kChain, -1 for a level of another architecture.
int rank(KernelLevel level) {
    for (int i = 0; i < kChainLength; i++)
        if (kChain[i] == level) return i;
    return -1;
}

[[maybe_unused]] bool at_least(KernelLevel level, KernelLevel floor) { return rank(floor) >= 0 && rank(level) >= rank(floor); }

bool cpu_has(KernelLevel level) {
    switch (level) {
#if defined(BRENVO_KERNELS_X86)
    case KernelLevel::sse2:
        return __builtin_cpu_supports("sse2");
    case KernelLevel::sse41:
        return __builtin_cpu_supports("sse4.1");
    case KernelLevel::avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return true;  // portable levels; NEON is part of every aarch64 CPU
    }
}

KernelLevel best_level() {
#if defined(BRENVO_KERNELS_X86)
    __builtin_cpu_init();
#endif
    KernelLevel best = KernelLevel::reference;
    for (KernelLevel level : kChain) {
        if (!cpu_has(level)) break;
        best = level;
    }
    return best;
}

struct Choice {
    KernelLevel level;
    KernelTable table;
};

// Made on first use; the initialisation of a local static is thread-safe.
const Choice& choice() {
    static const Choice chosen = [] {
        const KernelLevel level = choose_kernel_level(std::getenv("BRENVO_KERNEL_LEVEL"), best_level());
        return Choice{level, kernel_table(level)};
    }();
    return chosen;
}

}  // namespace

const char* kernel_level_name(KernelLevel level) {
    static const char* const names[] = {"reference", "scalar", "sse2", "sse41", "avx2", "neon"};
    return names[static_cast<int>(level)];
}

bool kernel_level_supported(KernelLevel level) { return rank(level) >= 0 && rank(level) <= rank(best_level()); }

KernelLevel choose_kernel_level(const char* request, KernelLevel best) {
    if (request == nullptr || request[0] == '\0') return best;
    for (KernelLevel level : kChain)
        if (std::strcmp(request, kernel_level_name(level)) == 0) return rank(level) < rank(best) ? level : best;
    return KernelLevel::reference;
}

KernelTable kernel_table(KernelLevel level) {
    KernelTable t;
    t.mac_chain = mac_chain_reference;
    // ---- decoder and shared filters ----
    t.syn_filt = syn_filt_reference;
    t.residu = residu_reference;
    t.pred_lt_3 = pred_lt_3_reference;
    t.high_pass = high_pass_reference;
    // ---- encoder frame analysis ----
    t.lsp_pre_select = lsp_pre_select_reference;
    t.lsp_select_half = lsp_select_half_reference;
    t.pitch_ol = pitch_ol_reference;
    t.chebyshev = chebyshev_reference;
    t.lsp_roots = lsp_roots_reference;
    // ---- encoder subframe search ----
    t.cor_h = cor_h_reference;
    t.cor_h_x = cor_h_x_reference;
    t.d4i40_17_fast = d4i40_17_fast_reference;
    t.pitch_search = pitch_search_reference;
    t.gain_search = gain_search_reference;
    t.pitch_removed = pitch_removed_reference;
    t.filter_memory = filter_memory_reference;
    // ---- encoder frame analysis, round three ----
    t.levinson = levinson_reference;
    t.lsp_lsf = lsp_lsf_reference;
    t.lsp_prev_extract = lsp_prev_extract_reference;
    // ---- decoder post-processing, round three ----
    t.build_excitation = build_excitation_reference;
    t.agc_scale = agc_scale_reference;
    t.lsp_pol = lsp_pol_reference;
    // ---- LP analysis and conversions, round four ----
    t.autocorr = autocorr_reference;
    t.lag_window = lag_window_reference;
    // ---- encoder subframe search, round four ----
    t.gain_correlations = gain_correlations_reference;
    // ---- decoder post-processing, round four ----
    t.pit_pst_filt = pit_pst_filt_reference;
    t.agc_energy = agc_energy_reference;
    t.weight_az = weight_az_reference;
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
    t.gain_predict = gain_predict_reference;
    // ---- decoder loop, round eight ----
    t.agc = agc_reference;
    t.weight_az_pair = weight_az_pair_reference;
    t.decod_acelp = decod_acelp_reference;
    t.dec_gain = dec_gain_reference;
    if (level == KernelLevel::reference) return t;

    t.mac_chain = mac_chain_scalar;
    // ---- decoder and shared filters ----
    t.syn_filt = syn_filt_scalar;
    t.residu = residu_scalar;
    t.pred_lt_3 = pred_lt_3_scalar;
    t.high_pass = high_pass_scalar;
    // ---- encoder frame analysis ----
    t.lsp_pre_select = lsp_pre_select_scalar;
    t.lsp_select_half = lsp_select_half_scalar;
    t.pitch_ol = pitch_ol_scalar;
    t.chebyshev = chebyshev_scalar;
    t.lsp_roots = lsp_roots_scalar;
    // ---- encoder subframe search ----
    t.cor_h = cor_h_scalar;
    t.cor_h_x = cor_h_x_scalar;
    t.d4i40_17_fast = d4i40_17_fast_scalar;
    t.pitch_search = pitch_search_scalar;
    t.gain_search = gain_search_scalar;
    t.pitch_removed = pitch_removed_scalar;
    t.filter_memory = filter_memory_scalar;
    // ---- encoder frame analysis, round three ----
    t.levinson = levinson_scalar;
    t.lsp_lsf = lsp_lsf_scalar;
    t.lsp_prev_extract = lsp_prev_extract_scalar;
    // ---- decoder post-processing, round three ----
    t.build_excitation = build_excitation_scalar;
    t.agc_scale = agc_scale_scalar;
    t.lsp_pol = lsp_pol_scalar;
    // ---- LP analysis and conversions, round four ----
    t.autocorr = autocorr_scalar;
    t.lag_window = lag_window_scalar;
    // ---- encoder subframe search, round four ----
    t.gain_correlations = gain_correlations_scalar;
    // ---- decoder post-processing, round four ----
    t.pit_pst_filt = pit_pst_filt_scalar;
    t.agc_energy = agc_energy_scalar;
    t.weight_az = weight_az_scalar;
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
    t.gain_predict = gain_predict_scalar;
    // ---- decoder loop, round eight ----
    t.agc = agc_scalar;
    t.weight_az_pair = weight_az_pair_scalar;
    t.decod_acelp = decod_acelp_scalar;
    t.dec_gain = dec_gain_scalar;
#if defined(BRENVO_KERNELS_X86)
    if (at_least(level, KernelLevel::sse2)) {
        t.mac_chain = mac_chain_sse2;
        // ---- decoder and shared filters ----
        t.syn_filt = syn_filt_sse2;
        t.residu = residu_sse2;
        t.pred_lt_3 = pred_lt_3_sse2;
        t.high_pass = high_pass_sse2;
    }
    if (at_least(level, KernelLevel::avx2)) {
        t.mac_chain = mac_chain_avx2;
        // ---- encoder frame analysis ----
        t.lsp_pre_select = lsp_pre_select_avx2;
        t.lsp_select_half = lsp_select_half_avx2;
        t.lsp_roots = lsp_roots_avx2;
        t.pitch_ol = pitch_ol_avx2;
        // ---- encoder subframe search ----
        t.cor_h = cor_h_avx2;
        t.cor_h_x = cor_h_x_avx2;
        t.d4i40_17_fast = d4i40_17_fast_avx2;
        t.pitch_search = pitch_search_avx2;
        t.gain_search = gain_search_avx2;
        t.pitch_removed = pitch_removed_avx2;
        // ---- shared filters, round three ----
        t.syn_filt = syn_filt_avx2;
        t.pred_lt_3 = pred_lt_3_avx2;
        t.residu = residu_avx2;
        // ---- LP analysis and conversions, round four ----
        t.autocorr = autocorr_avx2;
        // ---- encoder subframe search, round four ----
        t.gain_correlations = gain_correlations_avx2;
        t.filter_memory = filter_memory_avx2;
        // ---- decoder post-processing, round four ----
        t.pit_pst_filt = pit_pst_filt_avx2;
        t.agc_energy = agc_energy_avx2;
        t.agc_scale = agc_scale_avx2;
        t.build_excitation = build_excitation_avx2;
        t.preemphasis = preemphasis_avx2;
        // ---- decoder and shared LP conversions, round five ----
        t.tilt_correlations = tilt_correlations_avx2;
        // ---- encoder, round five ----
        t.levinson = levinson_avx2;
        // ---- decoder and shared filters, round six ----
        t.high_pass = high_pass_avx2;
        t.weight_az = weight_az_avx2;
        // ---- decoder parameters, round seven ----
        t.int_qlpc = int_qlpc_avx2;
        t.gain_predict = gain_predict_avx2;
        t.lsp_decode = lsp_decode_avx2;
        // ---- decoder loop, round eight ----
        t.agc = agc_avx2;
        t.weight_az_pair = weight_az_pair_avx2;
        t.dec_gain = dec_gain_avx2;
    }
#elif defined(BRENVO_KERNELS_NEON)
    if (at_least(level, KernelLevel::neon)) {
        t.mac_chain = mac_chain_neon;
        // ---- encoder frame analysis ----
        t.lsp_pre_select = lsp_pre_select_neon;
        t.pitch_ol = pitch_ol_neon;
    }
#endif
    return t;
}

namespace kernel_choice {

std::atomic<const KernelTable*> chosen{nullptr};

const KernelTable& choose() {
    const KernelTable& table = choice().table;
    chosen.store(&table, std::memory_order_release);
    return table;
}

}  // namespace kernel_choice

KernelLevel kernel_level() { return choice().level; }

}  // namespace brenvo
