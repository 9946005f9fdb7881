// The file functions of brenvo_audio.h: an input read in blocks through a
// stream into an output that is committed only when everything worked.
#include <sndfile.h>

#include <cstdio>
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

fileio::Existing existing(bool no_clobber) {
    return no_clobber ? fileio::Existing::Keep : fileio::Existing::Replace;
}

Error nothing_in(const std::string& name) { return Error(name + ": no audio in it (zero length)"); }

// Checks made before the output is touched.
void check_input(const SoundInput& input, const std::string& out, const Observer& observer) {
    refuse_same_file(input.file(), out);
    // Catches a length known to be zero at open; an input that proves empty only on reading is
    // caught after the loop in code_all.
    if (input.info().frames == 0) throw nothing_in(input.info().name);
    // Comes last, so started is not called for an input refused here.
    if (observer.started) observer.started(input.info());
}

// Records what is missing from the input, once it has ended: what its header
// promised beyond the file, or what it held at open beyond what was read;
// with strict, that is a failure, before the output is committed.
void check_complete(FileReport& report, std::int64_t header_promise, bool shrank, bool strict) {
    const auto read = static_cast<std::int64_t>(report.read);
    // A promise of -1 means none and cannot exceed read. When the file also shrank, the header's
    // promise takes precedence.
    if (header_promise > read) {
        report.promised = header_promise;
        report.promised_by_header = true;
    } else if (shrank && report.input.frames > read) {
        // Opened with 8000 frames but read only to 4000, promised becomes 8000 and
        // promised_by_header stays false, which selects the other wording in describe_shortfall.
        // An unknown length of -1 never gets here.
        report.promised = report.input.frames;
    }
    if (strict && report.promised >= 0) throw Error(describe_shortfall(report));
}

// Codes the whole input, block by block, through stream into output (its
// samples or bytes of type Out), commits the output and reports.
template <typename Out, typename Stream, typename Output>
FileReport code_all(SoundInput& input, bool strict, const Observer& observer, Stream& stream, Output& output) {
    std::vector<float> block;
    std::vector<Out> out;
    std::uint64_t done = 0;
    while (const std::size_t n = input.read(block, kBlockFrames)) {
        stream.push(block.data(), n, out);
        output.write(out.data(), out.size());
        // FrameEncoder appends to out, so bytes left in it would be written again with the next
        // block.
        out.clear();
        done += n;
        if (observer.progressed) observer.progressed(done);
    }
    if (done == 0) throw nothing_in(input.info().name);
    FileReport report{input.info(), 0, 0, done};
    // Has to come before commit, so that a strict failure leaves the output uncommitted, and needs
    // report.read, which done has just filled in.
    check_complete(report, input.promised_frames(), input.file().shrank(), strict);
    stream.finish(out);
    output.write(out.data(), out.size());
    output.commit();
    // Taken after finish, which may code one more, padded frame.
    report.frames = stream.frames();
    report.lost = stream.lost();
    return report;
}

Error partial_frame(const std::string& name, std::int64_t bytes) {
    return Error(name + ": ends in a partial frame of " + std::to_string(bytes) + " bytes (a damaged stream)");
}

// "2.5 s" for messages.
std::string seconds(std::int64_t frames, int rate) {
    char text[32];
    // The division is in floating point: 12000 frames at 8000 Hz give "1.5 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / rate);
    return text;
}

}  // namespace

FileReport encode_file(const std::string& in, const std::string& out, const EncodeOptions& options,
                       const Observer& observer) {
    SoundInput input(in, options.raw_input || has_raw_extension(in));
    check_input(input, out, observer);
    // Made before the output, so a failure to create the codec object is thrown before the output
    // is opened.
    EncodeStream stream(input.info().rate, input.info().channels);
    DataOutput output(out, existing(options.no_clobber));
    // Out is a byte here, so out.size() in code_all is the byte count that DataOutput::write
    // expects.
    return code_all<std::uint8_t>(input, options.strict, observer, stream, output);
}

FileReport decode_file(const std::string& in, const std::string& out, const DecodeOptions& options,
                       const Observer& observer) {
    InputFile input(in);
    refuse_same_file(input, out);
    // A format of 0 is an explicit request for raw PCM; only a negative one falls back to the
    // name.
    const int format = options.format >= 0 ? options.format : format_for_name(out);
    if (format < 0) throw Error(unknown_ending_message(output_name(out)));

    // The first block is looked at before the output is made: an audio file
    // given to decode was meant for encode, and would decode into noise.
    std::vector<std::uint8_t> block(kBlockFrames / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES);
    // The block's size is a whole number of frames, so no frame straddles two full blocks.
    std::size_t n = input.read(block.data(), block.size());
    const char* container = options.any_start ? nullptr : audio_container(block.data(), n);
    // Comes before the size check, so an audio file of odd length gets this hint and not a
    // complaint about a partial frame.
    if (container != nullptr) throw Error(input.name() + ": is " + container + " file: use encode");
    const std::int64_t size = input.size();
    // A known size is checked up front: 25 bytes leave 5 over and are refused before the output is
    // opened. Without a known size, the check in the loop has to find this.
    if (size > 0 && size % BRENVO_FRAME_BYTES != 0) throw partial_frame(input.name(), size % BRENVO_FRAME_BYTES);
    if (n == 0) throw nothing_in(input.name());

    // A size of 50 bytes is 5 frames, stated as 5 * BRENVO_FRAME_SAMPLES samples. The division is
    // exact after the check above; -1 stands for an unknown length.
    FileReport report{{input.name(), kCodecRate, 1, size > 0 ? size / BRENVO_FRAME_BYTES * BRENVO_FRAME_SAMPLES : -1, 0},
                      0, 0};
    if (observer.started) observer.started(report.input);

    DecodeStream stream(options.rate, options.align);
    SoundOutput output(out, format, options.rate, existing(options.no_clobber));
    std::vector<std::int16_t> pcm;
    // The first pass codes the block already read for the container check, since a pipe could not
    // supply it a second time.
    for (; n > 0; n = input.read(block.data(), block.size())) {
        // May throw after earlier blocks were written; commit is then not reached.
        if (n % BRENVO_FRAME_BYTES != 0) throw partial_frame(input.name(), n % BRENVO_FRAME_BYTES);
        stream.push(block.data(), n, pcm);
        output.write(pcm.data(), pcm.size());
        pcm.clear();
        report.frames += n / BRENVO_FRAME_BYTES;
        if (observer.progressed) observer.progressed(report.frames * BRENVO_FRAME_SAMPLES);
    }
    report.read = report.frames * BRENVO_FRAME_SAMPLES;
    // Bare frames have no header to promise a length, hence -1: only a file that shrank can come
    // up short. The comparison uses report.read, so that is set first.
    check_complete(report, -1, input.shrank(), options.strict);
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
    // Format and rate come from the input and not from the output's name: a WAV input gives WAV
    // data even if out ends in ".flac".
    SoundOutput output(out, input.info().format, input.info().rate, existing(options.no_clobber));
    return code_all<std::int16_t>(input, options.strict, observer, stream, output);
}

std::string describe_conversion(const InputInfo& input) {
    const bool mix = input.channels > 1, resample = input.rate != kCodecRate;
    // 8000 Hz with 2 channels gives "8000 Hz, 2 channels: down-mixed to mono", and 16000 Hz mono
    // gives "16000 Hz: resampled to 8000 Hz".
    if (!mix && !resample) return "";
    std::string s = std::to_string(input.rate) + " Hz";
    if (mix) s += ", " + std::to_string(input.channels) + " channels";
    s += ": ";
    if (mix) s += "down-mixed to mono";
    if (mix && resample) s += " and ";
    if (resample) s += "resampled to " + std::to_string(kCodecRate) + " Hz";
    return s;
}

std::string describe_shortfall(const FileReport& report) {
    if (report.promised < 0) return "";
    // Both counts are in input frames, so the input's rate turns them into seconds; for decoding,
    // decode_file has set it to kCodecRate.
    const int rate = report.input.rate;
    const auto read = static_cast<std::int64_t>(report.read);
    const std::string promised = std::to_string(report.promised) + " samples (" + seconds(report.promised, rate) + ")";
    const std::string held = std::to_string(read) + " (" + seconds(read, rate) + ")";
    if (report.promised_by_header)
        return report.input.name + ": cut short: its header promises " + promised + ", the file holds " + held;
    // At 8000 Hz, 8000 promised and 4000 read end as "8000 samples (1.0 s) when it was opened,
    // 4000 (0.5 s) read".
    return report.input.name + ": cut short while it was read: " + promised + " when it was opened, " + held +
           " read";
}

}  // namespace brenvo::audio
