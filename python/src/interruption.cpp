/*
 * Runs pending Python signal handlers from code that has released the GIL. remember_main_thread
 * must come before the first Interruption, whose constructor compares its own thread with the
 * stored id.
 */
#include "interruption.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace brenvo_python {

namespace {

constexpr std::chrono::milliseconds kCheckEvery{50};

unsigned long main_thread_id = 0;

}  // namespace

void remember_main_thread() {
    main_thread_id = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

Interruption::Interruption()
    : main_thread_(PyThread_get_thread_ident() == main_thread_id),
      next_check_(std::chrono::steady_clock::now() + kCheckEvery) {
    // The lambda captures this, so a copied object would still check the first one; copying is
    // therefore deleted.
    observer_.progressed = [this](std::uint64_t) { check(); };
}

void Interruption::check() {
    if (!main_thread_) return;
    const auto now = std::chrono::steady_clock::now();
    // The clock is read without the GIL, so most calls stay cheap.
    if (now < next_check_) return;
    next_check_ = now + kCheckEvery;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

}  // namespace brenvo_python
