/*
 * Builds the two ends of an RTP call as separate pipelines and watches each through a pad probe.
 * The receiver has to exist first, since the sender needs the port it was given. On the sending
 * side the probe records each readable packet and decides whether it goes on to the network; on
 * the receiving side it counts decoded samples, and that count tells finish when the stream may be
 * ended. Probes run on streaming threads, so what they write has to outlive the pipelines.
 */
#include "rtp_pipelines.h"

#include <gst/rtp/gstrtpbuffer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace brenvo_test {

namespace {

// The caps rtpg729depay needs on a bare UDP stream: what SDP would say.
constexpr const char* kRtpCaps = "application/x-rtp,media=audio,clock-rate=8000,encoding-name=G729,payload=18";

// The caller owns the returned pad reference and releases it once its probe is attached; the
// element keeps the pad alive after that.
GstPad* pad_of(GstElement* pipeline, const char* element, const char* pad) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), element);
    GstPad* p = gst_element_get_static_pad(e, pad);
    gst_object_unref(e);
    return p;
}

// The payloader's packets on their way to udpsink: recorded, and dropped
// where asked.
struct DropProbe {
    const std::function<bool(size_t)>* drop;
    std::vector<SentPacket>* sent;
    bool unreadable = false;
};

GstPadProbeReturn record_and_drop(GstPad*, GstPadProbeInfo* info, gpointer data) {
    DropProbe* probe = static_cast<DropProbe*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    // A buffer that does not map as RTP is passed on unrecorded and takes no index; the flag makes
    // the sender report it at the end.
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
        probe->unreadable = true;
        return GST_PAD_PROBE_OK;
    }
    SentPacket packet;
    packet.seq = gst_rtp_buffer_get_seq(&rtp);
    const unsigned char* payload = static_cast<const unsigned char*>(gst_rtp_buffer_get_payload(&rtp));
    // The payload is copied while the buffer is still mapped, because the pointer is good only
    // until the unmap.
    packet.payload.assign(payload, payload + gst_rtp_buffer_get_payload_len(&rtp));
    gst_rtp_buffer_unmap(&rtp);
    // The size before the push is this packet's index: with two packets recorded, the third is
    // asked about as 2. Dropped packets are recorded too, so indexes keep counting across losses.
    packet.dropped = (*probe->drop)(probe->sent->size());
    probe->sent->push_back(std::move(packet));
    return probe->sent->back().dropped ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

}  // namespace

GstRtpReceiver::GstRtpReceiver(const std::string& wav_path, bool do_lost) {
    // A latency of 500 ms rather than 200: a loaded test machine may hold a
    // packet back longer than that, and a late packet counts as lost.
    pipeline_ = parse_pipeline(std::string("udpsrc name=src address=127.0.0.1 port=0 caps=\"") + kRtpCaps +
                               "\" ! rtpjitterbuffer latency=500 do-lost=" + (do_lost ? "true" : "false") +
                               " ! rtpg729depay ! brenvodec name=dec plc=true ! wavenc ! filesink location=\"" +
                               wav_path + "\"");
    if (!pipeline_) return;
    // The probe sits on the decoder's output, ahead of wavenc, so no WAV header bytes are counted,
    // and it is attached before PLAYING so that the first buffer is not missed.
    GstPad* out = pad_of(pipeline_.get(), "dec", "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, count_samples, this, nullptr);
    gst_object_unref(out);
    // udpsrc binds on the way to READY and then says which port it got.
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        ADD_FAILURE() << "receiver does not start: " << wait_for_eos(pipeline_.get(), 1000);
        return;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "src");
    g_object_get(src, "port", &port_, nullptr);
    gst_object_unref(src);
    EXPECT_NE(port_, 0) << "udpsrc did not report the port it is bound to";
}

// The pipeline stops before the counter its probe writes goes.
GstRtpReceiver::~GstRtpReceiver() { pipeline_.reset(); }

GstPadProbeReturn GstRtpReceiver::count_samples(GstPad*, GstPadProbeInfo* info, gpointer self) {
    // Two bytes make one mono 16-bit sample, so a 160-byte buffer adds 80. The counter is atomic
    // because finish reads it from the test's thread.
    static_cast<GstRtpReceiver*>(self)->samples_out_ += gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)) / 2;
    return GST_PAD_PROBE_OK;
}

std::string GstRtpReceiver::finish(size_t samples, int timeout_ms) {
    if (!pipeline_) return "no receiver";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (samples_out_ < samples && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string problem;
    if (samples_out_ < samples)
        problem = "only " + std::to_string(samples_out_) + " of " + std::to_string(samples) + " samples came out; ";
    // udpsrc does not end by itself, so the end of stream is sent from here, even after a
    // shortfall, to let the file be finished. Sending it before the samples are out could cut off
    // packets still held in the jitter buffer.
    gst_element_send_event(pipeline_.get(), gst_event_new_eos());
    const std::string end = wait_for_eos(pipeline_.get(), 5000);
    return end.empty() ? problem : problem + "receiver: " + end;
}

std::string send_with_gstreamer(const std::string& raw_path, int port, int ptime_ms,
                                const std::function<bool(size_t)>& drop, std::vector<SentPacket>& sent) {
    // The payloader takes nanoseconds, so 20 ms becomes 20000000. Giving the same value as minimum
    // and maximum fixes the packet size, here two 10 ms frames; the last packet may hold fewer.
    const std::string ptime_ns = std::to_string(ptime_ms * GST_MSECOND);
    DropProbe probe{&drop, &sent};  // outlives the pipeline
    Pipeline pipeline = parse_pipeline(
        "filesrc location=\"" + raw_path + "\" ! rawaudioparse format=pcm pcm-format=s16le sample-rate=8000 "
        "num-channels=1 ! brenvoenc ! rtpg729pay name=pay min-ptime=" + ptime_ns + " max-ptime=" + ptime_ns +
        " ! udpsink host=127.0.0.1 port=" + std::to_string(port) + " sync=true");
    if (!pipeline) return "no sender";
    GstPad* pay = pad_of(pipeline.get(), "pay", "src");
    gst_pad_add_probe(pay, GST_PAD_PROBE_TYPE_BUFFER, record_and_drop, &probe, nullptr);
    gst_object_unref(pay);
    std::string result = run_to_eos(pipeline.get(), 60000);
    if (probe.unreadable) result += " a packet that is not RTP";
    return result;
}

}  // namespace brenvo_test
