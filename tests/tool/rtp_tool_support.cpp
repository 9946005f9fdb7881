/*
 * Prepares the inputs and the expected results for the RTP tests, and reads numbers out of what a
 * tool printed. Loss goes from the model's draws, one flag a packet, through lost_frames, one flag
 * a frame, to expected_playout, which decodes the span that arrived on a new handle. The same
 * per_packet count has to be used at each step, or the flags no longer line up with the frames. A
 * frame is 80 samples of speech and 10 bytes of code throughout.
 */
#include "rtp_tool_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "handle_coding.h"
#include "speech_corpus.h"

namespace tool_test {

SpeechClip speech_clip(std::size_t frames) {
    SpeechClip clip;
    EXPECT_TRUE(brenvo_test::read_speech("hts1a", clip.pcm));
    // A recording that is too short marks the test as failed but does not stop here; resize then
    // pads it with zeros, so the clip keeps its promised length.
    EXPECT_GE(clip.pcm.size(), frames * 80);
    clip.pcm.resize(frames * 80);
    clip.frames = brenvo_test::encode_with_new_handle(clip.pcm);
    return clip;
}

void write_samples(const std::string& path, const std::vector<short>& pcm) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pcm.data());
    write_file(path, std::vector<unsigned char>(bytes, bytes + pcm.size() * sizeof(short)));
}

std::vector<bool> dropped_packets(std::size_t packets, const brenvo::audio::LossSettings& loss) {
    brenvo::audio::LossModel model(loss);
    std::vector<bool> dropped(packets);
    for (std::size_t i = 0; i < packets; i++) dropped[i] = model.next_lost();
    return dropped;
}

std::vector<bool> lost_frames(std::size_t frames, std::size_t per_packet, const std::vector<bool>& dropped) {
    std::vector<bool> lost(frames);
    // With 5 frames, 2 to a packet, and only packet 1 dropped, frames 2 and 3 are lost. dropped
    // needs an entry for a last packet that is only partly filled, here 3 entries.
    for (std::size_t k = 0; k < frames; k++) lost[k] = dropped[k / per_packet];
    return lost;
}

std::vector<short> expected_playout(const std::vector<unsigned char>& frames, std::size_t per_packet,
                                    const std::vector<bool>& dropped, unsigned delay_ms) {
    const std::size_t count = frames.size() / 10;
    const auto first = std::find(dropped.begin(), dropped.end(), false);
    // Nothing arrived, so playout never starts: not even the silence of the delay is expected.
    if (first == dropped.end()) return {};
    const auto last = std::find(dropped.rbegin(), dropped.rend(), false);
    const std::size_t from = static_cast<std::size_t>(first - dropped.begin()) * per_packet;
    // With 7 frames, 2 to a packet, and packets 0 and 3 of 4 dropped, from is 2 and to is min(7, 3
    // * 2) = 6, so frames 2 to 5 are decoded. The min matters when the last packet is not full.
    const std::size_t to = std::min(count, (dropped.size() - static_cast<std::size_t>(last - dropped.rbegin())) * per_packet);
    const std::vector<bool> lost = lost_frames(count, per_packet, dropped);
    // A delay of 60 ms gives 6 * 80 = 480 zeros; a part below 10 ms is cut off by the division.
    std::vector<short> played(delay_ms / 10 * 80, 0);
    const std::vector<short> decoded = brenvo_test::decode_with_new_handle(
        std::vector<unsigned char>(frames.begin() + static_cast<std::ptrdiff_t>(10 * from),
                                   frames.begin() + static_cast<std::ptrdiff_t>(10 * to)),
        std::vector<bool>(lost.begin() + static_cast<std::ptrdiff_t>(from), lost.begin() + static_cast<std::ptrdiff_t>(to)));
    played.insert(played.end(), decoded.begin(), decoded.end());
    return played;
}

std::size_t longest_drop_run(const std::vector<bool>& dropped) {
    std::size_t longest = 0, run = 0;
    for (const bool d : dropped) longest = std::max(longest, run = d ? run + 1 : 0);
    return longest;
}

int listening_port(BackgroundTool& receiver, int timeout_ms) {
    // The whole line, up to its newline: the port may come in pieces.
    const std::string said = "listening on ";
    const auto line_end = [&](const std::string& out) {
        const std::size_t at = out.find(said);
        return at == std::string::npos ? std::string::npos : out.find('\n', at);
    };
    if (!receiver.wait_until([&](const std::string& out) { return line_end(out) != std::string::npos; }, timeout_ms))
        return 0;
    const std::string& out = receiver.output();
    // Searching backwards from the newline finds the colon before the port even when the address
    // has colons of its own.
    const std::size_t colon = out.rfind(':', line_end(out));
    return std::atoi(out.c_str() + colon + 1);
}

long long reported(const std::string& text, const std::string& key) {
    // key as a word of its own, followed by a space and a number.
    for (std::size_t at = text.find(key + " "); at != std::string::npos; at = text.find(key + " ", at + 1)) {
        // Looking for "late" must not stop at the end of "template 3".
        if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
        const char* number = text.c_str() + at + key.size() + 1;
        char* end = nullptr;
        const long long value = std::strtoll(number, &end, 10);
        if (end != number) return value;
    }
    return -1;
}

}  // namespace tool_test
