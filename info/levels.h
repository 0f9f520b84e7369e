// capwav-info --levels: what a recording's samples reach, read once in order: the peak (the
// largest |I| or |Q|), the RMS of I + jQ (DC included), both in dBFS of full scale 32768, the DC
// offset (the mean of I and of Q, as a fraction of full scale), the components clipped (at 32767
// or -32768) and the first of them; then the same for each interval of the recording (a second,
// or --every S) that differs from the one before.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "info/line.h"
#include "platform/file.h"
#include "wav/recording_times.h"
#include "wav/wave_reader.h"

namespace info {

// The figures of a run of frames, in exact integers.
struct Levels {
    std::uint64_t frames = 0;
    std::uint32_t peak = 0;     // the largest |I| or |Q|: 0 to 32768
    std::uint64_t squares = 0;  // the sum of I² + Q²
    std::int64_t sumI = 0;
    std::int64_t sumQ = 0;
    std::uint64_t clipped = 0;  // components at 32767 or -32768
    std::optional<std::uint64_t>
        firstClipped;  // the frame of the first, from the recording's start

    void add(const Levels& other);
};

// Tallies frames as they come: the whole, and each interval of `intervalFrames` frames.
class LevelMeter {
  public:
    // Intervals of `intervalFrames` from the recording's frame `firstFrame`.
    explicit LevelMeter(std::uint64_t intervalFrames, std::uint64_t firstFrame = 0);
    // `count` frames of little-endian 16-bit I/Q.
    void feed(const std::byte* iq, std::size_t count);
    // The whole so far, and every interval (the last one, cut short, too).
    Levels whole() const;
    std::vector<Levels> intervals() const;

  private:
    std::uint64_t intervalFrames_;
    std::uint64_t fed_ = 0;
    Levels finished_;  // the intervals done, added up
    std::vector<Levels> done_;
    Levels current_;
};

// The figures in the block's units and to its digits: peak and RMS in dBFS (none for silence),
// the DC of I and of Q as fractions of full scale.
struct LevelsShown {
    std::optional<double> peakDbfs;
    std::optional<double> rmsDbfs;
    double dcI = 0;
    double dcQ = 0;
};
LevelsShown shown(const Levels& levels);

// "peak -6.02 dBFS, RMS -9.03 dBFS, DC I +0.00012 Q -0.00003, 36 clipped": the figures as the
// block shows them; `start` places the first clipped one in time (else seconds from the start).
std::string levelsText(const Levels& levels, std::optional<wav::Milliseconds> start,
                       std::uint32_t rate);

// A recording's figures: the whole, and each interval of `everySeconds` in order.
struct LevelsMeasured {
    Levels whole;
    std::vector<Levels> intervals;
    std::uint32_t rate = 0;
    std::optional<wav::Milliseconds> start;
    double everySeconds = 1;
};

// Every sample of the recording's data read and tallied; or the block's line that says why not.
platform::Expected<LevelsMeasured, std::string> tallyLevels(const wav::WaveReport& report,
                                                            platform::Source& source,
                                                            double everySeconds);

// A row the block shows: an interval whose figures differ from the one before, with the frame it
// starts at.
struct LevelsRow {
    std::uint64_t at = 0;
    Levels figures;  // without a first clip's frame, which is the whole's to say
};
std::vector<LevelsRow> rowsShown(const LevelsMeasured& measured);

// The block's lines: the whole, then each row shown.
std::string levelsLines(const LevelsMeasured& measured);

// Both steps at once: the block's lines, or why the data could not be read.
Line measureLevels(const wav::WaveReport& report, platform::Source& source, double everySeconds);

}  // namespace info
