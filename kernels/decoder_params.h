// Kernels of the decoder's parameter decoding and frame loop that the encoder
// may share (see KernelTable): each as reference (the codec's operators),
// scalar (plain arithmetic under a stated bound, the reference when it fails)
// and, where it pays, per instruction set.
#ifndef BRENVO_DECODER_PARAMS_H
#define BRENVO_DECODER_PARAMS_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

// ---- decoder parameters, round seven ----
// ---- Int_qlpc: Az[0..10] from the halved sum of lsp_old and lsp_new, Az[11..21] from lsp_new ----
void int_qlpc_reference(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow);
void int_qlpc_scalar(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow);
void int_qlpc_avx2(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow);

// ---- The decoder's LSP decoding of a good frame: Lsp_get_quant (LSFs into lsf), then Lsf_lsp2 (LSPs into lsp) ----
void lsp_decode_reference(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                          Word16* lsp, Word32& overflow);
void lsp_decode_scalar(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                       Word16* lsp, Word32& overflow);
void lsp_decode_avx2(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                     Word16* lsp, Word32& overflow);
// The fast versions' shared steps (kernels/lsp_decode.cpp): the expanded
// codevector, or false when the tables fail the bounds that keep the plain
// forms exact (checked once); the stability limits.
bool lsp_decode_codevector(Word16 code0, Word16 code1, Word16 code2, Word16* codevector);
void lsp_decode_stability(Word16* q);
// ---- decoder loop, round eight ----
// Whether the tables keep the plain forms exact (checked once); the two
// expansion passes over the stages' sums, in place and one pair at a time.
bool lsp_decode_tables_bounded();
void lsp_decode_expand(int32_t* sums);

}  // namespace brenvo

#endif
