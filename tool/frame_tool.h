// The frame loop both command-line tools share: banner, arguments, files,
// one progress line per frame, the time line and honest exit codes.
#ifndef BRENVO_FRAME_TOOL_H
#define BRENVO_FRAME_TOOL_H

#include <cstddef>

namespace brenvo_tool {

struct FrameTool {
    const char* name;                 // "Encoder" or "Decoder": banner line 2
    const char* progress;             // "Encode frame %d\r"
    std::size_t in_bytes, out_bytes;  // per frame
    bool partial_frame_fails;         // a trailing partial frame is a failure
    // Codes one frame: in_bytes in, out_bytes out.
    void (*code)(unsigned long handle, const unsigned char* in, unsigned char* out);
    unsigned long (*init)();
    int (*release)(unsigned long handle);
};

// Exit status 0 on success. Wrong usage, an input that cannot be opened (or is
// a directory), an output that cannot be opened, a read error, a trailing
// partial frame where that fails, or a failed write, flush or close of the
// output exit with 1. Once the output is open, any failure removes it (when
// it is a regular file), so a cut-short output never looks complete.
int run_frame_tool(int argc, char* argv[], const FrameTool& tool);

}  // namespace brenvo_tool

#endif
