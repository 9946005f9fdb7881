#include "rtp_extract_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "call_mix.h"
#include "output_file.h"
#include "wav_writer.h"

namespace brenvo_tool {

namespace capture = brenvo::capture;

namespace {

constexpr std::size_t kBlock = 8192;  // samples copied at a time

}  // namespace

void ExtractFiles::failed(const std::string& message) {
    console_.message(message);
    failures_++;
}

void ExtractFiles::stream_started(const capture::StreamReport& stream) {
    auto scratch = std::make_unique<brenvo::fileio::ScratchFile>();
    if (!scratch->open(dir_)) {
        broken_[stream.index] = std::string("no room for its samples in ") + dir_ + ": " + std::strerror(errno);
        return;
    }
    scratch_[stream.index] = std::move(scratch);
}

void ExtractFiles::samples(const capture::StreamReport& stream, const std::int16_t* pcm, std::size_t n) {
    const auto it = scratch_.find(stream.index);
    if (it == scratch_.end()) return;
    if (!it->second->append(pcm, n * sizeof *pcm)) {
        broken_[stream.index] = std::string("cannot keep its samples in ") + dir_ + ": " + std::strerror(errno);
        scratch_.erase(it);
    }
}

bool ExtractFiles::write_stream(const capture::StreamReport& stream, const std::string& path) {
    brenvo::fileio::ScratchFile& scratch = *scratch_.at(stream.index);
    WavWriter wav;
    const auto ok = [&](bool done) {
        if (!done) failed(wav.error());
        return done;
    };
    if (!ok(wav.open(path, 1, stream.samples))) return false;
    std::vector<std::int16_t> block(kBlock);
    for (std::uint64_t at = 0; at < stream.samples; at += kBlock) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, stream.samples - at));
        if (!scratch.read(at * 2, block.data(), n * 2)) {
            failed(path + ": not written: its samples could not be kept in " + dir_ + ": " + std::strerror(errno));
            return false;
        }
        if (!ok(wav.write(block.data(), n))) return false;
    }
    return ok(wav.commit());
}

void ExtractFiles::stream_finished(const capture::StreamReport& stream) {
    const std::string name = capture::stream_id(stream.index) + ".wav";
    const auto broken = broken_.find(stream.index);
    if (broken != broken_.end()) {
        failed(dir_ + "/" + name + ": not written: " + broken->second);
    } else if (write_stream(stream, dir_ + "/" + name)) {
        stream_files_[stream.index] = name;
    }
    // A stream without a call is done with; a call's streams wait for its stereo file.
    if (stream.call < 0) scratch_.erase(stream.index);
}

bool ExtractFiles::write_call(const capture::CallReport& call, const capture::Report& report,
                              const std::string& path) {
    for (const std::size_t s : call.streams) {
        if (report.streams[s].samples > 0 && scratch_.find(s) == scratch_.end()) {
            failed(path + ": not written: the samples of " + capture::stream_id(s) + " are missing");
            return false;
        }
    }
    WavWriter wav;
    const auto ok = [&](bool done) {
        if (!done) failed(wav.error());
        return done;
    };
    if (!ok(wav.open(path, 2, call.samples))) return false;
    const auto read = [&](std::size_t stream, std::uint64_t from, std::int16_t* out, std::size_t n) {
        if (scratch_.at(stream)->read(from * 2, out, n * 2)) return true;
        failed(path + ": not written: its streams' samples could not be kept in " + dir_ + ": " +
               std::strerror(errno));
        return false;
    };
    const auto write = [&](const std::int16_t* stereo, std::size_t frames) { return ok(wav.write(stereo, 2 * frames)); };
    return capture::mix_call(call, report, read, write) && ok(wav.commit());
}

void ExtractFiles::call_finished(const capture::CallReport& call, const capture::Report& report) {
    const std::string name = capture::call_id(call.index) + ".wav";
    if (write_call(call, report, dir_ + "/" + name)) call_files_[call.index] = name;
    for (const std::size_t s : call.streams) scratch_.erase(s);
}

void ExtractFiles::name_files(capture::Report& report) const {
    for (const auto& [index, name] : stream_files_) report.streams[index].file = name;
    for (const auto& [index, name] : call_files_) report.calls[index].file = name;
}

bool ExtractFiles::write_report(const capture::Report& report) {
    const std::string path = dir_ + "/report.json";
    const std::string json = capture::report_json(report);
    brenvo::fileio::OutputFile file;
    std::FILE* f = nullptr;
    const bool ok = file.open(path, false) && (f = file.stream()) != nullptr &&
                    std::fwrite(json.data(), 1, json.size(), f) == json.size() && file.commit();
    if (!ok) {
        failed(path + ": cannot write: " + (file.refusal() != nullptr ? file.refusal() : std::strerror(errno)));
        file.discard();
    }
    return ok;
}

}  // namespace brenvo_tool
