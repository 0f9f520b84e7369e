// extract: narrow channels out of a wide recording, each at its own centre and a lower rate, with
// exact times. The plan (which rate, which stages, which outputs) is pure; the run reads the
// recording once for every channel and filters it on several threads, and the executor writes
// the channels side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "dsp/channel.h"
#include "dsp/shift.h"
#include "edit/plans.h"
#include "platform/file.h"

namespace edit {

struct ExtractChannel {
    std::optional<std::uint32_t> centre;  // --centre FREQ
    std::int64_t offset = 0;              // --offset HZ, when there is no centre
};

struct ExtractOptions {
    std::vector<ExtractChannel> channels;  // in command-line order
    std::uint32_t width = 0;
    std::optional<std::uint32_t> rate;
    double gainDb = 0;
    bool gainAuto =
        false;  // --gain auto: each channel's peak put at -1 dBFS, found by a first pass
    CutPoint from{CutPoint::Kind::seconds, {0, 0}, 0, "0"};
    CutPoint to{CutPoint::Kind::end, {0, 0}, 0, "end"};
    std::optional<std::string> output;
};

struct ExtractPlan {
    dsp::ChannelFilter filter;
    std::uint64_t first = 0;  // the span's first frame
    std::uint64_t spanFrames = 0;
    std::uint64_t outputFrames = 0;     // ceil(spanFrames / decimation)
    std::vector<double> gains;          // each channel's, as a factor
    bool gainAuto = false;              // the gains are to be found by a first pass
    std::vector<std::int64_t> offsets;  // each channel's, from the recording's centre
    // Each channel's output: name, header, times; its one range is the channel's samples, input
    // 1 + k of the run (input 0 being the recording).
    Plan outputs;
};

// The output rates a recording at `rate` can give a band of `width`: rate ÷ D, whole D, at least
// 1.2 × width, the highest first.
std::vector<std::uint32_t> allowedRates(std::uint32_t rate, std::uint32_t width);

platform::Expected<ExtractPlan, Refusal> planExtract(const Input& input,
                                                     const ExtractOptions& options);

// The channels of one run, filtered from one read of the recording, on `threads` threads; the
// bytes are the same for every thread count.
class Extraction {
  public:
    Extraction(platform::Source& recording, const wav::Recording& loaded, const ExtractPlan& plan,
               unsigned threads);
    ~Extraction();
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // Channel k's 16-bit samples, as the executor reads them.
    platform::Source& channel(std::size_t k);
    // The I and Q values limited to the 16-bit range so far.
    std::uint64_t clipped(std::size_t k) const;
    // Channel k's level so far: the largest magnitude of its I and Q values after the gain and
    // before the rounding, and their root mean square, on the 16-bit scale (full scale 32768).
    // Only of the outputs made from the recording's own samples: within the filters' reach of
    // its ends, the zeros beyond it make a step that a strong neighbour turns into a transient.
    struct Level {
        double peak = 0;
        double rms = 0;
    };
    Level level(std::size_t k) const;
    // Makes every block of every channel, keeping none of it: a first pass that finds the levels.
    platform::Status runThrough();
    // The bytes the channels hold for their reader: about a block each, whatever the recording's
    // length (and none for a channel abandoned).
    std::uint64_t held() const;
    std::uint64_t blockFrames() const { return blockFrames_; }

  private:
    class ChannelSource;
    friend class ChannelSource;
    class Crew;
    // Output frames [first, last) of every channel, or the recording's read error.
    struct Block {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::vector<std::vector<std::int16_t>> made;  // a channel's samples
        std::vector<std::uint64_t> clipped;           // and their values limited
        std::vector<double> peak;                     // and their level
        std::vector<double> squares;
        platform::Status status;
    };
    // Fills every channel's samples with the next block; a read error of the recording is kept.
    platform::Status produce();
    // The block from next_ on, begun on a thread of its own.
    void makeNext();
    // `block` made on every thread.
    void make(Block& block);
    // Frames [first, last) from the span's first, zeros outside the recording, into `raw`.
    platform::Status readFrames(std::int64_t first, std::int64_t last,
                                std::vector<std::int16_t>& raw);

    platform::Source& recording_;
    const ExtractPlan& plan_;
    std::uint64_t dataOffset_;
    std::uint64_t recordingFrames_;
    unsigned threads_;
    std::uint64_t blockFrames_;       // output frames a block
    bool measuring_ = false;          // a first pass: levels only, no samples made
    std::int64_t measuredFirst_ = 0;  // the outputs [first, last) whose level counts
    std::int64_t measuredLast_ = 0;
    std::uint64_t next_ = 0;  // the first output frame not yet made
    std::vector<dsp::Shift> shifts_;
    // A thread's filters and buffers, kept from block to block: buffers freed and made again on
    // every block would cost every thread the system's remapping of their memory.
    struct Worker {
        explicit Worker(const dsp::ChannelFilter& filter)
            : kernel(dsp::bestKernel()), chain(filter, kernel) {}
        dsp::Kernel kernel;
        dsp::ChannelChain chain;
        std::vector<std::int16_t> raw;
        std::vector<std::complex<float>> out;
    };
    std::vector<std::unique_ptr<Worker>> workers_;  // one a thread
    std::vector<std::unique_ptr<ChannelSource>> sources_;
    std::unique_ptr<Crew> crew_;
    Block ahead_;
    std::thread making_;  // making ahead_
};

}  // namespace edit
