// Where `brenvo rtp extract` puts a capture's audio: each stream's samples
// go to an unnamed scratch file in the output folder as they come; when the
// stream ends they become DIR/stream-NNN.wav, and when its call ends the
// call's streams are mixed into DIR/call-NNN.wav (caller left, callee
// right, each stream placed by its capture time). Each file is written
// whole or not at all; a file that fails is reported and the others are
// still written.
#ifndef BRENVO_TOOL_RTP_EXTRACT_FILES_H
#define BRENVO_TOOL_RTP_EXTRACT_FILES_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "brenvo_capture.h"
#include "console.h"
#include "scratch_file.h"

namespace brenvo_tool {

class ExtractFiles : public brenvo::capture::Sink {
public:
    ExtractFiles(const std::string& dir, Console& console) : dir_(dir), console_(console) {}

    void stream_started(const brenvo::capture::StreamReport& stream) override;
    void samples(const brenvo::capture::StreamReport& stream, const std::int16_t* pcm, std::size_t n) override;
    void stream_finished(const brenvo::capture::StreamReport& stream) override;
    void call_finished(const brenvo::capture::CallReport& call, const brenvo::capture::Report& report) override;

    // Puts the names of the files written into the report.
    void name_files(brenvo::capture::Report& report) const;
    // Writes DIR/report.json; false (reported) when it cannot.
    bool write_report(const brenvo::capture::Report& report);

    std::size_t failures() const { return failures_; }
    std::size_t written() const { return stream_files_.size() + call_files_.size(); }

private:
    void failed(const std::string& message);
    bool write_stream(const brenvo::capture::StreamReport& stream, const std::string& path);
    bool write_call(const brenvo::capture::CallReport& call, const brenvo::capture::Report& report,
                    const std::string& path);

    std::string dir_;
    Console& console_;
    std::map<std::size_t, std::unique_ptr<brenvo::fileio::ScratchFile>> scratch_;  // open streams' samples
    std::map<std::size_t, std::string> broken_;       // streams whose scratch failed, with why
    std::map<std::size_t, std::string> stream_files_; // written, by stream index
    std::map<std::size_t, std::string> call_files_;   // written, by call index
    std::size_t failures_ = 0;
};

}  // namespace brenvo_tool

#endif
