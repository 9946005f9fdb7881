// Decoder tool: 10-byte compressed frames in, raw 16-bit PCM at 8 kHz (host
// byte order, no header) out, through the handle functions only. A frame of
// ten zero bytes stands for a lost frame and is concealed.
//
// Exit codes as for every frame tool (frame_tool.h). An input that ends in a
// partial frame (1 to 9 bytes) is damaged: it is reported, exits with 1 and
// leaves no new output (a regular input is checked before the output is
// opened).
#include <cstring>

#include "brenvo.h"
#include "frame_tool.h"

namespace {

bool decode(unsigned long handle, const unsigned char* in, unsigned char* out) {
    short samples[BRENVO_FRAME_SAMPLES];
    if (Brenvo_decoder(handle, in, samples) != 1) return false;
    std::memcpy(out, samples, sizeof samples);  // host byte order
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const brenvo_tool::FrameTool tool = {"Decoder", "decoder", "Decode frame %d\r",
                                         "Decodes 8 kbit/s CS-ACELP frames of 10 bytes into raw 16-bit PCM at\n"
                                         "8 kHz (host byte order, no header), 80 samples per frame. Ten zero\n"
                                         "bytes mark a lost frame, which is concealed. An input that ends in a\n"
                                         "partial frame is damaged and refused, as is one without a frame.",
                                         BRENVO_FRAME_BYTES, BRENVO_FRAME_SAMPLES * sizeof(short),
                                         true, decode, Brenvo_init_decoder, Brenvo_release_decoder};
    return brenvo_tool::run_frame_tool(argc, argv, tool);
}
