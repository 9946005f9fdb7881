// brenvo rtp extract CAPTURE -o DIR: every call of this codec in a packet
// capture written as WAV files (one per stream, a stereo one per call) with
// DIR/report.json and a table on standard error.
#ifndef BRENVO_TOOL_RTP_EXTRACT_H
#define BRENVO_TOOL_RTP_EXTRACT_H

namespace brenvo_tool {

// argv[0] is "extract". Exit status 0 when every output was written, 1 when
// the capture cannot be read, holds no stream of this codec, or an output
// could not be written, 2 for wrong usage.
int run_rtp_extract(int argc, char* argv[]);

}  // namespace brenvo_tool

#endif
