// `brenvo rtp COMMAND ...`: the RTP subcommands of the brenvo tool.
#ifndef BRENVO_TOOL_RTP_COMMAND_H
#define BRENVO_TOOL_RTP_COMMAND_H

#include <functional>
#include <string>

#include "console.h"

namespace brenvo_tool {

// argv[0] is "rtp", argv[1] the subcommand. Returns the exit status: 0 on
// success, 1 on failure, 2 for wrong usage.
int run_rtp_command(int argc, char* argv[]);

// Each subcommand, with argv[0] its name.
int run_rtp_send(int argc, char* argv[]);
int run_rtp_receive(int argc, char* argv[]);

// What a subcommand's command line asks for.
enum class Parse { Run, Done, UsageError };

// The exit status when parsed is Done (its help was printed) or UsageError
// (message is shown with a pointer to the subcommand's help); -1 for Run.
int usage_status(const char* subcommand, Parse parsed, const std::string& message);

// Runs a subcommand's work, showing what it throws as a failure: its exit
// status, or 1 when it throws.
int run_showing_failures(Console& console, const std::function<int()>& work);

}  // namespace brenvo_tool

#endif
