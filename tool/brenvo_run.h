// Codes the files of a brenvo command line: one, or many on a pool of
// threads with one codec object per file, with notes, errors and a progress
// line on standard error.
#ifndef BRENVO_TOOL_BRENVO_RUN_H
#define BRENVO_TOOL_BRENVO_RUN_H

#include "brenvo_command_line.h"
#include "console.h"

namespace brenvo_tool {

// Returns the exit status: 0 when every file was coded, else 1. A file that
// fails is reported and the others are still coded.
int run_brenvo(const CommandLine& line, Console& console);

}  // namespace brenvo_tool

#endif
