#include "synthetic_cases.h"

#include <algorithm>
#include <cstdint>

#include "frame_packing.h"
#include "handle_coding.h"
#include "speech_corpus.h"
#include "synthetic_signals.h"
#include "tab_ld8a.h"

namespace brenvo_test {

namespace {

constexpr size_t kFrameBytes = 10;
// The pitch parity bit is bit 26 of the frame (after 8 + 10 + 8 bits): byte 3, mask 0x20.
constexpr size_t kParityByte = 3;
constexpr unsigned char kParityMask = 0x20;

short clip16(int v) { return static_cast<short>(std::min(32767, std::max(-32768, v))); }

// Pseudo-random bytes, the same on every host.
std::vector<unsigned char> random_bytes(size_t n, uint32_t state) {
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Row of a codebook whose entry j is the largest (sign 1) or smallest (-1).
template <size_t Rows>
int extreme_row(const brenvo::Word16 (&cb)[Rows][brenvo::M], int j, int sign) {
    int best = 0;
    for (size_t r = 1; r < Rows; r++)
        if (sign * cb[r][j] > sign * cb[best][j]) best = static_cast<int>(r);
    return best;
}

}  // namespace

// Each entry of the runs is (L0|L1 (8 bits), L2|L3 (10 bits)); frames repeat
// an entry so that the MA predictor's memory fills with it.
std::vector<unsigned char> lsp_extremes() {
    using brenvo::lspcb1;
    using brenvo::lspcb2;
    const int high = extreme_row(lspcb1, 9, 1), high2 = extreme_row(lspcb2, 9, 1);
    const int low = extreme_row(lspcb1, 0, -1), low1 = extreme_row(lspcb2, 0, -1);
    const int runs[][3] = {
        {high, 0 << 5 | high2, 5},  // last LSF above 25681: lowered
        {low, low1 << 5 | 0, 5},    // first LSF below 40: raised
        // Found by search: after four frames of the first, the second's
        // predicted LSFs come out of order and are exchanged.
        {69, 722, 4}, {188, 859, 1},
        {133, 844, 4}, {249, 241, 1},
    };
    std::vector<unsigned char> bits;
    for (const auto& run : runs) {
        for (int k = 0; k < run[2]; k++) {
            std::vector<unsigned char> frame = random_bytes(kFrameBytes, static_cast<uint32_t>(bits.size() + 1));
            // 8 bits of L0|L1, then 10 of L2|L3, most significant first.
            frame[0] = static_cast<unsigned char>(run[0]);
            frame[1] = static_cast<unsigned char>(run[1] >> 2);
            frame[2] = static_cast<unsigned char>((run[1] & 3) << 6 | (frame[2] & 0x3f));
            bits.insert(bits.end(), frame.begin(), frame.end());
        }
    }
    return bits;
}

namespace {

// Frames that drive the excitation into saturation while the synthesis
// filter, low-pass for these LSP indices, keeps the output in range: delay
// 20, the largest pitch gain (gain index 5: 1.36), and four adjacent pulses
// of alternating sign. Found by search over the first-stage LSP rows.
std::vector<unsigned char> saturating_excitation() {
    std::vector<unsigned char> bits;
    for (int lsp_row : {56, 48}) {
        const Params p = {lsp_row, 0, 2, parity_of(2), 0, 5, 5, 2, 0, 5, 5};
        const Frame f = pack(p);
        for (int k = 0; k < 30; k++) bits.insert(bits.end(), f.begin(), f.end());
    }
    return bits;
}

// v / 16 rounded to nearest, halves away from zero.
short divide_by_16(short v) { return static_cast<short>(v >= 0 ? (v + 8) / 16 : -((-v + 8) / 16)); }

}  // namespace

std::vector<FrameFate> loss_plan(size_t frames) {
    std::vector<FrameFate> plan(frames, FrameFate::Received);
    for (size_t f = 0; f < frames; f++) {
        const size_t k = f % 100;
        if (k == 5 || (k >= 20 && k < 22) || (k >= 40 && k < 45) || (k >= 70 && k < 90)) {
            plan[f] = FrameFate::Lost;
        } else if (k == 55 || k == 60 || k == 95) {
            plan[f] = FrameFate::ParityFlipped;
        }
    }
    return plan;
}

std::vector<short> decode_through(const std::vector<unsigned char>& bits, const std::vector<FrameFate>& plan) {
    std::vector<unsigned char> received = bits;
    std::vector<bool> lost(bits.size() / kFrameBytes, false);
    for (size_t f = 0; f < plan.size() && f < lost.size(); f++) {
        if (plan[f] == FrameFate::Lost) lost[f] = true;
        if (plan[f] == FrameFate::ParityFlipped) received[f * kFrameBytes + kParityByte] ^= kParityMask;
    }
    return decode_with_new_handle(received, lost);
}

std::vector<NetStream> net_streams() {
    std::vector<NetStream> streams;
    auto encoded = [&streams](std::string name, std::vector<short> input) {
        std::vector<unsigned char> bits = encode_with_new_handle(input);
        streams.push_back({std::move(name), false, std::move(input), std::move(bits)});
    };
    for (const SyntheticSignal& s : synthetic_signals()) encoded(s.name, s.samples);

    std::vector<short> speech;
    if (read_speech("hts1a", speech)) speech.resize(speech.size() / 80 * 80);
    std::vector<short> quiet(speech.size()), loud(speech.size());
    for (size_t i = 0; i < speech.size(); i++) {
        quiet[i] = divide_by_16(speech[i]);
        loud[i] = clip16(16 * speech[i]);
    }
    encoded("hts1a_div16", quiet);
    encoded("hts1a", speech);
    encoded("hts1a_x16", loud);

    streams.push_back({"random_frames", true, {}, random_bytes(1000 * kFrameBytes, 2024)});
    streams.push_back({"lsp_extremes", true, {}, lsp_extremes()});
    streams.push_back({"saturating_excitation", true, {}, saturating_excitation()});
    return streams;
}

}  // namespace brenvo_test
