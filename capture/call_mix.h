// A call's stereo audio from its streams' samples: each stream placed at its
// offset in the call (offset_in_call), the caller's streams on the left
// channel and the callee's on the right, streams of one side that overlap
// added up and clipped to 16 bits. Block by block, so a call of any length
// mixes in constant memory.
#ifndef BRENVO_CAPTURE_CALL_MIX_H
#define BRENVO_CAPTURE_CALL_MIX_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "brenvo_capture.h"

namespace brenvo::capture {

// Reads samples [from, from + n) of stream number `stream` (an index in
// Report::streams, one with samples) into out; false stops the mix.
using ReadStreamSamples = std::function<bool(std::size_t stream, std::uint64_t from, std::int16_t* out, std::size_t n)>;

// Takes the call's next `frames` stereo frames, interleaved (left, right);
// false stops the mix.
using WriteStereo = std::function<bool(const std::int16_t* interleaved, std::size_t frames)>;

// Mixes the call's call.samples frames, at 8 kHz. Returns false when read or
// write did (what was written so far is then not the whole call).
bool mix_call(const CallReport& call, const Report& report, const ReadStreamSamples& read, const WriteStereo& write);

}  // namespace brenvo::capture

#endif
