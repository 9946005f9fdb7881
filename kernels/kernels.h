// Hot kernels of the codec, chosen once per process by instruction set.
//
// Every kernel has a reference version (the straightforward loop of basic
// operators that made the golden files), a fast portable version and, where
// it pays, versions per instruction set. All versions of a kernel give the
// same result and leave the overflow flag exactly as the reference does, on
// every input. The codec calls kernels only through kernels().
//
// BRENVO_KERNEL_LEVEL caps the level: reference, scalar (fast portable code,
// no SIMD), sse2, sse41, avx2 (x86-64) or neon (aarch64). A level this CPU
// lacks gives the highest one below it; any other value (a typo, an
// instruction set of another architecture) gives reference, the exact
// portable path. Unset or empty means the best level the CPU has.
//
// A new kernel: a member below; its reference and scalar versions in
// kernels/NAME.cpp and SIMD versions in kernels/NAME_<isa>.cpp (intrinsics
// and internal-linkage helpers only); one line per level in kernel_table()
// (dispatch.cpp); the files in the kernel section of CMakeLists.txt; and a
// test through brenvo_test::expect_levels_match_reference (tests/kernels/).
#ifndef BRENVO_KERNELS_H
#define BRENVO_KERNELS_H

#include <atomic>

#include "g729a_types.h"
#include "level.h"

namespace brenvo {



struct KernelTable {
    // ---- encoder frame analysis ----
    // First stage of the LSP quantizer: the index of the row of cb1 (NC0 rows)
    // nearest to rbuf, the first of equal ones; the flag as the search's
    // sub/L_mac/L_sub steps leave it.
    Word16 (*lsp_pre_select)(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
    // Second stage over coefficients lo..hi-1: the index of the row of cb2
    // (NC1 rows) nearest to rbuf - row in the weighted sense, the first of
    // equal ones; the flag as the search's operators leave it.
    Word16 (*lsp_select_half)(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                              int lo, int hi, Word32& overflow);
    // ---- encoder subframe search ----
    // Each leaves overflow as the encoder routine of the same name leaves its
    // object's flag (kernels/subframe_search.h).
    // ---- encoder frame analysis, round three ----
    // The codec's Lsp_lsf2: m LSPs (Q15, descending cosines) to LSFs (Q13).
    void (*lsp_lsf)(const Word16* lsp, Word16* lsf, int m, Word32& overflow);
    // The codec's Lsp_prev_extract: the MA prediction error of lsp from the
    // past frames freq_prev (MA_NP rows) and the predictor, scaled by
    // inverse_sum. overflow as its operators leave it (they only set it).
    void (*lsp_prev_extract)(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow);
    // ---- decoder post-processing, round three ----
    // Each leaves overflow as the codec routine of the same name leaves its
    // object's flag (kernels/decoder_post.h).
    // agc's scaling: per sample gain = 0.9 gain + g0, sig[i] scaled by gain (Q12); returns the last gain.
    Word16 (*agc_scale)(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);
    // Get_lsp_pol: f[0..5] (Q24) of the polynomial of lsp[0], lsp[2], ..., lsp[8].
    void (*lsp_pol)(const Word16* lsp, Word32* f, Word32& overflow);
    // ---- LP analysis and conversions, round four ----
    // ---- encoder subframe search, round four ----
    // ---- decoder post-processing, round four ----
    // The decoder's pitch post-filter of 40 samples (kernels/post_filter.h):
    // the delay of t0_min..t0_max (at most PIT_MAX) with the largest
    // correlation of signal >> 2 and signal_pst (apart from signal) = signal
    // weighted with its delayed self, or signal itself when the correlation
    // is too weak. signal has PIT_MAX samples of history.
    void (*pit_pst_filt)(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst,
                         Word32& overflow);
    // agc's energy: the chain of L_mac from 0 over x[i] >> 2, i = 0..n-1,
    // a subframe (40 values) at a time (kernels/decoder_post.h).
    Word32 (*agc_energy)(const Word16* x, int n, Word32& overflow);
    // The post-filter's tilt compensation: x[i] -= g x[i-1] (Q15) in place
    // for i = n-1 down to 0 (n >= 1), x[-1] being mem.
    void (*preemphasis)(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);
    // The tilt's correlations of h[0..n-1]: r[0] = the chain of L_mac from 0
    // over h[i] h[i], r[1] the one over h[i] h[i+1] (n-1 terms).
    void (*tilt_correlations)(const Word16* h, int n, Word32* r, Word32& overflow);
    // ---- encoder, round six ----
    // The LSP quantizer's weights of the M LSFs flsp (Q13): 1 + 10 d^2 (Q11)
    // where neighbours are close (d <= 0), 1 elsewhere, the middle two 1.2
    // times more, all normalised by one shift (kernels/lsp_weights.h).
    void (*lsp_weights)(const Word16* flsp, Word16* wegt, Word32& overflow);
    // The weighted distance of a mode's codevector buf from rbuf with the
    // mode's fg_sum: the chain of L_mac over the M coefficients.
    void (*lsp_tdist)(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                      const Word16* fgm_sum, Word32& overflow);
    // ---- decoder and shared filters, round six ----
    // The codec's Lsp_prev_compose: lsp = sum * lsp_ele + the predictor's
    // weighted past codevectors freq_prev (MA_NP rows), Q13; overflow as its
    // operators leave it (they only set it).
    void (*lsp_prev_compose)(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow);
    // The codec's Lsp_Az: a[0..10] (Q12) from lsp[0..9] (Q15) through the two
    // Get_lsp_pol polynomials; overflow as its operators leave it.
    void (*lsp_az)(const Word16* lsp, Word16* a, Word32& overflow);
    // ---- decoder parameters, round seven ----
    // The codec's Int_qlpc: Az[0..10] (Q12) from the mean of lsp_old and
    // lsp_new (each halved before the sum), Az[11..21] from lsp_new; overflow
    // as its operators leave it.
    void (*int_qlpc)(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow);
    // The decoder's LSP decoding of a good frame (codes: first stage, the two
    // second-stage halves; mode 0 or 1): Lsp_get_quant on freq_prev (MA_NP
    // rows, moved on) gives the LSFs lsf (Q13), Lsf_lsp2 the LSPs lsp (Q15);
    // overflow as their operators leave it.
    void (*lsp_decode)(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                       Word16* lsp, Word32& overflow);
    // ---- decoder loop, round eight ----
    // The codec's agc as one call: sig_out[0..n-1] scaled toward the level of
    // sig_in by a gain smoothed per sample from past_gain; returns the new
    // past_gain (0 for a silent sig_out, left unscaled); overflow as its
    // operators leave it.
    Word16 (*agc)(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);
    // Weight_Az of a[0..M] by two factors in one call: ap1 by gamma1, then
    // ap2 by gamma2; overflow as the two calls leave it.
    void (*weight_az_pair)(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow);
};

namespace kernel_choice {
// The table of this process once chosen (null before); choose() chooses it.
extern std::atomic<const KernelTable*> chosen;
const KernelTable& choose();
}  // namespace kernel_choice

// The table of this process, chosen on first use; thread-safe. Inline: the
// codec looks it up before every kernel call, so after the first call it is
// one load.
inline const KernelTable& kernels() {
    const KernelTable* table = kernel_choice::chosen.load(std::memory_order_acquire);
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_expect(table != nullptr, 1)) return *table;
#else
    if (table != nullptr) return *table;
#endif
    return kernel_choice::choose();
}

// The table of a supported level (tests compare the levels with each other).
KernelTable kernel_table(KernelLevel level);

}  // namespace brenvo

#endif
