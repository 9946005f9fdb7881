// The dispatch of `brenvo rtp COMMAND`: one line per command in kCommands.
#include "rtp_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef BRENVO_HAVE_CAPTURE
#include "rtp_extract.h"
#endif
#include "rtp_live.h"

namespace brenvo_tool {

namespace {

struct RtpCommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char* argv[]);  // argv[0] is the command's name
};

const RtpCommand kCommands[] = {
#ifdef BRENVO_HAVE_CAPTURE
    {"extract", "a packet capture's calls to WAV files and a report", run_rtp_extract},
#endif
    {"send", "a file as RTP to ADDRESS:PORT, in real time", run_rtp_send},
    {"receive", "RTP on ADDRESS:PORT through a jitter buffer into an audio file", run_rtp_receive},
    {nullptr, nullptr, nullptr},
};

void usage(std::FILE* to) {
    std::fputs("Usage: brenvo rtp COMMAND [OPTION]...\n"
               "Calls of the Brenvo 8 kbit/s codec over RTP.\n\nCommands:\n",
               to);
    for (const RtpCommand& c : kCommands)
        if (c.name != nullptr) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n'brenvo rtp COMMAND --help' tells more.\n", to);
}

}  // namespace

int run_rtp_command(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("brenvo rtp: no command given\n", stderr);
        usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "-h" || name == "--help") {
        usage(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const RtpCommand& c : kCommands)
        if (c.name != nullptr && name == c.name) return c.run(argc - 1, argv + 1);
    std::string names;
    for (const RtpCommand& c : kCommands)
        if (c.name != nullptr) names += std::string(names.empty() ? "" : ", ") + c.name;
    std::fprintf(stderr, "brenvo rtp: unknown command '%s' (%s)\nTry 'brenvo rtp --help' for more information.\n",
                 name.c_str(), names.c_str());
    return 2;
}

}  // namespace brenvo_tool
