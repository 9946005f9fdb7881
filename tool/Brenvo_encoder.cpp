// Encoder tool: raw 16-bit PCM at 8 kHz (host byte order, no header) in,
// 10-byte compressed frames out, through the handle functions only.
//
// Exit codes as for every frame tool (frame_tool.h). A trailing partial frame
// (up to 79 samples and an odd byte) ends encoding silently; an input that is
// nothing but one is refused.
#include <cstring>

#include "brenvo.h"
#include "frame_tool.h"

namespace {

bool encode(unsigned long handle, const unsigned char* in, unsigned char* out) {
    short samples[BRENVO_FRAME_SAMPLES];
    std::memcpy(samples, in, sizeof samples);  // host byte order
    return Brenvo_encoder(handle, samples, out) == 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const brenvo_tool::FrameTool tool = {"Encoder", "encoder", "Encode frame %d\r",
                                         "Encodes raw 16-bit PCM at 8 kHz (host byte order, no header) into\n"
                                         "8 kbit/s CS-ACELP frames of 10 bytes, one per 80 samples; a trailing\n"
                                         "partial frame is not coded. An input without a whole frame (160\n"
                                         "bytes) is refused.",
                                         BRENVO_FRAME_SAMPLES * sizeof(short), BRENVO_FRAME_BYTES,
                                         false, encode, Brenvo_init_encoder, Brenvo_release_encoder};
    return brenvo_tool::run_frame_tool(argc, argv, tool);
}
