#include "rtp_command.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace brenvo_tool {

namespace {

const char* const kHelp =
    "Usage: brenvo rtp COMMAND [OPTION]... ARGUMENTS\n"
    "Speech coded with the Brenvo 8 kbit/s codec as RTP (payload type 18, as\n"
    "G729 in SDP) over UDP, IPv4 or IPv6.\n"
    "\n"
    "Commands:\n"
    "  send FILE ADDRESS:PORT      send a file as RTP, in real time\n"
    "  receive ADDRESS:PORT OUT    receive RTP through a jitter buffer into an\n"
    "                              audio file, with a report of the stream\n"
    "\n"
    "'brenvo rtp COMMAND --help' tells each one's options.\n";

struct Subcommand {
    const char* name;
    int (*run)(int argc, char* argv[]);
};

const Subcommand kSubcommands[] = {
    {"send", run_rtp_send},
    {"receive", run_rtp_receive},
};

}  // namespace

int run_rtp_command(int argc, char* argv[]) {
    if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 2)
        for (const Subcommand& s : kSubcommands)
            if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 1, argv + 1);
    if (argc < 2)
        std::fputs("brenvo: rtp needs a command (send or receive)\n", stderr);
    else
        std::fprintf(stderr, "brenvo: unknown command 'rtp %s' (send or receive)\n", argv[1]);
    std::fputs("Try 'brenvo rtp --help' for more information.\n", stderr);
    return 2;
}

int usage_status(const char* subcommand, Parse parsed, const std::string& message) {
    switch (parsed) {
        case Parse::Done: return std::fflush(stdout) == 0 ? 0 : 1;
        case Parse::UsageError:
            std::fprintf(stderr, "brenvo: rtp %s: %s\nTry 'brenvo rtp %s --help' for more information.\n", subcommand,
                         message.c_str(), subcommand);
            return 2;
        case Parse::Run: break;
    }
    return -1;
}

int run_showing_failures(Console& console, const std::function<int()>& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        console.message("out of memory");
    } catch (const std::exception& e) {
        console.message(e.what());
    }
    return 1;
}

}  // namespace brenvo_tool
