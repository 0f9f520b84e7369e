// A scratch folder for one end-to-end test, and what the tests need to read the files capwav
// writes there.
#pragma once

#include <chrono>
#include <cstdint>
#include <complex>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/process.h"
#include "tests/support.h"

namespace testing_support {

// capwav-edit as the tests run it, for a test that starts it through another program.
std::filesystem::path editProgramUnderTest();

class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The working directory the program runs in.
    const std::filesystem::path& work() const { return work_; }
    std::filesystem::path path(std::string_view name) const { return work_ / name; }

    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names in the working directory, sorted.
    std::vector<std::string> names() const;
    // Every file there with its bytes, by name.
    using Files = std::vector<std::pair<std::string, std::string>>;
    Files files() const;
    // Expects the working directory to hold the files `kept` as they were and the outputs `made`,
    // each whole, and nothing else.
    void expectHolds(const Files& kept, const Files& made) const;

    // What a run of the program there starts from.
    RunOptions options(const std::string& input = "") const;
    RunResult run(const std::vector<std::string>& arguments, const std::string& input = "",
                  std::optional<std::uint64_t> fileSizeLimit = std::nullopt) const;
    // capwav-info and capwav-edit, run there.
    RunResult runInfo(const std::vector<std::string>& arguments) const;
    RunResult runEdit(const std::vector<std::string>& arguments) const;
    std::unique_ptr<RunningProgram> startEdit(const std::vector<std::string>& arguments) const;
    std::unique_ptr<RunningProgram> start(const std::vector<std::string>& arguments,
                                          const RunOptions& options) const;

  private:
    ScratchDirectory base_;
    std::filesystem::path work_;
};

// Deterministic bytes that differ from block to block, so a misplaced block shows.
std::string capturePattern(std::size_t length, unsigned seed = 1);

using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

// The start and stop instants recorded at bytes 46 and 62 of a WAV file (82 and 98 in RF64).
struct WaveTimes {
    TimePoint start;
    TimePoint stop;
    bool weekdaysMatch = true;  // whether both day-of-week fields agree with their dates
};
WaveTimes readWaveTimes(std::string_view file, std::size_t auxiBodyOffset = 46);

// Little-endian fields, as a WAV file holds them.
std::string le16(std::uint64_t value);
std::string le32(std::uint64_t value);
// A Windows SYSTEMTIME of the instant, in UTC: 16 bytes.
std::string systemTimeBytes(TimePoint instant);
// The I/Q samples of a capwav WAV after its 218-byte header, as complex numbers.
std::vector<std::complex<double>> samplesOf(const std::string& file);

// capwav's layout, written out here field by field: "fmt " of 18 bytes, an "auxi" of 164 with
// the two times and the frequency, then the data.
std::string capwavWave(std::string_view data, std::uint32_t rate, std::uint32_t frequency,
                       TimePoint start, TimePoint stop);

// The file capwav should write for this payload, taking the recorded times from `written`
// (they depend on the moment the capture was made; the tests check them separately).
std::string expectedWave(std::string_view written, std::string_view payload,
                         std::uint32_t sampleRateHz, std::uint32_t frequencyHz);

}  // namespace testing_support
