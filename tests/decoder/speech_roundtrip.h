// Real speech through the encoder and back through the decoder, with
// optional frame losses; shared by the round-trip and concealment tests.
#ifndef BRENVO_TEST_SPEECH_ROUNDTRIP_H
#define BRENVO_TEST_SPEECH_ROUNDTRIP_H

#include <string>
#include <vector>

namespace decoder_test {

// The encoded frames of a speech file (one stream, fresh encoder), cached
// per process. Empty if the recording cannot be read.
const std::vector<unsigned char>& encoded_speech(const std::string& name);

// The recording's samples, whole frames only.
const std::vector<short>& speech_frames(const std::string& name);

enum class Loss { None, Random5, Random20, Bursts };

// Which frames a loss pattern drops; fixed seeds, the same on every host.
std::vector<bool> loss_mask(size_t frames, Loss loss);

// Decodes the frames with a fresh decoder; frames marked lost go through
// DecodeLost instead.
std::vector<short> decode_stream(const std::vector<unsigned char>& bits, const std::vector<bool>& lost);

}  // namespace decoder_test

#endif
