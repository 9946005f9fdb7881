// Helpers for the tests of brenvo rtp send and receive: a clip of real
// speech and its frames, which packets the loss model drops, what a receiver
// must play of a stream with packets missing, and the port a receiver
// listens on.
#ifndef BRENVO_TEST_RTP_TOOL_SUPPORT_H
#define BRENVO_TEST_RTP_TOOL_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "loss_model.h"
#include "run_tool.h"

namespace tool_test {

// The first `frames` frames of hts1a, and the library's encoding of them
// (what `brenvo encode` makes of the same samples).
struct SpeechClip {
    std::vector<short> pcm;
    std::vector<unsigned char> frames;
    std::size_t frame_count() const { return pcm.size() / 80; }
};
SpeechClip speech_clip(std::size_t frames);

void write_samples(const std::string& path, const std::vector<short>& pcm);

// Which of `packets` packets, in order, the loss model drops (one draw a
// packet, as brenvo rtp send draws).
std::vector<bool> dropped_packets(std::size_t packets, const brenvo::audio::LossSettings& loss);

// The frames that are lost when the packets of per_packet frames marked in
// dropped are, one flag a frame.
std::vector<bool> lost_frames(std::size_t frames, std::size_t per_packet, const std::vector<bool>& dropped);

// What a receiver with a jitter buffer of delay_ms plays of frames sent
// per_packet to a packet with the packets marked in dropped missing, none
// of them late: delay_ms of silence from the first packet's arrival, then
// the frames from that packet to the end of the last one that came, decoded
// on a fresh decoder, the missing packets' frames concealed by the decoder's
// lost-frame entry.
std::vector<short> expected_playout(const std::vector<unsigned char>& frames, std::size_t per_packet,
                                    const std::vector<bool>& dropped, unsigned delay_ms);

// The longest run of dropped packets.
std::size_t longest_drop_run(const std::vector<bool>& dropped);

// Waits for `brenvo rtp receive` to say "listening on ADDRESS:PORT" and
// returns PORT, 0 when it does not within timeout_ms.
int listening_port(BackgroundTool& receiver, int timeout_ms);

// The number after `key` in text ("late 0" -> 0), -1 when key is not there.
long long reported(const std::string& text, const std::string& key);

}  // namespace tool_test

#endif
