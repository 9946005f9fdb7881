// Portable versions of the multiply-accumulate chain.
#include "mac_chain.h"

#include "operators.h"

namespace brenvo {

// Each step saturates, so once a sum clips the order of terms matters; a fallback must restart
// from the original acc and term 0.
Word32 mac_chain_reference(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < n; i++) acc = op.L_mac(acc, x[i], y[i]);
    overflow = op.overflow_flag;
    return acc;
}

Word32 mac_chain_scalar(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    // With empty sums and 0 terms done, the helper adds all n products itself before testing the
    // bound.
    return mac_chain_finish(MacChainSums{}, 0, acc, x, y, n, overflow);
}

}  // namespace brenvo
