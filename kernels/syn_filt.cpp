// Portable versions of the LP synthesis filter.
#include "syn_filt.h"

#include <cstring>

#include "operators.h"
#include "shared_filters.h"

namespace brenvo {

namespace {

// Outputs first..lg-1 into w[M + i] with the codec's operators; w[0..M-1]
// is the memory and w[M..M+first-1] the outputs already made.
void syn_filt_exact(const Word16* a, const Word16* x, Word16* w, int first, int lg, Operators& op) {
    // Starting at w + M + first lets yy[-1..-M] reach the memory for the earliest outputs and
    // earlier results afterwards.
    Word16* yy = w + M + first;
    for (int i = first; i < lg; i++) {
        Word32 s = op.L_mult(x[i], a[0]);
        for (int j = 1; j <= M; j++) s = op.L_msu(s, a[j], yy[-j]);
        s = op.L_shl(s, 3);
        *yy++ = op.round(s);
    }
}

// mem is read whole before y is written, so y may be x and mem may lie in the same array.
void copy_out(const Word16* w, Word16* y, int lg, Word16* mem, int update) {
    if (lg > 0) std::memcpy(y, w + M, sizeof(Word16) * static_cast<size_t>(lg));
    // For lg below 10 the window w[lg..lg+9] still holds old memory: with lg = 4 it is mem[4..9]
    // followed by y[0..3].
    if (update != 0) std::memcpy(mem, w + lg, sizeof(Word16) * M);  // y[lg - 10..lg - 1]
}

}  // namespace

void syn_filt_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                        Word32& overflow) {
    SynFiltBuffer w;
    std::memcpy(w.values, mem, sizeof(Word16) * M);
    Operators op(overflow);
    syn_filt_exact(a, x, w.values, 0, lg, op);
    overflow = op.overflow_flag;
    copy_out(w.values, y, lg, mem, update);
}

int32_t syn_filt_rare_output(int64_t s, int32_t cap, Word32& flag, bool& exceeded) {
    int32_t v;
    // The low limit needs its own test, since the value would not show the saturation: s = -2^27 -
    // 1 still gives -32768 after (s + 2048) >> 12. At s = 0x07fff800 the same formula gives 32768,
    // one too many.
    if (s < -(int64_t{1} << 27) || s >= 0x07fff800) {
        flag = 1;
        v = s < 0 ? MIN_16 : MAX_16;
    } else {
        v = shift_right(static_cast<int32_t>(s) + 2048, 12);
    }
    // With cap 32768 even a saturated output passes, so the fast loop carries on.
    if (magnitude(v) > cap) exceeded = true;
    return v;
}

int syn_filt_fast_tail(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg,
                       const SynFiltBound& b, Word32& flag) {
    const int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7],
                  a8 = a[8], a9 = a[9], a10 = a[10];
    bool exceeded = false;
    while (done < lg && !exceeded) {
        const Word16* p = w.values + done;  // p[M - j] is y[i - j]
        const int32_t s = a0 * x[done] - a1 * p[9] - a2 * p[8] - a3 * p[7] - a4 * p[6] - a5 * p[5] -
                          a6 * p[4] - a7 * p[3] - a8 * p[2] - a9 * p[1] - a10 * p[0];
        // An output beyond the cap is still exact, being made from values within it, so it is
        // stored and counted; only later sums that feed it back lose the bound.
        w.values[M + done++] = static_cast<Word16>(syn_filt_output(s, b, flag, exceeded));
    }
    return done;
}

void syn_filt_finish(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, Word32& flag,
                     Word16* y, Word16* mem, int update) {
    // Covers both a call that never met the bound (done = 0) and one the fast loop left early.
    if (done < lg) {
        Operators op(flag);
        syn_filt_exact(a, x, w.values, done, lg, op);
        flag = op.overflow_flag;
    }
    copy_out(w.values, y, lg, mem, update);
}

void syn_filt_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                     Word32& overflow) {
    SynFiltBuffer w;
    std::memcpy(w.values, mem, sizeof(Word16) * M);
    Word32 flag = overflow;
    // The memory is fed back like outputs, so it must respect the cap too. With |a0| = 4096, max
    // |x| = 1000 and fed-back taps summing to 40960, the cap is (1073741823 - 4096000) / 40960 =
    // 26114.
    const SynFiltBound bound = syn_filt_bound(a, largest_magnitude(x, lg), largest_magnitude(mem, M));
    const int done = bound.fast ? syn_filt_fast_tail(a, x, w, 0, lg, bound, flag) : 0;
    syn_filt_finish(a, x, w, done, lg, flag, y, mem, update);
    overflow = flag;
}

}  // namespace brenvo
