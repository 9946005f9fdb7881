// Int_qlpc: the LP coefficients of both subframes from the previous and the
// current LSP vector (subframe 1 from their mean, each halved before the sum).
#include "decoder_params.h"
#include "decoder_post.h"
#include "operators.h"

namespace brenvo {

void int_qlpc_reference(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    Word16 lsp[M];
    Operators op(overflow);
    for (Word16 i = 0; i < M; i++) lsp[i] = op.add(op.shr(lsp_new[i], 1), op.shr(lsp_old[i], 1));
    overflow = op.overflow_flag;
    lsp_az_reference(lsp, Az, overflow);
    lsp_az_reference(lsp_new, Az + MP1, overflow);
}

// The two halves are each within [-16384, 16383]: their sum never saturates,
// so every add wrote 0 to the flag.
void int_qlpc_scalar(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    Word16 lsp[M];
    for (int i = 0; i < M; i++) lsp[i] = static_cast<Word16>(detail::asr(lsp_new[i], 1) + detail::asr(lsp_old[i], 1));
    overflow = 0;
    lsp_az_scalar(lsp, Az, overflow);
    lsp_az_scalar(lsp_new, Az + MP1, overflow);
}

}  // namespace brenvo
