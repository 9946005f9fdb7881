// Temporary output files that a fatal signal must not leave behind. A tool
// writes each regular output under a temporary name and renames it into place
// only when it is complete; the names in use are kept here, where a signal
// handler can reach them without locks or allocation.
#ifndef BRENVO_FILEIO_TEMPORARY_FILES_H
#define BRENVO_FILEIO_TEMPORARY_FILES_H

#include <cstddef>

namespace brenvo::fileio {

// How many temporary files can be held at once, over all threads.
constexpr std::size_t kMaxTemporaryFiles = 128;

// Records path as a temporary file; returns its slot, or -1 when the path is
// too long or all slots are taken. Thread-safe.
int register_temporary(const char* path);

// Forgets the slot again (after the file was renamed or removed). Thread-safe.
void unregister_temporary(int slot);

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE that remove every
// registered temporary file and then let the signal end the process as it
// would have. A signal that is ignored at start (nohup, background jobs) stays
// ignored. For programs, not libraries: call once from main.
void remove_temporaries_on_signals();

// For a program that records until it is told to stop: the first SIGINT
// (Ctrl-C) or SIGTERM only asks it to finish, which interrupt_requested()
// then says, so that it can complete its output; a second one of either
// removes every registered temporary file and ends the process as
// remove_temporaries_on_signals() does, abandoning the output. SIGHUP and
// SIGPIPE keep that function's handling. Call once from main, after it.
void finish_on_first_interrupt();

// True once SIGINT or SIGTERM has come after finish_on_first_interrupt().
bool interrupt_requested();

}  // namespace brenvo::fileio

#endif
