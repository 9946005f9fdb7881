/*
 * Initialises GStreamer for the tests and runs pipelines under a deadline, reporting outcomes as
 * strings in which empty means success. Nothing else here calls gst_init, so gst_ready has to
 * succeed before a pipeline is parsed. A parsed pipeline is owned by a smart pointer that stops it
 * before release, and its end is read from its bus, where errors and timeouts become text.
 */
#include "gst_test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>

namespace brenvo_test {

namespace {

// The plugin file a factory was registered from, or "" when it is missing.
std::string plugin_file_of(const char* factory_name) {
    // The factory and its plugin each come with a reference to release; the file name belongs to
    // the plugin, so it is copied first.
    GstElementFactory* factory = gst_element_factory_find(factory_name);
    if (factory == nullptr) return "";
    std::string file;
    if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory))) {
        if (const char* name = gst_plugin_get_filename(plugin)) file = name;
        gst_object_unref(plugin);
    }
    gst_object_unref(factory);
    return file;
}

}  // namespace

std::string gst_ready() {
    // The initialiser runs on the first call only, and later calls return the same verdict. The
    // variables are set before gst_init because the registry is loaded there.
    static const std::string problem = [] {
        // In-process scanning: GStreamer's scanner helper could not load a
        // plugin built with sanitizers.
        setenv("GST_PLUGIN_PATH", BRENVO_GST_PLUGIN_DIR, 1);
        setenv("GST_REGISTRY", BRENVO_GST_REGISTRY, 1);
        setenv("GST_REGISTRY_FORK", "no", 1);
        gst_init(nullptr, nullptr);
        const std::string want = std::string(BRENVO_GST_PLUGIN_DIR) + "/libgstbrenvo.so";
        for (const char* name : {"brenvoenc", "brenvodec"}) {
            const std::string file = plugin_file_of(name);
            if (file.empty()) return std::string("no element ") + name + " (plugin " + want + " not loaded)";
            if (file != want) return std::string(name) + " comes from " + file + ", not " + want;
        }
        return std::string();
    }();
    return problem;
}

void PipelineDeleter::operator()(GstElement* pipeline) const {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

Pipeline parse_pipeline(const std::string& description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch can return an element together with an error, so a partly built pipeline is
    // released here and even a recoverable error counts as failure.
    if (error != nullptr) {
        ADD_FAILURE() << "pipeline '" << description << "': " << error->message;
        g_error_free(error);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return nullptr;
    }
    return Pipeline(pipeline);
}

std::string wait_for_eos(GstElement* pipeline, int timeout_ms, std::vector<std::string>* warnings) {
    GstBus* bus = gst_element_get_bus(pipeline);
    const gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
    std::string result = "timed out";
    for (;;) {
        // Recomputed on each pass, so warnings use up the one deadline instead of restarting it.
        // This clock counts microseconds and the bus wants nanoseconds: 5000 ms is 5000000 here
        // and 5000000000 below.
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) break;
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GstClockTime(left) * 1000,
            GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING));
        if (message == nullptr) break;
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_EOS) {
            result.clear();
        } else {
            GError* error = nullptr;
            gchar* debug = nullptr;
            if (type == GST_MESSAGE_ERROR)
                gst_message_parse_error(message, &error, &debug);
            else
                gst_message_parse_warning(message, &error, &debug);
            const std::string text = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " +
                                     error->message + " (" + (debug ? debug : "") + ")";
            g_error_free(error);
            g_free(debug);
            if (type == GST_MESSAGE_ERROR) result = text;
            if (warnings != nullptr && type == GST_MESSAGE_WARNING) warnings->push_back(text);
        }
        gst_message_unref(message);
        if (type != GST_MESSAGE_WARNING) break;
    }
    gst_object_unref(bus);
    return result;
}

std::string run_to_eos(GstElement* pipeline, int timeout_ms) {
    // The wait here is for the error text a failed start may have posted; the suffix keeps the
    // result non-empty whatever that wait returns.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return wait_for_eos(pipeline, 1000) + " (could not start)";
    return wait_for_eos(pipeline, timeout_ms);
}

bool read_wav(const std::string& path, std::vector<short>& samples) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    const bool mono = info.channels == 1;
    samples.assign(static_cast<size_t>(info.frames), 0);
    // sf_read_short counts single samples, which equal frames only with one channel. Any other
    // channel count skips the read, so the function returns false with samples already filled with
    // zeros.
    const sf_count_t got = mono ? sf_read_short(file, samples.data(), info.frames) : 0;
    sf_close(file);
    return mono && got == info.frames;
}

}  // namespace brenvo_test
