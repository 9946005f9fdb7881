// The post-filter's tilt: the first two correlations of the impulse response.
#include <cstdint>

#include "pitch.h"
#include "post_filter.h"

namespace brenvo {

// L_mult(u, v) is L_mac(0, u, v): both chains start at 0.
void tilt_correlations_reference(const Word16* h, int n, Word32* r, Word32& overflow) {
    r[0] = mac_chain_reference(0, h, h, n, overflow);
    r[1] = mac_chain_reference(0, h, h + 1, n - 1, overflow);
}

// With E = sum h^2 at most 2^30 - 1 no value is -32768, every partial sum of
// the energy chain stays within 2E < 2^31 and, by |2xy| <= x^2 + y^2, so does
// every partial sum of the neighbours' chain: nothing saturates and the flag
// is left alone. Otherwise the reference.
void tilt_correlations_scalar(const Word16* h, int n, Word32* r, Word32& overflow) {
    int64_t energy = 0, neighbours = 0;
    for (int i = 0; i < n; i++) energy += static_cast<int32_t>(h[i]) * h[i];
    for (int i = 0; i + 1 < n; i++) neighbours += static_cast<int32_t>(h[i]) * h[i + 1];
    if (energy > (int64_t{1} << 30) - 1) {
        tilt_correlations_reference(h, n, r, overflow);
        return;
    }
    r[0] = static_cast<Word32>(2 * energy);
    r[1] = static_cast<Word32>(2 * neighbours);
}

}  // namespace brenvo
