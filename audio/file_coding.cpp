// The file functions of brenvo_audio.h: an input read in blocks through a
// stream into an output that is committed only when everything worked.
#include <sndfile.h>

#include <string>
#include <vector>

#include "brenvo_audio.h"
#include "coding_streams.h"
#include "data_output.h"
#include "file_formats.h"
#include "rate_conversion.h"
#include "sound_output.h"

namespace brenvo::audio {

namespace {

void refuse_same_file(const InputFile& in, const std::string& out) {
    if (in.is(out)) throw Error(output_name(out) + ": is the input file");
}

Error nothing_in(const std::string& name) { return Error(name + ": no audio in it (zero length)"); }

// Checks made before the output is touched.
void check_input(const SoundInput& input, const std::string& out, const Observer& observer) {
    // Runs before started is called and before the callers open the output, so a refused input or
    // an exception from the observer leaves the output alone.
    refuse_same_file(input.file(), out);
    if (input.info().frames == 0) throw nothing_in(input.info().name);
    if (observer.started) observer.started(input.info());
}

// Codes the whole input, block by block, through stream into output (its
// samples or bytes of type Out), commits the output and reports.
template <typename Out, typename Stream, typename Output>
FileReport code_all(SoundInput& input, const Observer& observer, Stream& stream, Output& output) {
    std::vector<float> block;
    std::vector<Out> out;
    std::uint64_t done = 0;
    // A read of 0 frames ends the loop. The out buffer is emptied after each write, so memory use
    // does not grow with the length of the input.
    while (const std::size_t n = input.read(block, kBlockFrames)) {
        stream.push(block.data(), n, out);
        output.write(out.data(), out.size());
        out.clear();
        done += n;
        if (observer.progressed) observer.progressed(done);
    }
    // Catches an empty input whose length was not reported as 0 beforehand, which check_input()
    // lets through.
    if (done == 0) throw nothing_in(input.info().name);
    // The stream still holds a tail after the last block, so its output is written before the
    // commit. An exception anywhere above skips the commit and leaves the output unwritten.
    stream.finish(out);
    output.write(out.data(), out.size());
    output.commit();
    return {input.info(), stream.frames(), stream.lost()};
}

Error partial_frame(const std::string& name, std::int64_t bytes) {
    return Error(name + ": ends in a partial frame of " + std::to_string(bytes) + " bytes (a damaged stream)");
}

}  // namespace

FileReport encode_file(const std::string& in, const std::string& out, const EncodeOptions& options,
                       const Observer& observer) {
    SoundInput input(in, options.raw_input || has_raw_extension(in));
    check_input(input, out, observer);
    // Built before the output is opened, so a constructor that throws does so with the output
    // still untouched.
    EncodeStream stream(input.info().rate, input.info().channels);
    DataOutput output(out);
    return code_all<std::uint8_t>(input, observer, stream, output);
}

FileReport decode_file(const std::string& in, const std::string& out, const DecodeOptions& options,
                       const Observer& observer) {
    InputFile input(in);
    refuse_same_file(input, out);
    const std::int64_t size = input.size();
    // The size is -1 for anything but a regular file, so this early check covers regular files
    // only; 1234 bytes, for example, leave a partial frame of 4. Pipes and devices are checked
    // block by block in the loop.
    if (size > 0 && size % BRENVO_FRAME_BYTES != 0) throw partial_frame(input.name(), size % BRENVO_FRAME_BYTES);
    if (size == 0) throw nothing_in(input.name());
    // The length is given in samples, not codec frames, to match the unit of the progress calls;
    // -1 says that it is unknown.
    FileReport report{{input.name(), kCodecRate, 1, size > 0 ? size / BRENVO_FRAME_BYTES * BRENVO_FRAME_SAMPLES : -1, 0},
                      0, 0};
    if (observer.started) observer.started(report.input);

    DecodeStream stream(options.rate, options.align);
    // Only a negative format is looked up by name, because 0 is itself a valid choice: raw PCM.
    SoundOutput output(out, options.format >= 0 ? options.format : format_for_name(out), options.rate);
    // Sized to a whole number of frames. The division comes first and rounds down, so a full block
    // never splits a frame.
    std::vector<std::uint8_t> block(kBlockFrames / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES);
    std::vector<std::int16_t> pcm;
    while (const std::size_t n = input.read(block.data(), block.size())) {
        // read() returns less than a full block only at the end of the input, so a remainder here
        // means that the input itself stops inside a frame.
        if (n % BRENVO_FRAME_BYTES != 0) throw partial_frame(input.name(), n % BRENVO_FRAME_BYTES);
        stream.push(block.data(), n, pcm);
        output.write(pcm.data(), pcm.size());
        pcm.clear();
        report.frames += n / BRENVO_FRAME_BYTES;
        if (observer.progressed) observer.progressed(report.frames * BRENVO_FRAME_SAMPLES);
    }
    // An input of unknown size can turn out to be empty only once it has been read.
    if (report.frames == 0) throw nothing_in(input.name());
    stream.finish(pcm);
    output.write(pcm.data(), pcm.size());
    output.commit();
    return report;
}

FileReport roundtrip_file(const std::string& in, const std::string& out, const RoundtripOptions& options,
                          const Observer& observer) {
    SoundInput input(in, options.raw_input || has_raw_extension(in));
    check_input(input, out, observer);
    RoundtripStream stream(input.info().rate, input.info().channels, options.loss, options.align);
    // Takes format and rate from the input, not from the output's name, so an output named ".flac"
    // still gets the input's format.
    SoundOutput output(out, input.info().format, input.info().rate);
    return code_all<std::int16_t>(input, observer, stream, output);
}

// Names the channels only when they are mixed and the target rate only when it differs: 8 kHz
// stereo gives "8000 Hz, 2 channels: down-mixed to mono".
std::string describe_conversion(const InputInfo& input) {
    const bool mix = input.channels > 1, resample = input.rate != kCodecRate;
    if (!mix && !resample) return "";
    std::string s = std::to_string(input.rate) + " Hz";
    if (mix) s += ", " + std::to_string(input.channels) + " channels";
    s += ": ";
    if (mix) s += "down-mixed to mono";
    if (mix && resample) s += " and ";
    if (resample) s += "resampled to " + std::to_string(kCodecRate) + " Hz";
    return s;
}

}  // namespace brenvo::audio
