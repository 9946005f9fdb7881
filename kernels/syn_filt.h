// LP synthesis filter y = x through 1/A(z) from mem, in every version (see
// KernelTable::syn_filt).
//
// The recursion feeds each rounded output back, so it stays sample by
// sample; the fast versions drop the saturating operators instead. Every
// sum is s = a0 x[i] - sum a[j] y[i-j] with 16-bit outputs fed back, so
// while |a0| max|x| + sum |a[1..10]| * max|y| <= MAX_32 / 2 no product or
// partial sum of the doubled chain saturates and plain arithmetic is exact.
// The outputs are not known in advance: the fast loops check each new
// output against the largest magnitude the bound allows (the cap) and
// finish the call with the exact operators from the first output beyond it.
#ifndef BRENVO_SYN_FILT_H
#define BRENVO_SYN_FILT_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

void syn_filt_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                        Word32& overflow);
void syn_filt_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                     Word32& overflow);
void syn_filt_sse2(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                   Word32& overflow);
void syn_filt_avx2(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                   Word32& overflow);

// 10 memory values, at most 90 outputs, and room for a vector load past the end.
struct SynFiltBuffer {
    Word16 values[M + 90 + 8] = {};
};

struct SynFiltBound {
    bool fast;      // the bound holds for the inputs and the memory
    int32_t cap;    // largest output magnitude that keeps it holding
    int64_t low;    // sums s in [low, low + span) give outputs within the cap,
    uint64_t span;  // without saturation, as (s + 2048) >> 12
};

// The bound of a call whose inputs and memory have the given largest magnitudes.
static inline SynFiltBound syn_filt_bound(const Word16* a, int32_t x_max, int32_t mem_max) {
    int32_t fed = 0;  // sum |a[1..10]| <= 10 * 32768
    for (int j = 1; j <= M; j++) fed += a[j] < 0 ? -a[j] : a[j];
    const int64_t head = static_cast<int64_t>(a[0] < 0 ? -a[0] : a[0]) * x_max;
    if (head > MAX_32 / 2) return {false, 0, 0, 0};  // L_mult doubles every product
    const int64_t room = fed == 0 ? 32768 : (MAX_32 / 2 - head) / fed;
    const int32_t cap = static_cast<int32_t>(room < 32768 ? room : 32768);
    if (mem_max > cap) return {false, 0, 0, 0};
    // 16 s (the reference's L_shl(2 s, 3)) leaves 32 bits below -2^27 and
    // rounds with saturation from 0x07fff800 on; (s + 2048) >> 12 stays
    // within the cap from -4096 cap - 2048 up to 4096 (cap + 1) - 2048.
    const int64_t low = -4096 * static_cast<int64_t>(cap) - 2048;
    const int64_t high = 4096 * (static_cast<int64_t>(cap) + 1) - 2048;
    const int64_t fast_low = low > -(int64_t{1} << 27) ? low : -(int64_t{1} << 27);
    const int64_t fast_high = high < 0x07fff800 ? high : 0x07fff800;
    return {true, cap, fast_low, static_cast<uint64_t>(fast_high - fast_low)};
}

// The output of a sum outside the fast range: saturation sets flag, an
// output beyond the cap sets exceeded.
int32_t syn_filt_rare_output(int64_t s, int32_t cap, Word32& flag, bool& exceeded);

// round(L_shl(2 s, 3)) for the plain sum s of a call within its bound.
static inline int32_t syn_filt_output(int64_t s, const SynFiltBound& b, Word32& flag, bool& exceeded) {
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_expect(static_cast<uint64_t>(s - b.low) < b.span, 1)) {
#else
    if (static_cast<uint64_t>(s - b.low) < b.span) {
#endif
        const int64_t t = s + 2048;
        return static_cast<int32_t>(t >= 0 ? (t >> 12) : ~((~t) >> 12));
    }
    return syn_filt_rare_output(s, b.cap, flag, exceeded);
}

// Outputs done..lg-1 into w in plain arithmetic while they stay within the
// cap; returns the number of outputs made (one beyond the cap included).
int syn_filt_fast_tail(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg,
                       const SynFiltBound& b, Word32& flag);

// Outputs done..lg-1 with the codec's operators, then y and mem from w
// (which starts with the memory).
void syn_filt_finish(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, Word32& flag,
                     Word16* y, Word16* mem, int update);

}  // namespace brenvo

#endif
