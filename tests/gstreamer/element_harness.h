// One element between GstHarness's test pads: buffers pushed in, buffers
// and events pulled out, messages read from the element's own bus.
#ifndef BRENVO_TEST_ELEMENT_HARNESS_H
#define BRENVO_TEST_ELEMENT_HARNESS_H

#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include <string>
#include <vector>

namespace brenvo_test {

// One buffer that came out: its bytes and timing.
struct OutBuffer {
    std::vector<unsigned char> bytes;
    GstClockTime pts;
    GstClockTime duration;
};

class ElementHarness {
public:
    // The element by factory name, its input caps set (stream start, caps and
    // a TIME segment sent). A missing element fails the running test.
    ElementHarness(const char* factory, const char* input_caps);
    ~ElementHarness();
    ElementHarness(const ElementHarness&) = delete;
    ElementHarness& operator=(const ElementHarness&) = delete;

    GstElement* element() const { return h_->element; }
    // Whether the element's sink pad accepts these caps (an accept-caps query).
    bool accepts_caps(const char* caps) const;

    // Pushes a copy of bytes as one buffer stamped pts (GST_CLOCK_TIME_NONE:
    // none), marked as a discontinuity when asked.
    GstFlowReturn push(const unsigned char* bytes, size_t size, GstClockTime pts, bool discont = false);
    bool push_event(GstEvent* event);

    // Everything the element has put out so far.
    std::vector<OutBuffer> pull_all();
    // The types of the events it has sent downstream so far.
    std::vector<GstEventType> pull_events();
    // The text of the warnings (and errors) it has posted so far.
    std::vector<std::string> pull_messages(GstMessageType type);

private:
    GstHarness* h_;
    GstBus* bus_;
};

// The 16-bit little-endian samples of the buffers, one after another.
std::vector<short> samples_of(const std::vector<OutBuffer>& buffers);

}  // namespace brenvo_test

#endif
