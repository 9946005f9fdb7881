// The synthetic test signals (tests/support/synthetic_signals.h) for
// JavaScript: their number, and each one's name and samples.
#include <cstddef>

#include "synthetic_signals.h"

#define EXPORT extern "C" __attribute__((used, visibility("default")))

EXPORT int brenvo_test_signal_count() { return static_cast<int>(brenvo_test::synthetic_signals().size()); }

EXPORT const char* brenvo_test_signal_name(int k) { return brenvo_test::synthetic_signals()[k].name.c_str(); }

EXPORT const short* brenvo_test_signal_samples(int k) { return brenvo_test::synthetic_signals()[k].samples.data(); }

EXPORT std::size_t brenvo_test_signal_length(int k) { return brenvo_test::synthetic_signals()[k].samples.size(); }
