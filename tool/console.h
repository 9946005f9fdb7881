// Standard error shared by the threads of a run: whole message lines, and on
// a terminal one progress line under them that is redrawn in place.
#ifndef BRENVO_TOOL_CONSOLE_H
#define BRENVO_TOOL_CONSOLE_H

#include <mutex>
#include <string>

namespace brenvo_tool {

class Console {
public:
    // show_progress: draw progress lines at all (a terminal, not --quiet).
    explicit Console(bool show_progress) : show_progress_(show_progress) {}

    // Prints "brenvo: " + text as a line of its own.
    void message(const std::string& text);

    // Replaces the progress line with text.
    void progress(const std::string& text);

    // Removes the progress line.
    void clear_progress();

    // True when progress is drawn: standard error is a terminal, not --quiet.
    bool on_terminal() const { return show_progress_; }

private:
    void erase_locked();

    std::mutex lock_;
    bool show_progress_;
    bool drawn_ = false;
};

// "1:02:03.4" or "2:03.4": audio time for progress lines.
std::string clock_time(double seconds);

// "3.06 s" or "61.2 s": a length of time for messages.
std::string seconds_text(double seconds);

}  // namespace brenvo_tool

#endif
