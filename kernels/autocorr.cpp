// Portable versions of the windowed autocorrelation.
#include "autocorr.h"

#include "mac_chain.h"
#include "operators.h"
#include "rare_path.h"

namespace brenvo {

// r[0..M] of the windowed 240 samples, normalised, in split form.
void autocorr_reference(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    Operators op(overflow);
    Word16 y[L_WINDOW];
    Word32 sum;
    Word16 i, norm;

    for (i = 0; i < L_WINDOW; i++) y[i] = op.mult_r(x[i], window[i]);

    // Energy; on saturation divide the windowed samples by 4 and start over.
    // shr() leaves the flag alone, so the loop test sees the L_mac overflow.
    do {
        op.overflow_flag = 0;
        // Starts at 1, never zero, so r_h[0] >= 16384 after normalisation.
        sum = mac_chain_reference(1, y, y, L_WINDOW, op.overflow_flag);
        if (op.overflow_flag != 0) {
            BRENVO_RARE_PATH(AutocorrOverflow);
            for (i = 0; i < L_WINDOW; i++) y[i] = op.shr(y[i], 2);
        }
    } while (op.overflow_flag != 0);

    norm = op.norm_l(sum);
    sum = op.L_shl(sum, norm);
    op.L_Extract(sum, &r_h[0], &r_l[0]);

    // The other lags use the shift of r[0], so they stay below it.
    for (i = 1; i <= M; i++) {
        sum = mac_chain_reference(0, y, y + i, L_WINDOW - i, op.overflow_flag);
        sum = op.L_shl(sum, norm);
        op.L_Extract(sum, &r_h[i], &r_l[i]);
    }
    overflow = op.overflow_flag;
}

void autocorr_finish(int64_t energy, const Word32* lag, Word16* r_h, Word16* r_l, Word32& overflow) {
    const int64_t r0 = 1 + 2 * energy;
    // r0 >= 1: norm_l is its leading zeros less one.
    const int norm = detail::count_leading_zeros(static_cast<UWord32>(r0)) - 1;
    for (int k = 0; k <= M; k++) {
        const Word32 r = k == 0 ? static_cast<Word32>(r0) : 2 * lag[k];
        const Word32 shifted = static_cast<Word32>(static_cast<UWord32>(r) << norm);  // |r| < r0: fits
        r_h[k] = static_cast<Word16>(detail::asr(shifted, 16));
        r_l[k] = static_cast<Word16>(detail::asr(shifted, 1) & 0x7fff);
    }
    overflow = 0;
}

void autocorr_note_retry() { BRENVO_RARE_PATH(AutocorrOverflow); }

void autocorr_scalar(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    Word16 y[L_WINDOW + M] = {};  // M zeros after the frame, so every lag runs to its end
    int64_t energy = 0;
    for (int i = 0; i < L_WINDOW; i++) {
        // mult_r: only -32768 * -32768 saturates.
        const Word32 p = static_cast<Word32>(x[i]) * window[i];
        y[i] = p == (Word32{1} << 30) ? MAX_16 : static_cast<Word16>(detail::asr(p + 16384, 15));
        energy += y[i] * y[i];
    }
    // The energy chain saturates exactly when 1 + 2 energy passes MAX_32.
    while (1 + 2 * energy > MAX_32) {
        autocorr_note_retry();
        energy = 0;
        for (int i = 0; i < L_WINDOW; i++) {
            y[i] = static_cast<Word16>(detail::asr(y[i], 2));  // shr(y, 2)
            energy += y[i] * y[i];
        }
    }
    // Under the energy bound no lag's partial sum leaves 32 bits (autocorr.h).
    Word32 lag[MP1] = {};
    for (int n = 0; n < L_WINDOW; n++) {
        const Word32 v = y[n];
#pragma GCC unroll 10
        for (int k = 1; k <= M; k++) lag[k] += v * y[n + k];
    }
    autocorr_finish(energy, lag, r_h, r_l, overflow);
}

}  // namespace brenvo
