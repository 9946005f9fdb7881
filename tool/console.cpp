/*
 * Serialises writes to standard error with one mutex, and uses drawn_ to remember whether a
 * progress line must be erased before a message takes its place.
 */
#include "console.h"

#include <cstdio>

namespace brenvo_tool {

// The caller must hold lock_, which is not recursive.
void Console::erase_locked() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

void Console::message(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    erase_locked();
    std::fprintf(stderr, "brenvo: %s\n", text.c_str());
}

void Console::progress(const std::string& text) {
    if (!show_progress_) return;
    std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    drawn_ = true;
}

void Console::clear_progress() {
    std::lock_guard<std::mutex> hold(lock_);
    erase_locked();
}

std::string clock_time(double seconds) {
    // Rounding to whole tenths before splitting lets the carry reach the minutes: 59.96 s becomes
    // 600 tenths and prints as 1:00.0.
    const long tenths = static_cast<long>(seconds * 10 + 0.5);
    const long h = tenths / 36000, m = tenths / 600 % 60, s = tenths / 10 % 60, t = tenths % 10;
    char buf[48];
    if (h > 0) {
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld.%ld", h, m, s, t);
    } else {
        std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", m, s, t);
    }
    return buf;
}

std::string seconds_text(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
    return buf;
}

}  // namespace brenvo_tool
