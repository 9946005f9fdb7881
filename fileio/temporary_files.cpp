#include "temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace brenvo::fileio {

namespace {

// One slot per temporary file. `sequence` is odd while the path is being
// written, so the handler can tell a torn read and skip it (a seqlock). The
// characters are atomics too: the handler may read them while a thread
// writes them.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> sequence{0};
    std::atomic<char> path[PATH_MAX] = {};
};

Slot slots[kMaxTemporaryFiles];

void write_path(Slot& slot, const char* path) {
    // acq_rel: the characters below cannot be written before the odd count.
    slot.sequence.fetch_add(1, std::memory_order_acq_rel);
    std::size_t i = 0;
    do {
        slot.path[i].store(path[i], std::memory_order_relaxed);
    } while (path[i++] != '\0');
    slot.sequence.fetch_add(1, std::memory_order_release);
}

// Only async-signal-safe calls: unlink.
void remove_registered_files() {
    char path[PATH_MAX];
    for (Slot& slot : slots) {
        const unsigned before = slot.sequence.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        std::size_t i = 0;
        // acquire: the second look at the count cannot come before these reads.
        while (i + 1 < sizeof path && (path[i] = slot.path[i].load(std::memory_order_acquire)) != '\0') i++;
        path[i] = '\0';
        if (i > 0 && slot.sequence.load(std::memory_order_relaxed) == before) unlink(path);
    }
}

extern "C" void remove_and_reraise(int sig) {
    remove_registered_files();
    // SA_RESETHAND restored the default action; it ends the process once the
    // handler returns and the signal is unblocked.
    raise(sig);
}

// Lock-free, so the handler may set it and the program read it.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void finish_or_remove_and_reraise(int sig) {
    if (!interrupted.exchange(true)) return;
    // The second interruption: the default action, taken once the handler
    // returns (the signal is blocked until then).
    signal(sig, SIG_DFL);
    remove_registered_files();
    raise(sig);
}

// Installs handler for the signals given, except those ignored at start
// (nohup, background jobs), which stay ignored.
void install(std::initializer_list<int> signals, void (*handler)(int), int flags) {
    for (const int sig : signals) {
        struct sigaction old_action;
        if (sigaction(sig, nullptr, &old_action) != 0 || old_action.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        sigfillset(&action.sa_mask);
        action.sa_flags = flags;
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace

int register_temporary(const char* path) {
    if (std::strlen(path) >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < kMaxTemporaryFiles; i++) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) {
            write_path(slots[i], path);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregister_temporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kMaxTemporaryFiles) return;
    write_path(slots[slot], "");
    slots[slot].taken.store(false);
}

void remove_temporaries_on_signals() { install({SIGINT, SIGTERM, SIGHUP, SIGPIPE}, remove_and_reraise, SA_RESETHAND); }

void finish_on_first_interrupt() {
    // No SA_RESTART: a wait in poll() or read() returns with EINTR, so the
    // program sees the request at once.
    install({SIGINT, SIGTERM}, finish_or_remove_and_reraise, 0);
}

bool interrupt_requested() { return interrupted.load(); }

}  // namespace brenvo::fileio
