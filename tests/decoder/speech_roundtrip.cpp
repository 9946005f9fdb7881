/*
 * Turns recordings into whole 80-sample frames, 10-byte encoded frames and decoded speech with
 * chosen losses. Samples and encoded streams are cached by name, so a recording is read and
 * encoded once per process. The loss mask is made separately and paired with the stream by frame
 * index.
 */
#include "speech_roundtrip.h"

#include <map>
#include <random>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "speech_corpus.h"

namespace decoder_test {

const std::vector<short>& speech_frames(const std::string& name) {
    static std::map<std::string, std::vector<short>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::vector<short> pcm;
        if (brenvo_test::read_speech(name, pcm)) pcm.resize(pcm.size() / 80 * 80);
        // A failed read is cached too and not retried. Map entries stay in place on later
        // insertions, so returned references remain valid.
        it = cache.emplace(name, std::move(pcm)).first;
    }
    return it->second;
}

const std::vector<unsigned char>& encoded_speech(const std::string& name) {
    static std::map<std::string, std::vector<unsigned char>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const std::vector<short>& pcm = speech_frames(name);
        const size_t frames = pcm.size() / 80;
        std::vector<unsigned char> bits(frames * 10);
        // One encoder runs through the whole recording because its state carries from frame to
        // frame.
        brenvo::G729AEncoder enc;
        for (size_t f = 0; f < frames; f++) {
            unsigned int n;
            enc.Encode(&pcm[80 * f], &bits[10 * f], 80, n);
        }
        it = cache.emplace(name, std::move(bits)).first;
    }
    return it->second;
}

std::vector<bool> loss_mask(size_t frames, Loss loss) {
    std::vector<bool> lost(frames, false);
    // The fixed seed and one draw per frame mean that frames lost in Random5 are also lost in
    // Random20.
    std::mt19937 rng(20240601u);
    for (size_t f = 0; f < frames; f++) {
        switch (loss) {
            case Loss::None: break;
            case Loss::Random5: lost[f] = rng() % 100 < 5; break;
            case Loss::Random20: lost[f] = rng() % 100 < 20; break;
            case Loss::Bursts: lost[f] = f % 50 >= 44; break;  // 6 in a row every 50
        }
    }
    return lost;
}

std::vector<short> decode_stream(const std::vector<unsigned char>& bits, const std::vector<bool>& lost) {
    const size_t frames = bits.size() / 10;
    std::vector<short> pcm(frames * 80);
    brenvo::G729ADecoder dec;
    for (size_t f = 0; f < frames; f++) {
        // Frames beyond the end of the mask count as received.
        if (f < lost.size() && lost[f]) {
            dec.DecodeLost(&pcm[80 * f]);
        } else {
            unsigned int n;
            dec.Decode(&bits[10 * f], &pcm[80 * f], 10, n);
        }
    }
    return pcm;
}

}  // namespace decoder_test
