// brenvo rtp COMMAND ...: the RTP commands of the brenvo tool.
#ifndef BRENVO_TOOL_RTP_COMMAND_H
#define BRENVO_TOOL_RTP_COMMAND_H

namespace brenvo_tool {

// argv[0] is "rtp"; returns the exit status (2 for wrong usage).
int run_rtp_command(int argc, char* argv[]);

}  // namespace brenvo_tool

#endif
