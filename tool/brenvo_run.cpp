#include "brenvo_run.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include "brenvo.h"
#include "file_formats.h"
#include "input_file.h"
#include "option_values.h"
#include "rate_conversion.h"
#include "run_seeds.h"

namespace brenvo_tool {

namespace {

namespace audio = brenvo::audio;
using Clock = std::chrono::steady_clock;

// One input file and how far it got; read by the progress display while a
// worker codes it.
struct Job {
    std::string in, out;
    std::string name;     // of out in the output folder (batch mode)
    std::uint64_t seed = 0;
    std::string refused;  // why it is not coded at all
    audio::FileReport report;  // written by the worker, read once all are done
    double seconds = 0;        // wall time of the coding
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::int64_t> total{-1};  // input frames, -1 when unknown
    std::atomic<int> rate{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> cut_short{false};  // coded, but the input held less than it promised
    std::atomic<bool> skipped{false};    // its output was there (--no-clobber)
};

// The name of in's output in the output folder: its own name with the
// extension of what the command writes.
std::string batch_name(const CommandLine& line, const std::string& in) {
    const std::string name = in.substr(in.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string file;
    switch (line.command) {
        case Command::Encode: file = stem + ".frames"; break;
        case Command::Decode: file = stem + (line.decode.format > 0 ? ".wav" : ".raw"); break;
        case Command::Roundtrip: file = name; break;
    }
    return file;
}

// A regular file (or a link to one) is at path: what --no-clobber keeps.
bool regular_file_at(const std::string& path) {
    struct stat st;
    return path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The line a single-file run ends with on a terminal: what was written, how
// much audio, its size and how fast, as other encoders print it.
std::string describe_written(Command command, const Job& job) {
    const audio::FileReport& r = job.report;
    double audio_seconds = 0;
    std::string what;
    switch (command) {
        case Command::Encode:
            audio_seconds = static_cast<double>(r.read) / r.input.rate;
            what = std::to_string(r.frames) + " frames (" + seconds_text(audio_seconds) + " of audio)";
            break;
        case Command::Decode:
            audio_seconds = static_cast<double>(r.frames) * BRENVO_FRAME_SAMPLES / audio::kCodecRate;
            what = seconds_text(audio_seconds) + " of audio from " + std::to_string(r.frames) + " frames";
            break;
        case Command::Roundtrip:
            audio_seconds = static_cast<double>(r.read) / r.input.rate;
            what = seconds_text(audio_seconds) + " of audio at " + std::to_string(r.input.rate) + " Hz, " +
                   std::to_string(r.lost) + " of " + std::to_string(r.frames) + " frames lost";
            break;
    }
    struct stat st;
    if (job.out != "-" && stat(job.out.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        what += ", " + std::to_string(st.st_size) + " bytes";
    char speed[64];
    std::snprintf(speed, sizeof speed, " (%.0fx real time)", job.seconds > 0 ? audio_seconds / job.seconds : 0.0);
    return "wrote " + audio::output_name(job.out) + ": " + what + ", in " + seconds_text(job.seconds) + speed;
}

class Runner {
public:
    Runner(const CommandLine& line, Console& console) : line_(line), console_(console), jobs_(line.inputs.size()) {}

    int run();

private:
    void prepare();
    void work();
    void code(Job& job);
    void show_progress(Clock::time_point start);

    const CommandLine& line_;
    Console& console_;
    std::vector<Job> jobs_;
    // Index of the next job to take. It ends above jobs_.size(), since a worker stops by taking an
    // index past the end.
    std::atomic<std::size_t> next_{0};
    std::uint64_t seed_ = 0;
    // Guards finished_; the other state that changes while workers run is atomic.
    std::mutex lock_;
    std::condition_variable all_done_;
    std::size_t finished_ = 0;
};

void Runner::prepare() {
    std::map<std::string, std::size_t> first_with_output;
    for (std::size_t i = 0; i < jobs_.size(); i++) {
        Job& job = jobs_[i];
        job.in = line_.inputs[i];
        if (line_.output_dir.empty()) {
            job.out = line_.output;
        } else {
            job.name = batch_name(line_, job.in);
            job.out = line_.output_dir + "/" + job.name;
        }
        const auto [it, fresh] = first_with_output.emplace(job.out, i);
        if (!fresh) job.refused = job.out + ": also the output of " + jobs_[it->second].in + ", not written twice";
        if (line_.command == Command::Decode && line_.decode.format < 0 && audio::format_for_name(job.out) < 0)
            job.refused = audio::unknown_ending_message(job.out) + " (--raw writes raw PCM under any name)";
    }
    // Without --seed every run loses other frames: a seed is drawn here and
    // reported, so that a run can be repeated. Each file of a folder takes a
    // seed made from it and its name there, which no other file changes.
    seed_ = line_.roundtrip.loss.seed;
    if (line_.command == Command::Roundtrip && !line_.seed_given) seed_ = random_seed();
    for (Job& job : jobs_) job.seed = line_.output_dir.empty() ? seed_ : audio::file_seed(seed_, job.name);
}

void Runner::code(Job& job) {
    struct stat st;
    if (line_.output_dir.empty() && job.out != "-" && stat(job.out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw audio::Error(job.out + ": is a folder (--output-dir " + job.out + " codes into it)");
    // The input that is the output is refused when it is opened, not skipped.
    if (line_.no_clobber && regular_file_at(job.out) && !same_file(job.in, job.out)) {
        if (!line_.quiet) console_.message(audio::output_name(job.out) + ": exists, not replaced (--no-clobber)");
        job.skipped = true;
        return;
    }
    const Clock::time_point start = Clock::now();
    audio::Observer observer;
    observer.started = [&](const audio::InputInfo& info) {
        job.rate = info.rate;
        job.total = info.frames;
        if (line_.quiet || line_.command == Command::Decode) return;
        std::string note = audio::describe_conversion(info);
        if (note.empty()) return;
        if (line_.command == Command::Roundtrip)
            note += "; the output is mono at " + std::to_string(info.rate) + " Hz";
        console_.message(info.name + ": " + note);
    };
    observer.progressed = [&](std::uint64_t done) { job.done = done; };

    audio::FileReport report;
    switch (line_.command) {
        case Command::Encode: report = audio::encode_file(job.in, job.out, line_.encode, observer); break;
        case Command::Decode: report = audio::decode_file(job.in, job.out, line_.decode, observer); break;
        case Command::Roundtrip: {
            audio::RoundtripOptions options = line_.roundtrip;
            options.loss.seed = job.seed;
            report = audio::roundtrip_file(job.in, job.out, options, observer);
            if (!line_.quiet && options.loss.loss_percent > 0)
                console_.message(report.input.name + ": " + std::to_string(report.lost) + " of " +
                                 std::to_string(report.frames) + " frames lost");
            break;
        }
    }
    job.report = report;
    job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Shown with --quiet too: audio is missing from what was coded.
    const std::string shortfall = audio::describe_shortfall(report);
    if (!shortfall.empty()) {
        console_.message(shortfall + "; coded as far as it goes (--strict makes this a failure)");
        job.cut_short = true;
    }
}

void Runner::work() {
    for (std::size_t i; (i = next_++) < jobs_.size();) {
        Job& job = jobs_[i];
        try {
            if (!job.refused.empty()) throw audio::Error(job.refused);
            code(job);
        } catch (const std::bad_alloc&) {
            console_.message(audio::input_name(job.in) + ": out of memory");
            job.failed = true;
        } catch (const std::exception& e) {
            console_.message(e.what());
            job.failed = true;
        }
        job.finished = true;
        std::lock_guard<std::mutex> hold(lock_);
        if (++finished_ == jobs_.size()) all_done_.notify_all();
    }
}

// "45%  1:23.4 of audio done, 52.1x real time", with "[3/10 files]" first
// for many files. The percentage counts files, each running one by its
// share done, and is left out when a single input's length is unknown.
void Runner::show_progress(Clock::time_point start) {
    // With 10 files, 4 finished and one half done, fraction is 4.5 and the line shows 45%.
    double fraction = 0, seconds = 0;
    std::size_t finished = 0;
    bool known = true;
    for (const Job& job : jobs_) {
        const int rate = job.rate;
        const std::uint64_t done = job.done;
        const std::int64_t total = job.total;
        if (rate > 0) seconds += static_cast<double>(done) / rate;
        // A finished job counts as 1 even if it failed or its length was unknown, so the
        // percentage still reaches 100.
        if (job.finished) {
            finished++;
            fraction += 1;
        } else if (total > 0) {
            fraction += static_cast<double>(done) / static_cast<double>(total);
        } else if (rate > 0) {
            // A rate of 0 means that the job has not reported its format yet; it adds nothing and
            // does not hide the percentage.
            known = false;
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    char text[160];
    int at = 0;
    if (jobs_.size() > 1)
        at += std::snprintf(text + at, sizeof text - at, "[%zu/%zu files] ", finished, jobs_.size());
    if (known || jobs_.size() > 1)
        at += std::snprintf(text + at, sizeof text - at, "%3.0f%%  ", 100 * fraction / jobs_.size());
    // 83.4 seconds of audio coded in 1.6 seconds shows as "1:23.4 of audio done, 52.1x real time".
    std::snprintf(text + at, sizeof text - at, "%s of audio done, %.1fx real time", clock_time(seconds).c_str(),
                  elapsed > 0 ? seconds / elapsed : 0.0);
    console_.progress(text);
}

int Runner::run() {
    prepare();
    if (!line_.output_dir.empty() && mkdir(line_.output_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        console_.message(line_.output_dir + ": " + std::strerror(errno));
        return 1;
    }
    // A drawn seed is said even with --quiet: nothing else could repeat the run.
    if (line_.command == Command::Roundtrip && line_.roundtrip.loss.loss_percent > 0 &&
        (!line_.quiet || !line_.seed_given)) {
        audio::LossSettings loss = line_.roundtrip.loss;
        loss.seed = seed_;
        std::string text = loss_description(loss, "frame");
        if (!line_.output_dir.empty()) text += " (each file's own seed is made from it and the file's name)";
        console_.message(text);
    }

    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    const std::size_t threads = std::min<std::size_t>(line_.jobs, jobs_.size());
    for (std::size_t i = 0; i < threads; i++) workers.emplace_back([this] { work(); });
    {
        std::unique_lock<std::mutex> hold(lock_);
        // At most ten redraws a second.
        while (!all_done_.wait_for(hold, std::chrono::milliseconds(100), [this] { return finished_ == jobs_.size(); })) {
            hold.unlock();
            show_progress(start);
            hold.lock();
        }
    }
    for (std::thread& t : workers) t.join();
    console_.clear_progress();

    std::size_t failed = 0, cut_short = 0, skipped = 0;
    for (const Job& job : jobs_) {
        failed += job.failed ? 1 : 0;
        cut_short += job.cut_short ? 1 : 0;
        skipped += job.skipped ? 1 : 0;
    }
    if (!line_.output_dir.empty() && !line_.quiet) {
        std::string summary = std::to_string(jobs_.size() - failed - skipped) + " of " +
                              std::to_string(jobs_.size()) + " files coded into " + line_.output_dir;
        if (skipped > 0) summary += ", " + std::to_string(skipped) + " skipped (their outputs exist)";
        if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
        if (cut_short > 0) summary += ", " + std::to_string(cut_short) + " cut short";
        console_.message(summary);
    } else if (line_.output_dir.empty() && console_.on_terminal() && !jobs_[0].failed && !jobs_[0].skipped) {
        console_.message(describe_written(line_.command, jobs_[0]));
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int run_brenvo(const CommandLine& line, Console& console) { return Runner(line, console).run(); }

}  // namespace brenvo_tool
