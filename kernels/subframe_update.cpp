// Portable versions of the subframe loop's vector updates.
#include "operators.h"
#include "subframe_search.h"

namespace brenvo {

namespace {

// extract_h(L_shl(L_mult(x, g), shift)) for shift 1 or 2: with t = x g the
// unsaturated value is floor(t / 2^(15 - shift)), and L_mult and L_shl
// saturate exactly when it leaves 16 bits (-32768 * -32768 included).
int32_t scaled_product(int32_t x, int32_t g, int shift) {
    const int32_t t = x * g;
    const int32_t v = t >= 0 ? t >> (15 - shift) : ~(~t >> (15 - shift));
    return v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v;
}

// sub()/add() of 16-bit values; out tells whether it saturated.
Word16 saturated16(int32_t v, bool& out) {
    out = v > MAX_16 || v < MIN_16;
    return static_cast<Word16>(v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v);
}

}  // namespace

void pitch_removed_reference(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow) {
    Operators op(overflow);
    Word16 i, temp;
    for (i = 0; i < L_SUBFR; i++) {
        const Word32 L_temp = op.L_mult(y1[i], gain_pit);
        temp = op.extract_h(op.L_shl(L_temp, 1));
        xn2[i] = op.sub(xn[i], temp);
    }
    overflow = op.overflow_flag;
}

// Every step ends with sub(), which writes the flag: the last one decides it.
void pitch_removed_scalar(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow) {
    bool last = false;
    for (int i = 0; i < L_SUBFR; i++) xn2[i] = saturated16(xn[i] - scaled_product(y1[i], gain_pit, 1), last);
    overflow = last;
}

void filter_memory_reference(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                             Word16* mem_w0, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j, k, temp;
    for (i = L_SUBFR - M, j = 0; i < L_SUBFR; i++, j++) {
        Word32 L_temp = op.L_mult(y1[i], gain_pit);
        L_temp = op.L_shl(L_temp, 1);
        temp = op.extract_h(L_temp);

        L_temp = op.L_mult(y2[i], gain_code);
        L_temp = op.L_shl(L_temp, 2);
        k = op.extract_h(L_temp);

        mem_w0[j] = op.sub(xn[i], op.add(temp, k));
    }
    overflow = op.overflow_flag;
}

// As pitch_removed_scalar: the last sub() decides the flag.
void filter_memory_scalar(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                          Word16* mem_w0, Word32& overflow) {
    bool last = false;
    for (int i = L_SUBFR - M; i < L_SUBFR; i++) {
        const Word16 sum =
            saturated16(scaled_product(y1[i], gain_pit, 1) + scaled_product(y2[i], gain_code, 2), last);
        mem_w0[i - (L_SUBFR - M)] = saturated16(xn[i] - sum, last);
    }
    overflow = last;
}

}  // namespace brenvo
