// Names the kernel level in the context printed before the benchmarks; run
// with BRENVO_KERNEL_LEVEL=reference, scalar, ... to measure another level.
#include <benchmark/benchmark.h>

#include "dsp.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    benchmark::AddCustomContext("kernel_level", brenvo::kernel_level_name(brenvo::kernel_level()));
    return true;
}();

}  // namespace
