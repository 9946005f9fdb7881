// Dec_gain of a good subframe on the AVX2 Gain_predict.
#include "dec_gain.h"
#include "decoder_loop.h"
#include "decoder_params.h"

namespace brenvo {

void dec_gain_avx2(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                   Word16* gain_cod, Word32& overflow) {
    detail::dec_gain_with(gain_predict_avx2, index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow);
}

}  // namespace brenvo
