// Taming: a per-zone memory of the worst excitation error a decoder could
// build up through the pitch loop. Errors are Q14 (16384 = 1.0); entry 0 is
// the newest subframe, each entry covers 40 samples of past excitation.
#include "G729AEncoder.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

constexpr Word32 L_THRESH_ERR = 983040000;  // 60000 in Q14

}  // namespace

void G729AEncoder::Init_exc_err() {
    for (Word16 i = 0; i < 4; i++) L_exc_err[i] = 0x00004000L;  // 1.0 in Q14
}

// 1 when the zones that the delay T0 + T0_frac/3 reaches back into hold an
// error above the threshold: the pitch gain must then be limited.
Word16 G729AEncoder::test_err(Word16 T0, Word16 T0_frac) {
    Word16 i, t1, zone1, zone2, flag;
    Word32 L_maxloc, L_acc;

    if (T0_frac > 0) {
        t1 = add(T0, 1);
    } else {
        t1 = T0;
    }

    i = sub(t1, 50);
    if (i < 0) i = 0;
    zone1 = tab_zone[i];

    i = add(t1, 8);
    zone2 = tab_zone[i];

    L_maxloc = -1L;
    flag = 0;
    for (i = zone2; i >= zone1; i--) {
        L_acc = L_sub(L_exc_err[i], L_maxloc);
        if (L_acc > 0L) L_maxloc = L_exc_err[i];
    }
    L_acc = L_sub(L_maxloc, L_THRESH_ERR);
    if (L_acc > 0L) flag = 1;
    return flag;
}

// Folds the subframe's quantized pitch gain (Q14) into the memory: each zone
// the delay reads gives 1 + gain * its error; the worst becomes entry 0.
void G729AEncoder::update_exc_err(Word16 gain_pit, Word16 T0) {
    Word16 i, zone1, zone2, n, hi, lo;
    Word32 L_worst, L_temp;

    // 1.0 + gain_pit * L_err: Mpy_32_16 gives Q13, the shift brings it back to Q14.
    auto grown = [&](Word32 L_err) {
        L_Extract(L_err, &hi, &lo);
        return L_add(0x00004000L, L_shl(Mpy_32_16(hi, lo, gain_pit), 1));
    };
    auto keep_worst = [&](Word32 L_err) {
        if (L_sub(L_err, L_worst) > 0L) L_worst = L_err;
    };

    L_worst = -1L;
    n = sub(T0, L_SUBFR);

    if (n < 0) {
        // Delay shorter than a subframe: the excitation feeds on itself twice.
        L_temp = grown(L_exc_err[0]);
        keep_worst(L_temp);
        L_temp = grown(L_temp);
        keep_worst(L_temp);
    } else {
        zone1 = tab_zone[n];
        zone2 = tab_zone[sub(T0, 1)];
        for (i = zone1; i <= zone2; i++) keep_worst(grown(L_exc_err[i]));
    }

    for (i = 3; i >= 1; i--) L_exc_err[i] = L_exc_err[i - 1];
    L_exc_err[0] = L_worst;
}

}  // namespace brenvo
