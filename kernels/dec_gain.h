// The decoder's gains of a good subframe in plain arithmetic: what depends
// on the gain index alone comes from a table made once by the codec's own
// operators, the rest from the Gain_predict kernel given.
#ifndef BRENVO_DEC_GAIN_H
#define BRENVO_DEC_GAIN_H

#include <cstdint>

#include "G729ACodecBase.h"

namespace brenvo {

// Per 7-bit gain index: the pitch gain (Q14), the code gain's correction
// factor halved (Q12) and the quantized energy Gain_update stores (Q10).
struct GainIndexEntry {
    Word16 gain_pit, factor, qua_en;
};
constexpr int kGainIndices = 128;
const GainIndexEntry* gain_index_entries();

namespace detail {

// Dec_gain of a good subframe as the reference makes it: the index's entry,
// the prediction, gain_cod = extract_h(L_shl(L_mult(factor, gcode0), 4 -
// exp_gcode0)), the memory moved on. The reference's last operator is
// Gain_update's mult by 24660, which cannot saturate and writes 0: so the
// flag ends at 0. The index is a 7-bit field, 0..127 (as the reference's
// table lookups need).
template <typename GainPredict>
void dec_gain_with(GainPredict gain_predict, Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en,
                   Word16* gain_pit, Word16* gain_cod, Word32& overflow) {
    const GainIndexEntry& e = gain_index_entries()[index];
    Word16 gcode0, exp_gcode0;
    Word32 unread = 0;
    gain_predict(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0, unread);
    const Word32 product = doubled_product(e.factor, gcode0, unread);
    *gain_pit = e.gain_pit;
    *gain_cod = static_cast<Word16>(asr(shifted_left(product, 4 - exp_gcode0), 16));
    past_qua_en[3] = past_qua_en[2];
    past_qua_en[2] = past_qua_en[1];
    past_qua_en[1] = past_qua_en[0];
    past_qua_en[0] = e.qua_en;
    overflow = 0;
}

}  // namespace detail
}  // namespace brenvo

#endif
