/*
 * Runs a single GStreamer element in isolation: a GstHarness feeds its sink pad and collects what
 * leaves its source pad, while a private bus catches the messages it posts. After a push, the pull
 * methods drain the queued buffers, events or messages without waiting, so a repeated call returns
 * only what came since. Pulled bytes can then be joined into 16-bit samples.
 */
#include "element_harness.h"

#include <gtest/gtest.h>

namespace brenvo_test {

ElementHarness::ElementHarness(const char* factory, const char* input_caps)
    : h_(gst_harness_new(factory)), bus_(gst_bus_new()) {
    // An element without a bus drops its messages, so this precedes the caps, whose handling may
    // already post some.
    gst_element_set_bus(h_->element, bus_);
    gst_harness_set_src_caps_str(h_, input_caps);
}

ElementHarness::~ElementHarness() {
    gst_harness_teardown(h_);
    // The element held its own reference to the bus; this drops the constructor's.
    gst_object_unref(bus_);
}

bool ElementHarness::accepts_caps(const char* caps) const {
    GstPad* pad = gst_element_get_static_pad(h_->element, "sink");
    GstCaps* c = gst_caps_from_string(caps);
    const bool accepted = gst_pad_query_accept_caps(pad, c);
    gst_caps_unref(c);
    gst_object_unref(pad);
    return accepted;
}

GstFlowReturn ElementHarness::push(const unsigned char* bytes, size_t size, GstClockTime pts, bool discont) {
    GstBuffer* buffer = gst_buffer_new_memdup(bytes, size);
    GST_BUFFER_PTS(buffer) = pts;
    if (discont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    // The harness takes ownership of the buffer, so it is not unreffed here.
    return gst_harness_push(h_, buffer);
}

bool ElementHarness::push_event(GstEvent* event) { return gst_harness_push_event(h_, event); }

std::vector<OutBuffer> ElementHarness::pull_all() {
    std::vector<OutBuffer> out;
    while (GstBuffer* buffer = gst_harness_try_pull(h_)) {
        OutBuffer b;
        b.bytes.resize(gst_buffer_get_size(buffer));
        gst_buffer_extract(buffer, 0, b.bytes.data(), b.bytes.size());
        b.pts = GST_BUFFER_PTS(buffer);
        b.duration = GST_BUFFER_DURATION(buffer);
        out.push_back(std::move(b));
        gst_buffer_unref(buffer);
    }
    return out;
}

std::vector<GstEventType> ElementHarness::pull_events() {
    std::vector<GstEventType> types;
    while (GstEvent* event = gst_harness_try_pull_event(h_)) {
        types.push_back(GST_EVENT_TYPE(event));
        gst_event_unref(event);
    }
    return types;
}

std::vector<std::string> ElementHarness::pull_messages(GstMessageType type) {
    std::vector<std::string> texts;
    // Popping with a filter discards queued messages of other types: asking for warnings first
    // loses earlier errors. Pass only error or warning types, since anything but an error is
    // parsed as a warning.
    while (GstMessage* message = gst_bus_pop_filtered(bus_, type)) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        texts.push_back(std::string(error->message) + " (" + (debug ? debug : "") + ")");
        g_error_free(error);
        g_free(debug);
        gst_message_unref(message);
    }
    return texts;
}

// Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1. An odd last byte is dropped.
std::vector<short> samples_of(const std::vector<OutBuffer>& buffers) {
    std::vector<short> samples;
    for (const OutBuffer& b : buffers)
        for (size_t i = 0; i + 1 < b.bytes.size(); i += 2)
            samples.push_back(static_cast<short>(b.bytes[i] | (b.bytes[i + 1] << 8)));
    return samples;
}

}  // namespace brenvo_test
