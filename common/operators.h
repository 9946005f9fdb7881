// The saturating 16/32-bit operators with their overflow and carry flags,
// the operators on split 32-bit values, the table-driven math functions and
// the vector utilities: the arithmetic every routine of the codec is made of.
//
// An Operators object is two flags, so a routine that needs the operators
// but no codec state (the DSP layer's reference versions) makes one on the
// spot. The operators are inline (basic_op.h, oper_32b.h): they are the
// inner loop of everything. Instruction-set files never include this header:
// its inline functions have external linkage, and a copy compiled for an
// instruction set could stand in for the portable one at link time.
#ifndef BRENVO_OPERATORS_H
#define BRENVO_OPERATORS_H

#if defined(BRENVO_ISA_FILE)
#error "instruction-set files must not include the operators (their inline functions have external linkage)"
#endif

#include "g729a_types.h"

namespace brenvo {

class Operators {
public:
    // Saturation flag of the basic operators: 0 or 1.
    Word32 overflow_flag = 0;
    // Carry flag of the carry operators: 0 or 1.
    Word32 carry_flag = 0;

    Operators() = default;
    // Operators on a flag that starts at overflow (the carry flag at 0).
    explicit Operators(Word32 overflow) : overflow_flag(overflow) {}

    // ---- Basic operators (basic_op.h) ----
    Word16 sature(Word32 L_var1);
    Word16 add(Word16 var1, Word16 var2);
    Word16 sub(Word16 var1, Word16 var2);
    Word16 abs_s(Word16 var1);
    Word16 negate(Word16 var1);
    Word16 mult(Word16 var1, Word16 var2);
    Word16 mult_r(Word16 var1, Word16 var2);
    Word32 L_mult(Word16 var1, Word16 var2);
    Word16 extract_h(Word32 L_var1);
    Word16 extract_l(Word32 L_var1);
    Word16 round(Word32 L_var1);
    Word32 L_add(Word32 L_var1, Word32 L_var2);
    Word32 L_sub(Word32 L_var1, Word32 L_var2);
    Word32 L_mac(Word32 L_var3, Word16 var1, Word16 var2);
    Word32 L_msu(Word32 L_var3, Word16 var1, Word16 var2);
    Word16 mac_r(Word32 L_var3, Word16 var1, Word16 var2);
    Word16 msu_r(Word32 L_var3, Word16 var1, Word16 var2);
    Word32 L_negate(Word32 L_var1);
    Word32 L_abs(Word32 L_var1);
    Word32 L_deposit_h(Word16 var1);
    Word32 L_deposit_l(Word16 var1);
    Word32 L_shl(Word32 L_var1, Word16 var2);
    Word32 L_shr(Word32 L_var1, Word16 var2);
    Word32 L_shr_r(Word32 L_var1, Word16 var2);
    Word16 shl(Word16 var1, Word16 var2);
    Word16 shr(Word16 var1, Word16 var2);
    Word16 shr_r(Word16 var1, Word16 var2);
    Word16 norm_s(Word16 var1);
    Word16 norm_l(Word32 L_var1);
    Word16 div_s(Word16 var1, Word16 var2);
    Word32 L_add_c(Word32 L_var1, Word32 L_var2);
    Word32 L_sub_c(Word32 L_var1, Word32 L_var2);
    Word32 L_macNs(Word32 L_var3, Word16 var1, Word16 var2);
    Word32 L_msuNs(Word32 L_var3, Word16 var1, Word16 var2);
    Word32 L_sat(Word32 L_var1);

    // ---- Split-form (double precision) operators (oper_32b.h) ----
    void L_Extract(Word32 L_32, Word16* hi, Word16* lo);
    Word32 L_Comp(Word16 hi, Word16 lo);
    Word32 Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2);
    Word32 Mpy_32_16(Word16 hi, Word16 lo, Word16 n);
    Word32 Div_32(Word32 L_num, Word16 denom_hi, Word16 denom_lo);

    // ---- Math functions (dspfunc.cpp) ----
    Word32 Inv_sqrt(Word32 L_x);
    void Log2(Word32 L_x, Word16* exponent, Word16* fraction);
    Word32 Pow2(Word16 exponent, Word16 fraction);

    // ---- Vector utilities (util.cpp) ----
    void Set_zero(Word16 x[], Word16 L);
    void Copy(const Word16 x[], Word16 y[], Word16 L);
};

}  // namespace brenvo

#include "basic_op.h"
#include "oper_32b.h"

#endif
