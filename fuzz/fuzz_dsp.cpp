// Differential fuzzing of one DSP family (BRENVO_DSP_FUZZ_FAMILY, one target
// per family): the input's first bits pick an entry and the flag it starts
// from, the rest make the entry's inputs within its contract (biased to
// -32768, 32767, 0 and the powers of two, tests/dsp/cases/); every level of
// this build and CPU must give the reference's outputs, return value and
// flag. A difference names the entry and the level and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cases.h"

#ifndef BRENVO_DSP_FUZZ_FAMILY
#error "BRENVO_DSP_FUZZ_FAMILY names the family this target fuzzes"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const dsp_cases::FamilyCases* family = dsp_cases::family_cases(BRENVO_DSP_FUZZ_FAMILY);
    if (family == nullptr || family->entries.empty()) std::abort();
    const std::string difference = dsp_cases::fuzz_one_input(*family, data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "differs from its reference: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
