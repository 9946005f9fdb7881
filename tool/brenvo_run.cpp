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

#include "file_formats.h"
#include "option_values.h"

namespace brenvo_tool {

namespace {

namespace audio = brenvo::audio;
using Clock = std::chrono::steady_clock;

// One input file and how far it got; read by the progress display while a
// worker codes it.
struct Job {
    std::string in, out;
    std::string refused;  // why it is not coded at all
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::int64_t> total{-1};  // input frames, -1 when unknown
    std::atomic<int> rate{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> cut_short{false};  // coded, but the input held less than it promised
};

// The output of in in batch mode: DIR/ plus its name with the extension of
// what the command writes.
std::string batch_output(const CommandLine& line, const std::string& in) {
    const std::string name = in.substr(in.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string file;
    switch (line.command) {
        case Command::Encode: file = stem + ".frames"; break;
        case Command::Decode: file = stem + (line.decode.format > 0 ? ".wav" : ".raw"); break;
        case Command::Roundtrip: file = name; break;
    }
    return line.output_dir + "/" + file;
}

class Runner {
public:
    Runner(const CommandLine& line, Console& console) : line_(line), console_(console), jobs_(line.inputs.size()) {}

    int run();

private:
    void prepare();
    void work();
    void code(Job& job, std::uint64_t seed);
    void show_progress(Clock::time_point start);

    const CommandLine& line_;
    Console& console_;
    std::vector<Job> jobs_;
    std::atomic<std::size_t> next_{0};
    std::uint64_t seed_ = 0;
    std::mutex lock_;
    std::condition_variable all_done_;
    std::size_t finished_ = 0;
};

void Runner::prepare() {
    std::map<std::string, std::size_t> first_with_output;
    for (std::size_t i = 0; i < jobs_.size(); i++) {
        Job& job = jobs_[i];
        job.in = line_.inputs[i];
        job.out = line_.output_dir.empty() ? line_.output : batch_output(line_, job.in);
        const auto [it, fresh] = first_with_output.emplace(job.out, i);
        if (!fresh) job.refused = job.out + ": also the output of " + jobs_[it->second].in + ", not written twice";
        if (line_.command == Command::Decode && line_.decode.format < 0 && audio::format_for_name(job.out) < 0)
            job.refused = audio::unknown_ending_message(job.out) + " (--raw writes raw PCM under any name)";
    }
    // Without --seed every run loses other frames: a seed is drawn here and
    // reported, so that a run can be repeated. Input i takes seed + i.
    seed_ = line_.roundtrip.loss.seed;
    if (line_.command == Command::Roundtrip && !line_.seed_given) seed_ = random_seed();
}

void Runner::code(Job& job, std::uint64_t seed) {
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
            options.loss.seed = seed;
            report = audio::roundtrip_file(job.in, job.out, options, observer);
            if (!line_.quiet && options.loss.loss_percent > 0)
                console_.message(report.input.name + ": " + std::to_string(report.lost) + " of " +
                                 std::to_string(report.frames) + " frames lost");
            break;
        }
    }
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
            code(job, seed_ + i);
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
    double fraction = 0, seconds = 0;
    std::size_t finished = 0;
    bool known = true;
    for (const Job& job : jobs_) {
        const int rate = job.rate;
        const std::uint64_t done = job.done;
        const std::int64_t total = job.total;
        if (rate > 0) seconds += static_cast<double>(done) / rate;
        if (job.finished) {
            finished++;
            fraction += 1;
        } else if (total > 0) {
            fraction += static_cast<double>(done) / static_cast<double>(total);
        } else if (rate > 0) {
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
    if (line_.command == Command::Roundtrip && line_.roundtrip.loss.loss_percent > 0 && !line_.quiet) {
        audio::LossSettings loss = line_.roundtrip.loss;
        loss.seed = seed_;
        console_.message(loss_description(loss, "frame"));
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

    std::size_t failed = 0, cut_short = 0;
    for (const Job& job : jobs_) {
        failed += job.failed ? 1 : 0;
        cut_short += job.cut_short ? 1 : 0;
    }
    if (!line_.output_dir.empty() && !line_.quiet) {
        std::string summary = std::to_string(jobs_.size() - failed) + " of " + std::to_string(jobs_.size()) +
                              " files coded into " + line_.output_dir;
        if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
        if (cut_short > 0) summary += ", " + std::to_string(cut_short) + " cut short";
        console_.message(summary);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int run_brenvo(const CommandLine& line, Console& console) { return Runner(line, console).run(); }

}  // namespace brenvo_tool
