// The post-filter's tilt compensation: a first-order FIR in place.
#include <cstdint>

#include "operators.h"
#include "post_filter.h"

namespace brenvo {

void preemphasis_reference(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    Operators op(overflow);  // the flag in a register
    for (int i = n - 1; i > 0; i--) {  // descending: x[i-1] is still the input
        x[i] = op.sub(x[i], op.mult(g, x[i - 1]));
    }
    x[0] = op.sub(x[0], op.mult(g, mem));
    overflow = op.overflow_flag;
}

// For g >= 0 mult never saturates (it writes 0); sub writes whether it
// saturates, and the last one is sample 0's.
void preemphasis_scalar(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow) {
    if (g < 0) {
        preemphasis_reference(x, g, n, mem, overflow);
        return;
    }
    const auto filtered = [g](int32_t in, int32_t previous) {
        const int32_t v = in - detail::asr(g * previous, 15);
        return v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v;
    };
    for (int i = n - 1; i > 0; i--) x[i] = static_cast<Word16>(filtered(x[i], x[i - 1]));
    const int32_t first = x[0] - detail::asr(g * mem, 15);
    x[0] = static_cast<Word16>(filtered(x[0], mem));
    overflow = first > MAX_16 || first < MIN_16;
}

}  // namespace brenvo
