// Tests on the real recordings begin with BRENVO_REQUIRE_SPEECH(). Without the
// recordings such a test is skipped with a message naming the package; in a
// CI run (CI=true) it fails instead, so the golden files can never silently
// stop being checked.
#ifndef BRENVO_TEST_REQUIRE_SPEECH_H
#define BRENVO_TEST_REQUIRE_SPEECH_H

#include <gtest/gtest.h>

#include <string>

#include "speech_corpus.h"

#define BRENVO_REQUIRE_SPEECH()                                                             \
    do {                                                                                    \
        const std::string brenvo_missing_speech = brenvo_test::missing_speech();            \
        if (!brenvo_missing_speech.empty()) {                                               \
            if (brenvo_test::running_in_ci())                                               \
                FAIL() << brenvo_missing_speech << " (a skip counts as a failure when CI is set)"; \
            GTEST_SKIP() << brenvo_missing_speech;                                          \
        }                                                                                   \
    } while (0)

#endif
