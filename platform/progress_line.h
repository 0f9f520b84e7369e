// How far a long copy has come, on one line of a terminal rewritten in place: a label, the
// percent, the rate and the time left. Cleared when done, so that only the result stays.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/output.h"

namespace platform {

class ProgressLine {
  public:
    // Shows nothing unless `shown` (standard output is a terminal). While it lives, a signal that
    // ends the program says "LABEL interrupted".
    ProgressLine(std::ostream& out, std::string label, bool shown);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The first call shows at once; later ones a few times a second.
    void update(std::uint64_t done, std::uint64_t total);

  private:
    std::ostream& out_;
    std::string label_;
    bool shown_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shownAt_ = start_ - std::chrono::seconds(1);
    std::size_t width_ = 0;
    SaidOnSignal said_;
};

}  // namespace platform
