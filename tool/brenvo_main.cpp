// brenvo: the everyday tool. Encodes audio of any common format, rate and
// channel count into frames, decodes frames into raw PCM or WAV, and runs
// audio through a simulated telephone channel; "-" is standard input or
// output; messages go to standard error. brenvo --help tells the rest.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "brenvo_command_line.h"
#include "brenvo_run.h"
#include "console.h"
#include "output_file.h"
#include "rtp_command.h"
#include "standard_descriptors.h"
#include "temporary_files.h"

int main(int argc, char* argv[]) {
    brenvo::fileio::open_closed_standard_descriptors();
    brenvo::fileio::remove_temporaries_on_signals();
    brenvo::fileio::divert_text_when_data_takes_standard_output();

    if (argc >= 2 && std::string(argv[1]) == "rtp") return brenvo_tool::run_rtp_command(argc - 1, argv + 1);

    brenvo_tool::CommandLine line;
    std::string message;
    switch (brenvo_tool::parse_command_line(argc, argv, line, message)) {
        case brenvo_tool::Parsed::Done:
            return std::fflush(stdout) == 0 ? 0 : 1;
        case brenvo_tool::Parsed::UsageError:
            std::fprintf(stderr, "brenvo: %s\nTry 'brenvo --help' for more information.\n", message.c_str());
            return 2;
        case brenvo_tool::Parsed::Run:
            break;
    }
    brenvo_tool::Console console(!line.quiet && isatty(STDERR_FILENO));
    return brenvo_tool::run_brenvo(line, console);
}
