/*
 * Measures peak, RMS, DC offset and clipping of 16-bit I/Q data, by interval and as a whole, and
 * gives them as text or as rounded numbers. tallyLevels cuts the data into parts of whole
 * intervals; onEveryCore runs tallyPart on each, with a LevelMeter of its own, and the results are
 * joined in order. Sums stay integers until ratiosOf turns them into fractions, so the split into
 * parts does not change a figure. Frame numbers count from the start of the recording throughout,
 * which lets a part report its first clip without knowing the others.
 */
#include "info/levels.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>

#include "info/every_core.h"
#include "info/figures_text.h"
#include "platform/file.h"
#include "wav/little_endian.h"

namespace info {
namespace {

// The magnitude of -32768, the largest a 16-bit sample has, so a peak ratio never exceeds 1.
constexpr double FULL_SCALE = 32768;
constexpr std::size_t READ_FRAMES = 1 << 20;  // 4 MiB a read: disk speed, little memory
constexpr unsigned MOST_THREADS = 8;          // 4 MiB each: the page cache's speed, and no more

// The figures as fractions of full scale.
struct Ratios {
    double peak, rms, dcI, dcQ;
};
Ratios ratiosOf(const Levels& levels) {
    const double frames = static_cast<double>(std::max<std::uint64_t>(1, levels.frames));
    return {levels.peak / FULL_SCALE,
            std::sqrt(static_cast<double>(levels.squares) / frames) / FULL_SCALE,
            static_cast<double>(levels.sumI) / frames / FULL_SCALE,
            static_cast<double>(levels.sumQ) / frames / FULL_SCALE};
}

// A figure to the digits `format` prints, read back: what the text says, as a number.
double toDigits(const char* format, double value) {
    // With "%+.5f", 0.123456 prints as "+0.12346" and is read back as 0.12346.
    const std::string text = fixed(format, value);
    const char* first = text.data() + (text.starts_with('+') ? 1 : 0);  // from_chars takes no +
    double read = 0;
    std::from_chars(first, text.data() + text.size(), read);
    // A tiny negative value prints as "-0.00000" and reads back as negative zero; adding 0.0 makes
    // it plain zero.
    return read + 0.0;
}

// A ratio of 0 has no logarithm and gives nothing; 0.5 gives -6.02.
std::optional<double> dbfsShown(double ratio) {
    return ratio > 0 ? std::optional(toDigits("%.2f", 20 * std::log10(ratio))) : std::nullopt;
}

// Frame `k`'s I and Q.
std::pair<std::int16_t, std::int16_t> frameAt(const std::byte* iq, std::size_t k) {
    return {static_cast<std::int16_t>(wav::u16At(iq, 4 * k)),
            static_cast<std::int16_t>(wav::u16At(iq, 4 * k + 2))};
}

// Only the two ends of the 16-bit range count, so -32767 is not a clip.
bool clips(std::int16_t component) {
    return component == 32767 || component == -32768;
}

// `count` frames of `iq` into `levels`, the frame of iq[0] being `first`.
void tally(const std::byte* iq, std::size_t count, std::uint64_t first, Levels& levels) {
    std::uint32_t peak = levels.peak;
    std::uint64_t squares = 0;
    std::int64_t sumI = 0;
    std::int64_t sumQ = 0;
    std::uint64_t clipped = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto [i, q] = frameAt(iq, k);
        // Negated in 32 bits, since 32768, the magnitude of -32768, does not fit 16 bits signed.
        const auto ai = static_cast<std::uint32_t>(i < 0 ? -static_cast<std::int32_t>(i) : i);
        const auto aq = static_cast<std::uint32_t>(q < 0 ? -static_cast<std::int32_t>(q) : q);
        peak = std::max({peak, ai, aq});
        squares += ai * ai + aq * aq;  // at most 2^31: within 32 bits unsigned
        sumI += i;
        sumQ += q;
        clipped += (clips(i) ? 1u : 0u) + (clips(q) ? 1u : 0u);
    }
    // The first clip's frame, looked for only where there is one: the loop above has no branch.
    for (std::size_t k = 0; clipped > 0 && !levels.firstClipped && k < count; ++k) {
        const auto [i, q] = frameAt(iq, k);
        if (clips(i) || clips(q)) {
            // Setting this also ends the loop. The number counts from the recording's start: with
            // first at 1000 and k at 5 it is 1005.
            levels.firstClipped = first + k;
        }
    }
    levels.frames += count;
    levels.peak = peak;
    levels.squares += squares;
    levels.sumI += sumI;
    levels.sumQ += sumQ;
    levels.clipped += clipped;
}

// Frames [first, last) of the data read and tallied by intervals that start at `first`.
platform::Expected<std::vector<Levels>, platform::Failure> tallyPart(platform::Source& source,
                                                                     std::uint64_t dataOffset,
                                                                     std::uint64_t first,
                                                                     std::uint64_t last,
                                                                     std::uint64_t intervalFrames) {
    // First has to lie on an interval boundary of the whole recording, or this part's intervals
    // would not line up with its neighbours'.
    LevelMeter meter(intervalFrames, first);
    // Sized for one read at most, and smaller where the part itself is shorter.
    std::vector<std::byte> buffer(4 * std::min<std::uint64_t>(READ_FRAMES, last - first));
    for (std::uint64_t done = first; done < last;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(READ_FRAMES, last - done));
        // Each read names its own offset, so parts on other threads can use the same source. A
        // failed read gives up the whole part, including what was tallied before it.
        if (platform::Status read = platform::readFullyAt(source, dataOffset + 4 * done,
                                                          std::span(buffer).first(4 * count));
            !read) {
            return read.error();
        }
        meter.feed(buffer.data(), count);
        done += count;
    }
    return meter.intervals();
}

}  // namespace

// Other must hold later frames than this one: an existing first clip is kept, never compared with
// the other's.
void Levels::add(const Levels& other) {
    if (!firstClipped && other.firstClipped) {
        firstClipped = other.firstClipped;
    }
    frames += other.frames;
    peak = std::max(peak, other.peak);
    squares += other.squares;
    sumI += other.sumI;
    sumQ += other.sumQ;
    clipped += other.clipped;
}

// An interval of 0 would leave feed with no room to take frames and loop for ever, so it is raised
// to 1. Starting fed_ at the first frame makes clip positions count from the recording's start.
LevelMeter::LevelMeter(std::uint64_t intervalFrames, std::uint64_t firstFrame)
    : intervalFrames_(std::max<std::uint64_t>(1, intervalFrames)), fed_(firstFrame) {}

// Callers may feed pieces of any length. With intervals of 1000 and 900 frames already in the
// current one, a piece of 300 is split: 100 close that interval and 200 open the next.
void LevelMeter::feed(const std::byte* iq, std::size_t count) {
    while (count > 0) {
        const std::uint64_t room = intervalFrames_ - current_.frames;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(room, count));
        tally(iq, take, fed_, current_);
        fed_ += take;
        iq += 4 * take;
        count -= take;
        // A full interval is closed at once, so current_ always has room for at least one frame
        // when the loop comes round.
        if (current_.frames == intervalFrames_) {
            finished_.add(current_);
            done_.push_back(current_);
            current_ = Levels{};
        }
    }
}

Levels LevelMeter::whole() const {
    Levels all = finished_;
    // The unfinished interval is added last because its frames are the latest, which is what add
    // needs to keep the right first clip.
    all.add(current_);
    return all;
}

std::vector<Levels> LevelMeter::intervals() const {
    std::vector<Levels> all = done_;
    // A last interval cut short by the end of the data is kept; an empty one is not.
    if (current_.frames > 0) {
        all.push_back(current_);
    }
    return all;
}

LevelsShown shown(const Levels& levels) {
    const Ratios ratios = ratiosOf(levels);
    return {dbfsShown(ratios.peak), dbfsShown(ratios.rms), toDigits("%+.5f", ratios.dcI),
            toDigits("%+.5f", ratios.dcQ)};
}

std::string levelsText(const Levels& levels, std::optional<wav::Milliseconds> start,
                       std::uint32_t rate) {
    const Ratios ratios = ratiosOf(levels);
    std::string text = "peak " + dbfsOfAmplitude(ratios.peak) + ", RMS " +
                       dbfsOfAmplitude(ratios.rms) + ", DC I " + fixed("%+.5f", ratios.dcI) +
                       " Q " + fixed("%+.5f", ratios.dcQ) + ", " + std::to_string(levels.clipped) +
                       " clipped";
    if (levels.firstClipped) {
        text += ", the first at ";
        text += start ? wav::isoTime(wav::instantAfterFrames(*start, *levels.firstClipped, rate))
                      : fixed("%.3f s", static_cast<double>(*levels.firstClipped) / rate);
    }
    return text;
}

platform::Expected<LevelsMeasured, std::string> tallyLevels(const wav::WaveReport& report,
                                                            platform::Source& source,
                                                            double everySeconds) {
    if (!report.format || !wav::isComplexInt16(*report.format) || !report.data) {
        return platform::unexpected(
            std::string("  levels: not measured, only 16-bit 2-channel PCM (I/Q) is\n"));
    }
    LevelsMeasured measured;
    measured.rate = report.format->sampleRate;
    measured.everySeconds = everySeconds;
    const std::uint32_t rate = measured.rate;
    // A negative length becomes 0 and is refused below, as is one that rounds to no frames:
    // 0.00001 s at 48000 Hz is 0.48. Half a second at that rate gives 24000.
    const auto interval =
        static_cast<std::uint64_t>(std::llround(std::max(everySeconds, 0.0) * rate));
    // Each interval's figures are kept until the whole is known: a bound on how many there are.
    constexpr std::uint64_t MOST_INTERVALS = 100'000;
    // The zero tests come first, so the division by interval is never reached with 0.
    if (rate == 0 || interval == 0 || report.data->there() / 4 / interval >= MOST_INTERVALS) {
        return platform::unexpected("  levels: not measured, intervals of " +
                                    fixed("%g", everySeconds) + " s would be too many or none at " +
                                    std::to_string(rate) + " Hz\n");
    }
    if (report.auxi && report.auxi->times) {
        measured.start = wav::fromSystemTime(report.auxi->times->start);
    }
    // The frames the file really holds, an outgrown recording's too, in parts of whole intervals
    // of about 64 MiB, one after another on every core: the page cache is read faster than one
    // core tallies it.
    const std::uint64_t frames = report.data->there() / 4;
    // 16 << 20 frames of 4 bytes are 64 MiB. At 48000 frames an interval, 349 whole intervals fit,
    // so a part is 16752000 frames. An interval longer than 64 MiB makes a part by itself.
    const std::uint64_t perPart = std::max<std::uint64_t>(1, (16 << 20) / interval) * interval;
    // Rounded up, so that a short last part is counted: 40000000 frames in parts of 16752000 make
    // 3. No frames make no parts, and the figures stay at their defaults.
    const std::uint64_t parts = (frames + perPart - 1) / perPart;
    platform::Expected<std::vector<std::vector<Levels>>, platform::Failure> tallied =
        onEveryCore<std::vector<Levels>>(parts, MOST_THREADS, [&](std::uint64_t p) {
            return tallyPart(source, report.data->offset, p * perPart,
                             std::min(frames, (p + 1) * perPart), interval);
        });
    if (!tallied) {
        return platform::unexpected("  levels: not measured, the data could not be read: " +
                                    platform::reasonOf(tallied.error()) + "\n");
    }
    // Parts come back in recording order whichever thread took them, as add and the row positions
    // need.
    for (const std::vector<Levels>& part : *tallied) {
        for (const Levels& levels : part) {
            measured.whole.add(levels);
            measured.intervals.push_back(levels);
        }
    }
    return measured;
}

std::vector<LevelsRow> rowsShown(const LevelsMeasured& measured) {
    std::vector<LevelsRow> rows;
    std::string previous;
    std::uint64_t at = 0;
    for (const Levels& part : measured.intervals) {
        LevelsRow row{at, part};
        // The first clip's frame differs between intervals, so keeping it would make each clipped
        // one look like a change.
        row.figures.firstClipped.reset();
        // Figures that differ as the block shows them: a change past its last digit is none.
        std::string said = levelsText(row.figures, std::nullopt, measured.rate);
        // The text is compared with that of the last row kept. It starts out empty, so the first
        // interval gets a row.
        if (said != previous) {
            rows.push_back(row);
            previous = std::move(said);
        }
        // Moves on for skipped intervals too, or later rows would be placed too early.
        at += part.frames;
    }
    return rows;
}

std::string levelsLines(const LevelsMeasured& measured) {
    const std::uint32_t rate = measured.rate;
    std::string lines = "  levels: " + levelsText(measured.whole, measured.start, rate) + "\n";
    lines += "  levels by " + fixed("%g", measured.everySeconds) + " s:\n";
    for (const LevelsRow& row : rowsShown(measured)) {
        const std::string when =
            measured.start ? wav::isoTime(wav::instantAfterFrames(*measured.start, row.at, rate))
                           : fixed("%.3f s", static_cast<double>(row.at) / rate);
        lines += "    " + when + ": " + levelsText(row.figures, measured.start, rate) + "\n";
    }
    return lines;
}

Line measureLevels(const wav::WaveReport& report, platform::Source& source, double everySeconds) {
    platform::Expected<LevelsMeasured, std::string> measured =
        tallyLevels(report, source, everySeconds);
    if (!measured) {
        // The error is already a finished line with indent and newline, so it is passed on
        // unchanged.
        return platform::unexpected(measured.error());
    }
    return levelsLines(*measured);
}

}  // namespace info
