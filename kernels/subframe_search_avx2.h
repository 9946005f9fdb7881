// AVX2 helpers shared by the encoder subframe search kernels; included only
// by files compiled with -mavx2 (internal linkage, like the kernels' helpers).
#ifndef BRENVO_SUBFRAME_SEARCH_AVX2_H
#define BRENVO_SUBFRAME_SEARCH_AVX2_H

#include <immintrin.h>

#include "subframe_search.h"
#include "x86/avx2.h"

namespace brenvo {

}  // namespace brenvo

#endif
