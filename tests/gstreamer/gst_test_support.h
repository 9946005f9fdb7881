// GStreamer for the plugin's tests: the plugin of this build loaded, pipelines
// run with a bound on every wait, WAV files read back.
#ifndef BRENVO_TEST_GST_TEST_SUPPORT_H
#define BRENVO_TEST_GST_TEST_SUPPORT_H

#include <gst/gst.h>

#include <memory>
#include <string>
#include <vector>

namespace brenvo_test {

// Initialises GStreamer once, with this build's plugin folder as
// GST_PLUGIN_PATH and a registry of the tests' own, and checks that
// brenvoenc and brenvodec come from this build's plugin, not from an
// installed copy. Empty on success, else what is wrong.
std::string gst_ready();

// A pipeline from gst_parse_launch's description, owned; nullptr and a
// failed test when the description does not parse.
struct PipelineDeleter {
    void operator()(GstElement* pipeline) const;  // to NULL state, then unref
};
using Pipeline = std::unique_ptr<GstElement, PipelineDeleter>;
Pipeline parse_pipeline(const std::string& description);

// Waits up to timeout_ms for end of stream or an error on the pipeline's bus.
// Empty at end of stream; else the error, or "timed out". Warnings seen on
// the way are appended to warnings when it is given.
std::string wait_for_eos(GstElement* pipeline, int timeout_ms, std::vector<std::string>* warnings = nullptr);

// Sets the pipeline playing and waits for its end as above.
std::string run_to_eos(GstElement* pipeline, int timeout_ms);

// The 16-bit samples of a mono WAV file; false when it cannot be read.
bool read_wav(const std::string& path, std::vector<short>& samples);

}  // namespace brenvo_test

#endif
