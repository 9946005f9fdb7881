// The LSP quantizer's weighting in every version: the weights and the
// weighted distance of a mode (see KernelTable::lsp_weights, ::lsp_tdist).
//
// The fast versions run the operators' arithmetic in plain integers, each
// saturation done where the operator saturates. Every weight is at least
// 2048 before the shift that normalises them, so the search for the largest
// (sub of two non-negative values, which writes the flag 0) ends with the
// flag at 0, and nothing after it can saturate. The distance keeps the flag
// in a local, written and set as its operators do.
#ifndef BRENVO_LSP_WEIGHTS_H
#define BRENVO_LSP_WEIGHTS_H

#include "g729a_types.h"

namespace brenvo {

void lsp_weights_reference(const Word16* flsp, Word16* wegt, Word32& overflow);
void lsp_weights_scalar(const Word16* flsp, Word16* wegt, Word32& overflow);

void lsp_tdist_reference(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                         const Word16* fgm_sum, Word32& overflow);
void lsp_tdist_scalar(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                      const Word16* fgm_sum, Word32& overflow);

}  // namespace brenvo

#endif
