// An extraction's run: the channels of one plan filtered from one read of the recording on several
// threads, a block at a time, each channel a source the executor reads as it writes them side by
// side.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "dsp/channel.h"
#include "dsp/dc_offset.h"
#include "dsp/shift.h"
#include "edit/plan/extract.h"
#include "edit/run/dc_tracking.h"
#include "edit/run/thread_crew.h"
#include "platform/file.h"
#include "wav/recording.h"

namespace edit {

// The channels of one run, filtered from one read of the recording, on `threads` threads; the
// bytes are the same for every thread count.
class Extraction {
  public:
    // Each thread holds about 1 MiB of buffers: more than this many would take the peak past
    // 64 MiB on a machine of many cores.
    static constexpr unsigned MOST_THREADS = 32;
    // What the channels give: 16-bit samples for a file, or their values as they come from the
    // filters (no gain, no DC taken out, no rounding) for a demodulator.
    enum class Giving { samples, values };
    Extraction(platform::Source& recording, const wav::Recording& loaded, const ExtractPlan& plan,
               unsigned threads, Giving giving = Giving::samples);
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
    // `written` is the peak of every value written, the ends' too: what a gain must keep below
    // full scale.
    struct Level {
        double peak = 0;
        double rms = 0;
        double written = 0;
    };
    Level level(std::size_t k) const;
    // Makes every block of every channel, keeping none of it: a first pass that finds the levels.
    platform::Status runThrough();
    // Giving values: channel 0's next block of them, in order; none once all are given.
    platform::Status nextValues(std::vector<std::complex<float>>& values);
    // The bytes the channels hold for their reader: about a block each, whatever the recording's
    // length (and none for a channel abandoned).
    std::uint64_t held() const;
    std::uint64_t blockFrames() const { return blockFrames_; }

  private:
    class ChannelSource;
    friend class ChannelSource;
    // Output frames [first, last) of every channel, or the recording's read error.
    struct Block {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::vector<std::vector<std::int16_t>> made;  // a channel's samples
        std::vector<std::uint64_t> clipped;           // and their values limited
        std::vector<double> peak;                     // and their level
        std::vector<double> squares;
        std::vector<double> written;  // the peak of them all, the ends' too
        std::vector<std::vector<std::complex<float>>> values;  // giving values: the values
        platform::Status status;
    };
    // Outputs [first, last) of every channel as the filters give them.
    struct Filtered {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::vector<std::vector<std::complex<float>>> values;
    };
    // Fills every channel's samples with the next block; a read error of the recording is kept.
    platform::Status produce();
    // The block from next_ on, begun on a thread of its own.
    void makeNext();
    // `block` made on every thread: filtered (with --dc, on past it as far as its offset needs),
    // then finished.
    void make(Block& block);
    // The outputs `block` names, filtered on every thread, each share's finished into `finished`
    // where it is given (and the values kept in `block` where not); with --dc, each share adds the
    // sums of the recording's frames it stands for to the offset's blocks.
    platform::Status filter(Filtered& block, Block* finished);
    // Gain, DC offset, level and rounding, on every thread.
    void finish(Filtered& filtered, Block& block);
    // What a share's finishing leaves of one channel, added up in the shares' order after.
    struct Tally {
        std::uint64_t clipped = 0;
        double peak = 0;
        double squares = 0;
        double written = 0;
    };
    struct Worker;
    // Room for outputs [first, last) in `block`, and a tally for each share and channel.
    void prepare(Block& block, std::int64_t first, std::int64_t last);
    // Channel c's `count` outputs from q0 (of the block from blockFirst): the DC offset taken
    // out, the gain, the rounding into `block`, the level into `tally`.
    void finishShare(std::size_t c, std::int64_t blockFirst, std::int64_t q0,
                     std::complex<float>* out, std::size_t count, Block& block, Worker& worker,
                     Tally& tally) const;
    // The tallies into the block's counts and levels.
    void total(Block& block) const;
    // Frames [first, last) from the span's first, zeros outside the recording, into `raw`; I and
    // Q exchanged where the plan says.
    platform::Status readFrames(std::int64_t first, std::int64_t last,
                                std::vector<std::int16_t>& raw);
    // The recording's frame of output k's time (its whole frames).
    std::int64_t frameOf(std::int64_t k) const;
    // The DC offset over outputs [first, last): the sums the filters' shares did not complete
    // (where their reads did not reach) are read again, on every thread.
    platform::Status findDc(std::int64_t first, std::int64_t last);

    platform::Source& recording_;
    const ExtractPlan& plan_;
    std::uint64_t dataOffset_;
    std::uint64_t recordingFrames_;
    unsigned threads_;
    std::uint64_t blockFrames_;       // output frames a block
    std::int64_t shareFrames_;        // and a thread's share
    bool measuring_ = false;          // a first pass: levels only, no samples made
    std::int64_t measuredFirst_ = 0;  // the outputs [first, last) whose level counts
    std::int64_t measuredLast_ = 0;
    std::uint64_t next_ = 0;  // the first output frame not yet made
    std::vector<dsp::Shift> shifts_;
    // --dc: its sums and estimate; the recording's frames up to ownedTo_ are summed, where read.
    std::optional<DcTracking> dc_;
    std::int64_t ownedTo_ = 0;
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
    std::unique_ptr<ThreadCrew> crew_;
    Giving giving_;
    std::deque<Filtered> filtered_;  // filtered and not yet finished, in order
    std::vector<std::vector<std::complex<float>>> spare_;  // a finished block's room
    std::vector<Tally> tallies_;
    std::uint64_t filteredTo_ = 0;            // the first output not yet filtered
    std::vector<std::complex<float>> given_;  // giving values: the block nextValues hands on
    Block ahead_;
    std::thread making_;  // making ahead_
};

}  // namespace edit
