// The two ends of an RTP call over loopback, as GStreamer users build them:
// brenvoenc ! rtpg729pay ! udpsink on one side, udpsrc ! rtpjitterbuffer !
// rtpg729depay ! brenvodec on the other. Each end is a function of its own
// so that any other sender or receiver can stand in for one of them.
#ifndef BRENVO_TEST_RTP_PIPELINES_H
#define BRENVO_TEST_RTP_PIPELINES_H

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "gst_test_support.h"

namespace brenvo_test {

// One RTP packet as the payloader made it, and whether it was dropped
// before reaching the network.
struct SentPacket {
    unsigned seq;
    std::vector<unsigned char> payload;
    bool dropped;
};

// Receives RTP on 127.0.0.1 at a port the system picks, so that runs in
// parallel never share one: udpsrc ! rtpjitterbuffer latency=500 do-lost=DO_LOST !
// rtpg729depay ! brenvodec plc=true ! wavenc ! filesink. With do_lost the
// jitter buffer reports lost packets as gaps; without, the depayloader marks
// the packet after a loss as a discontinuity.
class GstRtpReceiver {
public:
    // Starts receiving; a failure fails the running test and leaves port() 0.
    GstRtpReceiver(const std::string& wav_path, bool do_lost);
    ~GstRtpReceiver();
    GstRtpReceiver(const GstRtpReceiver&) = delete;
    GstRtpReceiver& operator=(const GstRtpReceiver&) = delete;

    int port() const { return port_; }

    // Waits up to timeout_ms for the decoder to put out at least samples
    // samples, then ends the stream and waits for the WAV file to be closed.
    // Empty on success, else what went wrong.
    std::string finish(size_t samples, int timeout_ms);

private:
    static GstPadProbeReturn count_samples(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    Pipeline pipeline_;
    int port_ = 0;
    std::atomic<size_t> samples_out_{0};
};

// Sends a raw 8 kHz 16-bit recording to 127.0.0.1:port in real time:
// rawaudioparse ! brenvoenc ! rtpg729pay (ptime_ms of frames a packet) !
// udpsink. Packet i (from 0) is dropped before the sink when drop(i).
// Every packet made lands in sent. Empty on success, else what went wrong.
std::string send_with_gstreamer(const std::string& raw_path, int port, int ptime_ms,
                                const std::function<bool(size_t)>& drop, std::vector<SentPacket>& sent);

}  // namespace brenvo_test

#endif
