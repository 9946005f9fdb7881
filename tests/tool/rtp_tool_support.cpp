#include "rtp_tool_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "handle_coding.h"
#include "speech_corpus.h"

namespace tool_test {

SpeechClip speech_clip(std::size_t frames) {
    SpeechClip clip;
    EXPECT_TRUE(brenvo_test::read_speech("hts1a", clip.pcm));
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
    for (std::size_t k = 0; k < frames; k++) lost[k] = dropped[k / per_packet];
    return lost;
}

std::vector<short> expected_playout(const std::vector<unsigned char>& frames, std::size_t per_packet,
                                    const std::vector<bool>& dropped) {
    const std::size_t count = frames.size() / 10;
    const auto first = std::find(dropped.begin(), dropped.end(), false);
    if (first == dropped.end()) return {};
    const auto last = std::find(dropped.rbegin(), dropped.rend(), false);
    const std::size_t from = static_cast<std::size_t>(first - dropped.begin()) * per_packet;
    const std::size_t to = std::min(count, (dropped.size() - static_cast<std::size_t>(last - dropped.rbegin())) * per_packet);
    const std::vector<bool> lost = lost_frames(count, per_packet, dropped);
    return brenvo_test::decode_with_new_handle(
        std::vector<unsigned char>(frames.begin() + static_cast<std::ptrdiff_t>(10 * from),
                                   frames.begin() + static_cast<std::ptrdiff_t>(10 * to)),
        std::vector<bool>(lost.begin() + static_cast<std::ptrdiff_t>(from), lost.begin() + static_cast<std::ptrdiff_t>(to)));
}

std::size_t longest_drop_run(const std::vector<bool>& dropped) {
    std::size_t longest = 0, run = 0;
    for (const bool d : dropped) longest = std::max(longest, run = d ? run + 1 : 0);
    return longest;
}

int listening_port(BackgroundTool& receiver, int timeout_ms) {
    const std::regex line("listening on (\\S+):([0-9]+)\n");
    std::smatch m;
    const bool said = receiver.wait_until([&](const std::string& out) { return std::regex_search(out, m, line); },
                                          timeout_ms);
    return said ? std::atoi(m[2].str().c_str()) : 0;
}

long long reported(const std::string& text, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\b" + key + " (-?[0-9]+)"))) return -1;
    return std::atoll(m[1].str().c_str());
}

}  // namespace tool_test
