// Lets Ctrl-C end a long call that runs without the GIL. Python runs signal
// handlers only on the main thread and only when it gets the chance, so a
// call made from the main thread takes the GIL now and then (at most every
// 50 ms) to run them; an exception they raise (KeyboardInterrupt) ends the
// call. Calls from other threads run undisturbed.
#ifndef BRENVO_PYTHON_INTERRUPTION_H
#define BRENVO_PYTHON_INTERRUPTION_H

#include <chrono>

#include "brenvo_audio.h"

namespace brenvo_python {

class Interruption {
public:
    // On the calling thread, with the GIL held.
    Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Without the GIL: throws pybind11::error_already_set when a signal
    // handler raised.
    void check();

    // An observer whose progress calls check(); it lives as long as this.
    const brenvo::audio::Observer& observer() const { return observer_; }

private:
    bool main_thread_;
    std::chrono::steady_clock::time_point next_check_;
    brenvo::audio::Observer observer_;
};

// Remembers which thread is Python's main thread; once, at import.
void remember_main_thread();

}  // namespace brenvo_python

#endif
