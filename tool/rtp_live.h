// brenvo rtp send and receive: speech carried live as RTP over UDP, and
// what the two commands share.
#ifndef BRENVO_TOOL_RTP_LIVE_H
#define BRENVO_TOOL_RTP_LIVE_H

#include <functional>
#include <string>

#include "console.h"

namespace brenvo_tool {

// argv[0] is the command's name. Exit status 0 on success, 1 on failure, 2
// for wrong usage.
int run_rtp_send(int argc, char* argv[]);
int run_rtp_receive(int argc, char* argv[]);

// What a command line asks for.
enum class Parse { Run, Done, UsageError };

// The exit status when parsed is Done (its help was printed) or UsageError
// (message is shown with a pointer to the command's help); -1 for Run.
int usage_status(const char* command, Parse parsed, const std::string& message);

// Runs a command's work, showing what it throws as a failure: its exit
// status, or 1 when it throws.
int run_showing_failures(Console& console, const std::function<int()>& work);

}  // namespace brenvo_tool

#endif
