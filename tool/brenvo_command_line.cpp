#include "brenvo_command_line.h"

#include <getopt.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brenvo.h"
#include "rate_conversion.h"

namespace brenvo_tool {

namespace {

const char* const kHelp =
    "Usage: brenvo COMMAND [OPTION]... IN OUT\n"
    "  or:  brenvo COMMAND [OPTION]... -o DIR IN...\n"
    "Code speech with the Brenvo 8 kbit/s CS-ACELP codec: 10 ms of 8 kHz audio\n"
    "become one 10-byte frame, and back.\n"
    "\n"
    "Commands:\n"
    "  encode      audio in, frames out\n"
    "  decode      frames in, audio out\n"
    "  roundtrip   audio through a telephone channel and back: encoded, frames\n"
    "              lost as asked, decoded and resampled to the input's rate,\n"
    "              aligned with the input and as long, in the input's format\n"
    "              (mono); for listening tests and data augmentation\n"
    "  rtp         calls over RTP: 'brenvo rtp extract CAPTURE -o DIR' writes a\n"
    "              packet capture's calls as WAV files ('brenvo rtp --help')\n"
    "\n"
    "IN and OUT may be - for standard input and standard output; OUT must not\n"
    "be IN by any name. Input audio can be anything libsndfile reads (WAV, FLAC,\n"
    "AIFF, Ogg/Vorbis, ...) at 1000 to 768000 Hz and any channel count: it is\n"
    "down-mixed to mono and resampled to 8 kHz, which is said once on standard\n"
    "error.\n"
    "\n"
    "Input (encode, roundtrip):\n"
    "  -r, --raw             IN is raw 16-bit PCM at 8 kHz in host byte order\n"
    "                        (the default for names ending .raw or .pcm)\n"
    "      --strict          fail for an input that holds less than its header\n"
    "                        promises, or that is cut while it is read (else it\n"
    "                        is coded as far as it goes, with a warning)\n"
    "\n"
    "Decode:\n"
    "  -w, --wav             write WAV; without it the name decides: .wav, .flac,\n"
    "                        .aiff, .au or .ogg for those, raw 16-bit PCM for\n"
    "                        .raw, .pcm or no ending; other endings are refused\n"
    "  -r, --raw             write raw 16-bit PCM whatever OUT is called\n"
    "      --rate=HZ         resample the output to HZ (default 8000)\n"
    "  -a, --align           drop the codec's 40-sample (5 ms) delay, so the\n"
    "                        output lines up with what was encoded\n"
    "      --frames          IN is frames even if it starts as an audio file\n"
    "                        does (such an IN is refused otherwise)\n"
    "      --strict          fail for an IN that is cut while it is read\n"
    "\n"
    "Frame loss (roundtrip):\n"
    "  -l, --loss=PERCENT    lose PERCENT of the frames (default 0), independently\n"
    "  -b, --burst=MEAN      lose them in bursts of MEAN frames on average\n"
    "                        (a two-state model)\n"
    "  -s, --seed=N          seed of the losses (default: random, and reported);\n"
    "                        the same seed loses the same frames\n"
    "\n"
    "Many files:\n"
    "  -o, --output-dir=DIR  code each IN into DIR, named after it (.frames for\n"
    "                        encode, .raw or .wav for decode, its own name for\n"
    "                        roundtrip); the n-th input takes seed N+n-1\n"
    "  -j, --jobs=N          code N files at a time (default 1)\n"
    "\n"
    "  -q, --quiet           no progress display and no notes, only errors and\n"
    "                        warnings\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "On a terminal, standard error shows one progress line: percentage, audio\n"
    "time done and speed. A regular OUT is written under a temporary name and\n"
    "renamed into place when complete: after a failure or an interruption an\n"
    "existing OUT is untouched.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file could not be coded, 2 for wrong\n"
    "usage.\n";

// The leading colon makes getopt_long tell a missing value from an unknown option.
const char* const kShort = ":rwal:b:s:o:j:qhV";

enum LongOnly { kRate = 1000, kStrict, kFrames };

const option kLong[] = {
    {"raw", no_argument, nullptr, 'r'},
    {"wav", no_argument, nullptr, 'w'},
    {"rate", required_argument, nullptr, kRate},
    {"strict", no_argument, nullptr, kStrict},
    {"frames", no_argument, nullptr, kFrames},
    {"align", no_argument, nullptr, 'a'},
    {"loss", required_argument, nullptr, 'l'},
    {"burst", required_argument, nullptr, 'b'},
    {"seed", required_argument, nullptr, 's'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

bool parse_number(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

bool parse_seed(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

// The commands an option belongs to, for a clear message when it is misplaced.
const char* option_commands(int opt) {
    switch (opt) {
        case 'w': case kRate: case 'a': case kFrames: return "decode";
        case 'l': case 'b': case 's': return "roundtrip";
        default: return nullptr;
    }
}

bool belongs(int opt, Command command) {
    switch (opt) {
        case 'w': case kRate: case 'a': case kFrames: return command == Command::Decode;
        case 'l': case 'b': case 's': return command == Command::Roundtrip;
        default: return true;
    }
}

std::string option_name(int opt) {
    for (const option& o : kLong)
        if (o.val == opt) return std::string("--") + o.name;
    return "?";
}

void print_version() { std::printf("brenvo %s\n", Brenvo_version()); }

}  // namespace

Parsed parse_command_line(int argc, char* argv[], CommandLine& line, std::string& message) {
    if (argc < 2) {
        message = "no command given";
        return Parsed::UsageError;
    }
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        std::fputs(kHelp, stdout);
        return Parsed::Done;
    }
    if (command == "-V" || command == "--version") {
        print_version();
        return Parsed::Done;
    }
    if (command == "encode") {
        line.command = Command::Encode;
    } else if (command == "decode") {
        line.command = Command::Decode;
    } else if (command == "roundtrip") {
        line.command = Command::Roundtrip;
    } else {
        message = "unknown command '" + command + "' (encode, decode, roundtrip or rtp)";
        return Parsed::UsageError;
    }

    // getopt_long prints its own complaints; ours say more.
    opterr = 0;
    optind = 1;
    int opt;
    double number = 0;
    bool raw_output = false;
    char* const* args = argv + 1;
    while ((opt = getopt_long(argc - 1, const_cast<char**>(args), kShort, kLong, nullptr)) != -1) {
        if (opt == ':') {
            message = "option '" + std::string(args[optind - 1]) + "' needs a value";
            return Parsed::UsageError;
        }
        if (opt == '?') {
            message = "unknown option '" +
                      (optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt)) : std::string(args[optind - 1])) +
                      "'";
            return Parsed::UsageError;
        }
        if (!belongs(opt, line.command)) {
            message = option_name(opt) + " is an option of " + option_commands(opt) + ", not of " + command;
            return Parsed::UsageError;
        }
        switch (opt) {
            case 'h': std::fputs(kHelp, stdout); return Parsed::Done;
            case 'V': print_version(); return Parsed::Done;
            case 'q': line.quiet = true; break;
            case 'r':
                line.encode.raw_input = line.roundtrip.raw_input = true;
                raw_output = true;
                break;
            case 'w': line.decode.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
            case kFrames: line.decode.any_start = true; break;
            case kStrict: line.encode.strict = line.decode.strict = line.roundtrip.strict = true; break;
            case 'a': line.decode.align = true; break;
            case kRate:
                if (!parse_number(optarg, brenvo::audio::kMinRate, brenvo::audio::kMaxRate, number) ||
                    number != std::floor(number)) {
                    message = "--rate needs a whole number of Hz from " + std::to_string(brenvo::audio::kMinRate) +
                              " to " + std::to_string(brenvo::audio::kMaxRate) + ", not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                line.decode.rate = static_cast<int>(number);
                break;
            case 'l':
                if (!parse_number(optarg, 0, 100, line.roundtrip.loss.loss_percent)) {
                    message = "--loss needs a percentage from 0 to 100, not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                break;
            case 'b':
                if (!parse_number(optarg, 1, 1e9, line.roundtrip.loss.mean_burst)) {
                    message = "--burst needs a mean burst length of at least 1 frame, not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                break;
            case 's':
                if (!parse_seed(optarg, line.roundtrip.loss.seed)) {
                    message = "--seed needs a whole number from 0 to 18446744073709551615, not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                line.seed_given = true;
                break;
            case 'o': line.output_dir = optarg; break;
            case 'j':
                if (!parse_number(optarg, 1, 64, number) || number != std::floor(number)) {
                    message = "--jobs needs a whole number from 1 to 64, not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                line.jobs = static_cast<unsigned>(number);
                break;
        }
    }
    if (raw_output && line.command == Command::Decode) {
        if (line.decode.format > 0) {
            message = "--raw and --wav ask for different outputs";
            return Parsed::UsageError;
        }
        line.decode.format = 0;
    }
    std::vector<std::string> paths(args + optind, args + (argc - 1));
    if (line.output_dir.empty()) {
        if (line.jobs != 1) {
            message = "--jobs needs --output-dir";
            return Parsed::UsageError;
        }
        if (paths.size() != 2) {
            message = paths.size() < 2 ? "needs an input and an output path" : "too many paths (more inputs need --output-dir)";
            return Parsed::UsageError;
        }
        line.inputs = {paths[0]};
        line.output = paths[1];
    } else {
        if (paths.empty()) {
            message = "needs at least one input path";
            return Parsed::UsageError;
        }
        for (const std::string& p : paths)
            if (p == "-") {
                message = "- (standard input) cannot be one of many inputs";
                return Parsed::UsageError;
            }
        line.inputs = paths;
    }
    if (line.roundtrip.loss.mean_burst != 0 && line.roundtrip.loss.loss_percent == 0) {
        message = "--burst needs --loss";
        return Parsed::UsageError;
    }
    try {
        brenvo::audio::LossModel check(line.roundtrip.loss);
    } catch (const brenvo::audio::Error& e) {
        message = e.what();
        return Parsed::UsageError;
    }
    return Parsed::Run;
}

}  // namespace brenvo_tool
