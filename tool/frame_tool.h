// The frame loop both command-line tools share: banner, arguments, files,
// one progress line per frame, the time line and honest exit codes.
#ifndef BRENVO_FRAME_TOOL_H
#define BRENVO_FRAME_TOOL_H

#include <cstddef>

namespace brenvo_tool {

struct FrameTool {
    const char* name;                 // "Encoder" or "Decoder": banner line 2
    const char* object;               // "encoder" or "decoder": what init makes
    const char* progress;             // "Encode frame %d\r"
    const char* summary;              // what the tool does, for --help
    std::size_t in_bytes, out_bytes;  // per frame
    bool partial_frame_fails;         // a trailing partial frame is a failure
    // Codes one frame: in_bytes in, out_bytes out; false when the codec
    // refuses the call.
    bool (*code)(unsigned long handle, const unsigned char* in, unsigned char* out);
    unsigned long (*init)();  // 0 when memory runs out
    int (*release)(unsigned long handle);
};

// Exit status 0 on success. Wrong usage, an input that cannot be opened (or is
// a directory), an input without a whole frame, an output that cannot be
// opened or is the input, no memory for the codec object, a read error, an
// input cut short while it is read, a trailing partial frame where that
// fails, or a failed write, flush or close of the output exit with 1; each
// message is followed by the system's reason where there is one. A regular output is written under a temporary name and only
// renamed into place when complete, so a failure or a fatal signal leaves an
// existing output untouched and never a cut-short one. Console text goes to
// standard output, or to standard error when the output is standard output.
// "--help" and "--version" as the only argument print those and exit with 0.
int run_frame_tool(int argc, char* argv[], const FrameTool& tool);

}  // namespace brenvo_tool

#endif
