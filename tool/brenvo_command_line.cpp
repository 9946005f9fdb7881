/*
 * Turns the arguments of the file-coding commands into a CommandLine, or into a message that says
 * why they are wrong. The first argument picks the command; getopt_long then walks the options,
 * each is checked against that command, and its value is stored. Rules that span several options
 * wait until the walk is over, because options may come in any order. What is left over is read as
 * paths, whose allowed number depends on whether -o or -d was given. Help and version are printed
 * here and end the parse with Done; only Run means the line is complete, since an error can leave
 * it half filled.
 */
#include "brenvo_command_line.h"

#include <getopt.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>

#include "brenvo.h"
#include "option_values.h"
#include "rate_conversion.h"

namespace brenvo_tool {

namespace {

// A new option needs its text here, an entry in kLong, a letter in kShort if it has a short form,
// and a case in the switch of parse_command_line. One that does not suit every command also goes
// into option_commands and belongs.
const char* const kHelp =
    "Usage: brenvo COMMAND [OPTION]... IN OUT\n"
    "  or:  brenvo COMMAND [OPTION]... IN -o OUT\n"
    "  or:  brenvo COMMAND [OPTION]... -d DIR IN...\n"
    "  or:  brenvo rtp send|receive [OPTION]... ARGUMENTS\n"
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
    "              packet capture's calls as WAV files; 'brenvo rtp send' and\n"
    "              'receive' carry speech live ('brenvo rtp --help')\n"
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
    "                        the same seed loses the same frames; with -d each\n"
    "                        file takes a seed of its own made from N and its\n"
    "                        name, so other files do not change it\n"
    "\n"
    "Output:\n"
    "  -o, --output=OUT      write the output of the one IN to OUT (the same as\n"
    "                        OUT after IN)\n"
    "  -d, --output-dir=DIR  code each IN into DIR, named after it (.frames for\n"
    "                        encode, .raw or .wav for decode, its own name for\n"
    "                        roundtrip)\n"
    "  -j, --jobs=N          with -d, code N files at a time (default 1)\n"
    "  -n, --no-clobber      never replace an existing output file: an IN whose\n"
    "                        output is there is skipped, with a note\n"
    "\n"
    "  -q, --quiet           no progress display, no notes and no summary, only\n"
    "                        errors and warnings\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "On a terminal, standard error shows one progress line (percentage, audio\n"
    "time done and speed) and, at the end, what was written. A regular OUT is\n"
    "written under a temporary name and renamed into place when complete:\n"
    "after a failure or an interruption an existing OUT is untouched. A\n"
    "read-only OUT is never replaced.\n"
    "\n"
    "Exit status: 0 on success (inputs skipped by --no-clobber included), 1 when\n"
    "a file could not be coded, 2 for wrong usage.\n";

// The commands, in the order the help lists them. A new command is one more
// line here and one more case where a run is dispatched.
const struct {
    const char* name;
    Command command;
} kCommands[] = {
    {"encode", Command::Encode},
    {"decode", Command::Decode},
    {"roundtrip", Command::Roundtrip},
};

// The leading colon makes getopt_long tell a missing value from an unknown option.
const char* const kShort = ":rwal:b:s:o:d:j:nqhV";

// Options without a short letter. They start at 1000, above any character code, so they cannot
// collide with the letters handled in the same switch.
enum LongOnly { kRate = 1000, kStrict, kFrames };

// Every flag pointer is null, so getopt_long returns the last column: a long option and its short
// letter reach the same case. The all-zero entry ends the table and must stay last.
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
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, 'd'},
    {"jobs", required_argument, nullptr, 'j'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The commands an option belongs to, for a clear message when it is misplaced.
const char* option_commands(int opt) {
    // Null stands for an option that every command takes. The caller adds the result to a string,
    // which must not be done with null, so this is called only after belongs has said no, and the
    // two case lists have to match.
    switch (opt) {
        case 'w': case kRate: case 'a': case kFrames: return "decode";
        case 'l': case 'b': case 's': return "roundtrip";
        default: return nullptr;
    }
}

// Options not listed, such as -r, -j and --strict, are accepted with every command, even where
// they mean different things. Keep the cases in step with option_commands.
bool belongs(int opt, Command command) {
    switch (opt) {
        case 'w': case kRate: case 'a': case kFrames: return command == Command::Decode;
        case 'l': case 'b': case 's': return command == Command::Roundtrip;
        default: return true;
    }
}

std::string option_name(int opt) {
    // The end entry has a null name and the value 0. The callers pass only values of real entries,
    // none of which is 0, so the end entry is never turned into a string.
    for (const option& o : kLong)
        if (o.val == opt) return std::string("--") + o.name;
    return "?";
}

void print_version() { std::printf("brenvo %s\n", Brenvo_version()); }

// An empty message from loss_options_problem means the settings fit together. This can be judged
// only after the last option, as the loss and the burst may come in either order.
Parsed check_loss(const CommandLine& line, std::string& message) {
    message = loss_options_problem(line.roundtrip.loss);
    return message.empty() ? Parsed::Run : Parsed::UsageError;
}

}  // namespace

Parsed parse_command_line(int argc, char* argv[], CommandLine& line, std::string& message) {
    if (argc < 2) {
        message = "no command given";
        return Parsed::UsageError;
    }
    // The command has to come before its options; only help and version are accepted in its place.
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        std::fputs(kHelp, stdout);
        return Parsed::Done;
    }
    if (command == "-V" || command == "--version") {
        print_version();
        return Parsed::Done;
    }
    bool known = false;
    std::string names;
    // The loop goes on after a match because it also collects the names for the error message,
    // which lists "encode, decode, roundtrip, rtp".
    for (const auto& c : kCommands) {
        if (command == c.name) {
            line.command = c.command;
            known = true;
        }
        names += std::string(names.empty() ? "" : ", ") + c.name;
    }
    // rtp is named for the message only: known stays false for it, so a call with rtp has to be
    // sent to its own parser before it gets here.
    names += ", rtp";  // parsed by its own command line (rtp_command.cpp)
    if (!known) {
        message = "unknown command '" + command + "' (" + names + ")";
        return Parsed::UsageError;
    }

    // getopt_long prints its own complaints; ours say more.
    opterr = 0;
    // getopt keeps its position in this global; setting it makes the walk start right after the
    // command.
    optind = 1;
    int opt;
    double number = 0;
    // -r means raw input for encode and roundtrip but raw output for decode. The decode meaning is
    // held here until the loop ends, so that a clash with -w is found in either order.
    bool raw_output = false;
    // Shifted by one, so that the command stands where getopt_long expects the program name and is
    // passed over.
    char* const* args = argv + 1;
    while ((opt = getopt_long(argc - 1, const_cast<char**>(args), kShort, kLong, nullptr)) != -1) {
        // This has to come first: the '?' and ':' that getopt_long returns for a bad option would
        // pass belongs and match no case below.
        if (option_refused(opt, args, message)) return Parsed::UsageError;
        if (!belongs(opt, line.command)) {
            message = option_name(opt) + " is an option of " + option_commands(opt) + ", not of " + command;
            return Parsed::UsageError;
        }
        switch (opt) {
            case 'h': std::fputs(kHelp, stdout); return Parsed::Done;
            case 'V': print_version(); return Parsed::Done;
            case 'q': line.quiet = true; break;
            case 'r':
                // The fields of both commands are set without asking which one runs; --strict and
                // -n do the same.
                line.encode.raw_input = line.roundtrip.raw_input = true;
                raw_output = true;
                break;
            case 'w': line.decode.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
            case kFrames: line.decode.any_start = true; break;
            case kStrict: line.encode.strict = line.decode.strict = line.roundtrip.strict = true; break;
            case 'a': line.decode.align = true; break;
            case kRate:
                // The number is parsed as a double, so a fraction has to be refused separately:
                // 8000.5 is in range, but its floor is 8000, which differs. The cast below is then
                // exact.
                if (!parse_number(optarg, brenvo::audio::kMinRate, brenvo::audio::kMaxRate, number) ||
                    number != std::floor(number)) {
                    message = "--rate needs a whole number of Hz from " + std::to_string(brenvo::audio::kMinRate) +
                              " to " + std::to_string(brenvo::audio::kMaxRate) + ", not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                line.decode.rate = static_cast<int>(number);
                break;
            case 'l':
            case 'b':
            case 's':
                if (!parse_loss_option(opt, optarg, line.roundtrip.loss, message)) return Parsed::UsageError;
                // Once set, the flag has to survive later -l and -b options, which share this
                // case: "-s 7 -l 5" still counts as a given seed.
                line.seed_given = line.seed_given || opt == 's';
                break;
            case 'o':
            case 'd':
                // An empty name is refused because the checks after the loop take an empty output
                // or output_dir to mean that the option was not given.
                if (*optarg == '\0') {
                    message = option_name(opt) + " needs a name, not ''";
                    return Parsed::UsageError;
                }
                (opt == 'o' ? line.output : line.output_dir) = optarg;
                break;
            case 'n':
                line.no_clobber = true;
                line.encode.no_clobber = line.decode.no_clobber = line.roundtrip.no_clobber = true;
                break;
            case 'j':
                // Checked like the rate: 2.5 is within 1 to 64 but is refused for its fraction.
                if (!parse_number(optarg, 1, 64, number) || number != std::floor(number)) {
                    message = "--jobs needs a whole number from 1 to 64, not '" + std::string(optarg) + "'";
                    return Parsed::UsageError;
                }
                line.jobs = static_cast<unsigned>(number);
                break;
        }
    }
    if (raw_output && line.command == Command::Decode) {
        // A positive format can come only from -w, so the field's default must not be positive, or
        // -r alone would be refused.
        if (line.decode.format > 0) {
            message = "--raw and --wav ask for different outputs";
            return Parsed::UsageError;
        }
        // Zero asks for raw samples whatever the output is called.
        line.decode.format = 0;
    }
    // GNU getopt_long moves the paths behind the options, so they are together from optind on. For
    // "brenvo encode a.wav -q b.frames" argc is 5, the shifted arguments become "encode -q a.wav
    // b.frames", optind ends at 2, and the paths are a.wav and b.frames.
    std::vector<std::string> paths(args + optind, args + (argc - 1));
    if (!line.output_dir.empty() && !line.output.empty()) {
        message = "--output names the output of one input, --output-dir a folder for many: not both";
        return Parsed::UsageError;
    }
    if (line.output_dir.empty()) {
        // Compares the value, not whether the option was given, so "-j 1" passes without an output
        // folder.
        if (line.jobs != 1) {
            message = "--jobs needs --output-dir";
            return Parsed::UsageError;
        }
        if (!line.output.empty()) {
            // The output already given: the paths are the one input.
            if (paths.size() != 1) {
                message = paths.empty() ? "needs an input path"
                                        : "-o names the output of one input; for many, --output-dir DIR (-d DIR) "
                                          "codes each into DIR";
                return Parsed::UsageError;
            }
            line.inputs = {paths[0]};
            return check_loss(line, message);
        }
        // Without -o and -d there must be exactly two paths, the input and then the output.
        if (paths.size() != 2) {
            message = paths.size() < 2 ? "needs an input and an output path"
                                       : "too many paths (more inputs need --output-dir DIR)";
            return Parsed::UsageError;
        }
        line.inputs = {paths[0]};
        line.output = paths[1];
    } else {
        if (paths.empty()) {
            message = "needs at least one input path";
            return Parsed::UsageError;
        }
        // With -d even a single - is refused, since each output takes its name from its input.
        for (const std::string& p : paths)
            if (p == "-") {
                message = "- (standard input) cannot be one of many inputs";
                return Parsed::UsageError;
            }
        line.inputs = paths;
    }
    // Reached by the two-path form and by -d; the -o form makes the same check above. Coming last,
    // it lets a mistake in the paths be reported before one in the loss settings.
    return check_loss(line, message);
}

}  // namespace brenvo_tool
