/*
 * Redraws one terminal line in place: a carriage return goes back to its start and the new text
 * overwrites the old. The widest line so far is remembered, so that each redraw pads to it and
 * destruction blanks exactly that much.
 */
#include "platform/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace platform {

ProgressLine::ProgressLine(std::ostream& out, std::string label, bool shown)
    : out_(out), label_(std::move(label)), shown_(shown), said_(label_) {}

ProgressLine::~ProgressLine() {
    // Zero width means nothing was drawn, so the stream is left untouched.
    if (width_ > 0) {
        out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    }
}

void ProgressLine::update(std::uint64_t done, std::uint64_t total) {
    auto now = std::chrono::steady_clock::now();
    // A zero total would divide by zero below. The first call passes the time test because
    // shownAt_ starts one second before start_.
    if (!shown_ || total == 0 || now - shownAt_ < std::chrono::milliseconds(250)) {
        return;
    }
    shownAt_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char text[128];
    std::snprintf(text, sizeof text, " %3d%% of %.2f GiB, %.0f MB/s, %.0f s left",
                  static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)),
                  static_cast<double>(total) / (1 << 30), rate / 1e6,
                  rate > 0 ? static_cast<double>(total - done) / rate : 0.0);
    std::string line = label_ + text;
    // Spaces cover what a longer line before left, on consoles that know no erase sequence.
    std::size_t width = std::max(width_, line.size());
    line.resize(width, ' ');
    width_ = width;
    out_ << '\r' << line << std::flush;
    said_.afterLine();
}

}  // namespace platform
