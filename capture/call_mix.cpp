#include "call_mix.h"

#include <algorithm>
#include <vector>

namespace brenvo::capture {

namespace {

constexpr std::size_t kBlock = 8192;  // frames mixed at a time

}  // namespace

bool mix_call(const CallReport& call, const Report& report, const ReadStreamSamples& read, const WriteStereo& write) {
    struct Part {
        std::size_t stream;
        std::uint64_t offset, samples;
        std::size_t channel;  // 0 left (the caller), 1 right
    };
    std::vector<Part> parts;
    for (const std::size_t s : call.streams) {
        const StreamReport& stream = report.streams[s];
        if (stream.samples > 0)
            parts.push_back({s, offset_in_call(stream, call), stream.samples, stream.caller ? 0u : 1u});
    }
    std::vector<std::int32_t> mix(2 * kBlock);
    std::vector<std::int16_t> piece(kBlock), out(2 * kBlock);
    for (std::uint64_t at = 0; at < call.samples; at += kBlock) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, call.samples - at));
        std::fill(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(2 * n), 0);
        for (const Part& p : parts) {
            // The part of [at, at + n) this stream covers.
            const std::uint64_t begin = std::max(at, p.offset), end = std::min(at + n, p.offset + p.samples);
            if (begin >= end) continue;
            const std::size_t m = static_cast<std::size_t>(end - begin);
            if (!read(p.stream, begin - p.offset, piece.data(), m)) return false;
            for (std::size_t i = 0; i < m; i++)
                mix[2 * static_cast<std::size_t>(begin - at + i) + p.channel] += piece[i];
        }
        for (std::size_t i = 0; i < 2 * n; i++)
            out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(mix[i], -32768, 32767));
        if (!write(out.data(), n)) return false;
    }
    return true;
}

}  // namespace brenvo::capture
