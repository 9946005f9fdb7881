// The basic operators on a flag of their own, for the reference kernels:
// they run the very operators the codec routines use instead of restating
// the arithmetic.
#ifndef BRENVO_OPERATOR_CONTEXT_H
#define BRENVO_OPERATOR_CONTEXT_H

#include "G729ACodecBase.h"

namespace brenvo {

struct OperatorContext final : G729ACodecBase {
    explicit OperatorContext(Word32 overflow) { overflow_flag = overflow; }
};

}  // namespace brenvo

#endif
