/*
 * Turns the ways a command can end, at its command line or in its work, into exit statuses, so
 * that send and receive report wrong usage and exceptions alike.
 */
#include "rtp_live.h"

#include <cstdio>
#include <exception>
#include <new>

namespace brenvo_tool {

int usage_status(const char* subcommand, Parse parsed, const std::string& message) {
    switch (parsed) {
        // Help that could not be written out, say to a full disk, counts as a failure.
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
