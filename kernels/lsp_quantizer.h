// The LSP quantizer's per-frame conversions in every version (see
// KernelTable::lsp_lsf and ::lsp_prev_extract).
//
// Fast versions run the operators' arithmetic in plain integers, each
// saturation done where the operator saturates. Lsp_lsf2's last operator
// per coefficient, a mult by a positive constant that cannot saturate, writes
// the flag 0; Lsp_prev_extract's operators only ever set it.
#ifndef BRENVO_LSP_QUANTIZER_H
#define BRENVO_LSP_QUANTIZER_H

#include "g729a_types.h"

namespace brenvo {

void lsp_lsf_reference(const Word16* lsp, Word16* lsf, int m, Word32& overflow);
void lsp_lsf_scalar(const Word16* lsp, Word16* lsf, int m, Word32& overflow);

void lsp_prev_extract_reference(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow);
void lsp_prev_extract_scalar(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow);

// ---- decoder and shared filters, round six ----
// True when no weighted sum of lsp_prev_compose with this predictor and sum
// column can saturate, whatever the values weighed.
bool lsp_compose_bounded(const Word16 (*predictor)[M], const Word16* sum);
void lsp_prev_compose_reference(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow);
void lsp_prev_compose_scalar(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                             const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow);

}  // namespace brenvo

#endif
