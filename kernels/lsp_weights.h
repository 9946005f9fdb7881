// The LSP quantizer's weights in every version (see KernelTable::lsp_weights).
//
// The fast version runs the operators' arithmetic in plain integers, each
// saturation done where the operator saturates. Every weight is at least
// 2048 before the shift that normalises them, so the search for the largest
// (sub of two non-negative values, which writes the flag 0) ends with the
// flag at 0, and nothing after it can saturate.
#ifndef BRENVO_LSP_WEIGHTS_H
#define BRENVO_LSP_WEIGHTS_H

#include "g729a_types.h"

namespace brenvo {

void lsp_weights_reference(const Word16* flsp, Word16* wegt, Word32& overflow);
void lsp_weights_scalar(const Word16* flsp, Word16* wegt, Word32& overflow);

}  // namespace brenvo

#endif
