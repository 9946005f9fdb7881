// The streams that pin the codec's rare paths: every synthetic signal and one
// speech recording at three levels through the encoder, and bitstreams made
// directly for the decoder; each decoded cleanly and through a fixed plan of
// erasures and parity errors. The golden test and the rare-path counter test
// run exactly these.
#ifndef BRENVO_TEST_SYNTHETIC_CASES_H
#define BRENVO_TEST_SYNTHETIC_CASES_H

#include <string>
#include <vector>

namespace brenvo_test {

// What becomes of a frame on its way to the decoder.
enum class FrameFate { Received, Lost, ParityFlipped };

// Every 100 frames: erasure runs of 1, 2, 5 and 20 frames and three frames
// whose pitch parity bit is flipped. Frame f of any stream meets fate [f].
std::vector<FrameFate> loss_plan(size_t frames);

// Decodes bits on a fresh decoder handle, each frame meeting its fate (all
// are received when plan is empty).
std::vector<short> decode_through(const std::vector<unsigned char>& bits, const std::vector<FrameFate>& plan);

// One stream of the net.
struct NetStream {
    std::string name;
    bool crafted = false;        // made for the decoder, not by the encoder
    std::vector<short> input;    // the encoder's input (empty if crafted, or if
                                 // the recording could not be read)
    std::vector<unsigned char> bits;
};

// The encoder cases, each coded on a fresh encoder handle: the synthetic
// signals, then the speech recording hts1a at 1/16 (rounded), as it is and
// 16 times louder (clipped). Then the crafted streams: seeded random frames,
// which reach index combinations no encoder produces (loud gains, any delay),
// runs of LSP indices that need each of the stability repairs, and frames
// whose excitation saturates while their synthesis does not.
std::vector<NetStream> net_streams();

// Random frames whose 18 LSP bits are replaced: runs of frames that drive
// each of the decoder's LSP stability repairs (and so its warnings).
std::vector<unsigned char> lsp_extremes();

// Decodes every stream cleanly (key "clean/<name>") and through the loss plan
// ("lossy/<name>"), handing each output to take(key, stream, pcm).
template <typename Take>
void decode_net(const std::vector<NetStream>& streams, Take take) {
    for (const NetStream& s : streams) {
        take("clean/" + s.name, s, decode_through(s.bits, {}));
        take("lossy/" + s.name, s, decode_through(s.bits, loss_plan(s.bits.size() / 10)));
    }
}

}  // namespace brenvo_test

#endif
