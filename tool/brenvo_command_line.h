// The command line of the brenvo tool: a command, options (getopt_long) and
// paths.
#ifndef BRENVO_TOOL_BRENVO_COMMAND_LINE_H
#define BRENVO_TOOL_BRENVO_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "brenvo_audio.h"

namespace brenvo_tool {

enum class Command { Encode, Decode, Roundtrip };

struct CommandLine {
    Command command = Command::Encode;
    bool quiet = false;
    brenvo::audio::EncodeOptions encode;
    brenvo::audio::DecodeOptions decode;
    brenvo::audio::RoundtripOptions roundtrip;
    bool seed_given = false;
    bool no_clobber = false;          // an existing output is kept and its input skipped
    std::string output_dir;           // batch mode when not empty
    unsigned jobs = 1;
    std::vector<std::string> inputs;  // one unless batch mode
    std::string output;               // not in batch mode
};

enum class Parsed {
    Run,         // options are in the CommandLine
    Done,        // --help or --version was printed: exit 0
    UsageError,  // the message says what is wrong: exit 2
};

// Parses argv; on UsageError, message says why.
Parsed parse_command_line(int argc, char* argv[], CommandLine& line, std::string& message);

}  // namespace brenvo_tool

#endif
