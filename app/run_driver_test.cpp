// The driver run in-process on a disk that fails on cue: what the console says and what is left
// under the output's name when a read, a write, the room for the output or its commit fails.
#include "app/run_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>

#include "tests/support.h"
#include "wav/wave_output.h"

namespace app {
namespace {

constexpr std::uint64_t MIB = 1024 * 1024;
// The step in the payload at which a dot is expected: a 40 MiB capture shows two, at 16 and 32
// MiB.
constexpr std::uint64_t DOT = 16 * MIB;

// Multiplying by 7 makes neighbouring bytes differ, and adding i / 4096 makes neighbouring blocks
// differ: byte 0 is 0 and byte 4096 is 1. A block copied to the wrong place therefore shows,
// unless it moved by a whole MiB, after which the pattern repeats.
std::string pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    }
    return bytes;
}

// One set of faults serves a whole FakeDisk, so it applies to every file opened there,
// schedule.txt included. The read offsets used below lie beyond the schedule's 14 bytes, which
// lets it load before the capture fails.
struct Faults {
    std::optional<std::uint64_t> readFailsAt = {};   // offset into the capture
    std::optional<std::uint64_t> writeFailsAt = {};  // offset into the output
    bool reserveFails = false;
    bool commitFails = false;
    bool sameAsSource = false;
    std::uint64_t grownBy = 0;  // bytes the capture holds beyond the length it reported
};

class FakeSource final : public platform::Source {
  public:
    // Keeps references to the disk's own data. A commit may add an output to the map while a
    // capture is open, because std::map leaves references to its other elements valid.
    FakeSource(const std::string& bytes, const Faults& faults) : bytes_(bytes), faults_(faults) {}
    // Reports less than read() can deliver when grownBy is set, as if the capture had grown after
    // its length was taken.
    std::optional<std::uint64_t> length() const override { return bytes_.size() - faults_.grownBy; }
    platform::FileTimes times() const override { return {platform::Milliseconds{}, {}}; }
    std::optional<platform::FileId> id() const override { return platform::FileId{1, 1}; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
        std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
        // A read that would pass the offset fails as a whole and delivers nothing, not even the
        // bytes before it.
        if (faults_.readFailsAt && position_ + count > *faults_.readFailsAt) {
            return platform::Failure::deviceError();
        }
        std::memcpy(buffer.data(), bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    // Fails on every call, so a capture on this disk yields its bytes only in order, through
    // read().
    platform::Expected<std::size_t> readAt(std::uint64_t, std::span<std::byte>) override {
        return platform::Failure::deviceError();
    }

  private:
    const std::string& bytes_;
    const Faults& faults_;
    std::size_t position_ = 0;
};

// What a sink saw of the console: how many dots it showed when a write began at an offset.
struct WriteSeen {
    std::uint64_t offset;
    std::size_t dots;
};

// Keeps its files in a map and gives out sinks that collect their bytes apart from it. Only a
// successful commit changes the map, so a test can look there for what a failed run left under the
// output's name. It also reads the test's console, to tell how many dots were visible at each
// write.
class FakeDisk final : public platform::Disk {
  public:
    FakeDisk(std::map<std::string, std::string> files, Faults faults,
             const std::ostringstream& console)
        : files(std::move(files)), faults_(faults), console_(console) {}

    platform::Opened openInput(const std::string& path) override {
        auto found = files.find(path);
        if (found == files.end()) {
            return {nullptr, {}};
        }
        return {std::make_unique<FakeSource>(found->second, faults_)};
    }

    platform::Created createOutput(const std::string& path, const platform::Source&) override {
        if (faults_.sameAsSource) {
            return {nullptr, platform::CreateError::sameAsSource};
        }
        // An output already under this name is reported by the identity that commit() will return
        // for the same name, which is how the driver recognises one it wrote earlier in the run.
        std::optional<platform::FileId> replacing;
        if (files.contains(path)) {
            replacing = idOf(path);
        }
        return {std::make_unique<Sink>(*this, path), platform::CreateError::none, replacing};
    }

    // The identity depends on the name alone, and its first figure, 2, keeps it apart from the {1,
    // 1} that every FakeSource reports.
    static platform::FileId idOf(const std::string& path) {
        return {2, std::hash<std::string>{}(path)};
    }

    std::map<std::string, std::string> files;  // what stands under each name
    std::vector<WriteSeen> writes;
    std::vector<std::uint64_t> writeBacks;  // how much of the output was written at each request
    std::uint64_t bytesWritten = 0;

  private:
    class Sink final : public platform::Sink {
      public:
        Sink(FakeDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
        platform::Status setModified(std::chrono::sys_time<std::chrono::milliseconds>) override {
            return {};  // a capture's output is never given a time
        }
        platform::Status reserve(std::uint64_t) override {
            if (disk_.faults_.reserveFails) {
                return platform::Failure::diskFull();
            }
            return {};
        }
        platform::Status write(std::span<const std::byte> bytes) override {
            // The dots so far: what follows the line that names the output.
            std::string console = disk_.console_.str();
            // Searches from the end for the latest announcement, which closes with ".wav" and a
            // line end. The 5 added below steps over those five characters, so the dots inside
            // file names are not counted.
            std::size_t line = console.rfind(".wav\n");
            std::size_t dots = line == std::string::npos
                                   ? 0
                                   : static_cast<std::size_t>(std::count(console.begin() + line + 5,
                                                                         console.end(), '.'));
            // Recorded before the fault is checked, so a write that fails is listed as well.
            disk_.writes.push_back({pending_.size(), dots});
            // The offset counts from the start of the output, header included. With the fault at
            // WAVE_HEADER_SIZE, a write of the header alone still fits, while one that takes in
            // the first payload byte fails and adds nothing.
            if (disk_.faults_.writeFailsAt &&
                pending_.size() + bytes.size() > *disk_.faults_.writeFailsAt) {
                return platform::Failure::diskFull();
            }
            pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            disk_.bytesWritten += bytes.size();
            return {};
        }
        void startWriteBack() override { disk_.writeBacks.push_back(pending_.size()); }
        platform::Expected<platform::FileId> commit() override {
            if (disk_.faults_.commitFails) {
                return platform::Failure::deviceError();
            }
            // The one place where an output gets its name; until here an earlier file of that name
            // is untouched.
            disk_.files[path_] = std::move(pending_);
            return idOf(path_);
        }

      private:
        FakeDisk& disk_;
        std::string path_;
        std::string pending_;
    };

    Faults faults_;
    const std::ostringstream& console_;
};

// The key of "cap-1.dat" is "cap", so this line supplies both figures. The tests that use it give
// an empty input stream, as no prompt is due.
const std::string SCHEDULE = "1 137.5 cap 2\n";
const std::string EARLIER = "an earlier output";
const std::string ECHO = "cap: 137.5 MHz @ 2 Msps\n\n";

// The text from the capture's name to the end of the settings line. It has no "(from ...)" part,
// because a .dat capture is 16-bit and is not converted.
std::string announced(std::uint64_t length) {
    return "cap-1.dat\n" + std::to_string(length) +
           " bytes (137.5 MHz @ 2 Msps) -> cap-1.dat.wav\n";
}

struct FaultCase {
    const char* what;
    std::uint64_t length;
    Faults faults;
    std::string afterAnnouncement;  // what the console shows once the settings are printed
};

// Each row starts with an earlier output in place and must end with it unchanged, with exit status
// 2 and the exact console text. The fault offsets decide the dots: a read failing at 20 MiB comes
// after the dot at 16 MiB, and a write failing at 33 MiB comes after those at 16 and 32 MiB.
TEST(ConvertCapture, EachFailureIsReportedAndTheEarlierOutputStays) {
    const FaultCase cases[] = {
        {"read fails after a dot", 40 * MIB, {.readFailsAt = 20 * MIB}, ".\nFailed to read\n"},
        {"read fails before any dot", 40 * MIB, {.readFailsAt = 100}, "Failed to read\n"},
        {"write fails after two dots",
         40 * MIB,
         {.writeFailsAt = 33 * MIB},
         "..\nFailed to write\n"},
        {"write fails in the header", 100, {.writeFailsAt = 10}, "Failed to write\n"},
        // Its one dot is due only once the byte is written.
        {"the write of a 1-byte capture fails",
         1,
         {.writeFailsAt = wav::WAVE_HEADER_SIZE},
         "Failed to write\n"},
        {"no room for the output", 40 * MIB, {.reserveFails = true}, "Failed to write\n"},
        {"the close or rename fails", 100, {.commitFails = true}, "Failed to write\n"},
        {"the flush before the rename fails after two dots",
         40 * MIB,
         {.commitFails = true},
         "..\nFailed to write\n"},
        {"the output is the capture",
         100,
         {.sameAsSource = true},
         "Failed to create: the name leads to the capture itself\n"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream console;
        std::istringstream answers;
        FakeDisk disk({{"schedule.txt", SCHEDULE},
                       {"cap-1.dat", pattern(c.length)},
                       {"cap-1.dat.wav", EARLIER}},
                      c.faults, console);
        EXPECT_EQ(runConversion({"cap-1.dat"}, answers, console, disk), EXIT_SOME_NOT_CONVERTED);
        EXPECT_EQ(console.str(), ECHO + announced(c.length) + c.afterAnnouncement);
        EXPECT_EQ(disk.files["cap-1.dat.wav"], EARLIER);
        // The room must be reserved before the first write, header included, so not a single byte
        // may have reached the sink.
        if (c.faults.reserveFails) {
            EXPECT_EQ(disk.bytesWritten, 0u) << "a full disk must show before the copy";
        }
    }
}

// Compares the final console and also what was visible at each write, so dots that were all
// printed at the end would fail. The write-back requests are expected at each full step and once
// more at the end of the output.
TEST(ConvertCapture, DotsShowAndWriteBackStartsAsTheCopyPassesEachStep) {
    const std::uint64_t header = wav::WAVE_HEADER_SIZE;
    struct Case {
        std::uint64_t length;
        std::string dots;
        std::vector<std::uint64_t> writeBacks;  // the output's length at each request
    } cases[] = {
        {40 * MIB, "..", {header + DOT, header + 2 * DOT, header + 40 * MIB}},
        // The final byte's dot, the second, shows only once that byte is written.
        {DOT + 1, "..", {header + DOT, header + DOT + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::ostringstream console;
        std::istringstream answers;
        FakeDisk disk({{"schedule.txt", SCHEDULE}, {"cap-1.dat", pattern(c.length)}}, {}, console);
        EXPECT_EQ(runConversion({"cap-1.dat"}, answers, console, disk), EXIT_ALL_CONVERTED);
        ASSERT_EQ(console.str(), ECHO + announced(c.length) + c.dots + "\n");
        EXPECT_EQ(disk.writeBacks, c.writeBacks);
        // A write at payload offset 20 MiB must have seen one dot, since 20 / 16 rounds down to 1.
        // Writes that begin inside the header count as offset 0 and must have seen none.
        for (const WriteSeen& write : disk.writes) {
            std::uint64_t payloadOffset = write.offset < header ? 0 : write.offset - header;
            EXPECT_EQ(write.dots, payloadOffset / DOT) << "at payload offset " << payloadOffset;
        }
    }
}

TEST(ConvertCapture, ACaptureThatGrowsCopiesOnlyItsAnnouncedLength) {
    std::ostringstream console;
    std::istringstream answers;
    std::string capture = pattern(100 + MIB);
    // The source holds 100 bytes and 1 MiB but reports a length of 100, so the bytes beyond that
    // are there to be read if the copy does not stop by itself.
    FakeDisk disk({{"schedule.txt", SCHEDULE}, {"cap-1.dat", capture}}, {.grownBy = MIB}, console);
    runConversion({"cap-1.dat"}, answers, console, disk);
    EXPECT_EQ(console.str(), ECHO + announced(100) + "\n");
    const std::string& written = disk.files["cap-1.dat.wav"];
    EXPECT_EQ(written.size(), wav::WAVE_HEADER_SIZE + 100);
    EXPECT_TRUE(
        testing_support::sameBytes(written.substr(wav::WAVE_HEADER_SIZE), capture.substr(0, 100)));
}

// Answers a prompt and, at that moment, changes the capture: it grows or shrinks while capwav
// waits.
class ChangingAnswer final : public std::streambuf {
  public:
    ChangingAnswer(std::function<void()> change, std::string answer)
        : change_(std::move(change)), answer_(std::move(answer)) {}

  protected:
    // The flag lets the change run once. The first call returns the first character directly, so
    // the answer must not be empty; once the text is used up, later calls report the end of input.
    int_type underflow() override {
        if (!changed_) {
            changed_ = true;
            change_();
            setg(answer_.data(), answer_.data(), answer_.data() + answer_.size());
            return traits_type::to_int_type(answer_[0]);
        }
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

  private:
    std::function<void()> change_;
    std::string answer_;
    bool changed_ = false;
};

// Whether someone else may change a capture that capwav holds open; where the platform lets
// nobody, it cannot grow or shrink under capwav.
bool changeableWhileOpen(const std::filesystem::path& capture) {
    std::unique_ptr<platform::Source> held =
        platform::systemDisk().openInput(capture.string()).source;
    // Opening for append leaves the contents as they are, so the probe itself does not alter the
    // capture. The source is still held while the second open is tried.
    return held && static_cast<bool>(std::ofstream(capture, std::ios::binary | std::ios::app));
}

// The real disk, but every capture read through the buffer: the kernel copy never runs.
class BufferedDisk final : public platform::Disk {
  public:
    platform::Opened openInput(const std::string& path) override {
        platform::Opened real = platform::systemDisk().openInput(path);
        if (real.source) {
            real.source = std::make_unique<Buffered>(std::move(real.source));
        }
        return real;
    }
    platform::Created createOutput(const std::string& path,
                                   const platform::Source& source) override {
        return platform::systemDisk().createOutput(path, source);
    }

  private:
    // Passes its calls on unchanged, so the driver sees the real file's length, times, identity
    // and bytes, through another type of source.
    class Buffered final : public platform::Source {
      public:
        explicit Buffered(std::unique_ptr<platform::Source> real) : real_(std::move(real)) {}
        std::optional<std::uint64_t> length() const override { return real_->length(); }
        platform::FileTimes times() const override { return real_->times(); }
        std::optional<platform::FileId> id() const override { return real_->id(); }
        platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
            return real_->read(buffer);
        }
        platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                               std::span<std::byte> buffer) override {
            return real_->readAt(offset, buffer);
        }

      private:
        std::unique_ptr<platform::Source> real_;
    };
};

// The run in a thread of its own, bounded: a copy that loops ends the test binary with a message
// instead of stalling the suite.
int boundedRun(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
               platform::Disk& disk) {
    std::future<int> status =
        std::async(std::launch::async, [&] { return runConversion(arguments, in, out, disk); });
    if (status.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "the run did not end within 60 s\n");
        // Returning or throwing would not help: the future's destructor waits for the thread that
        // std::async started. Ending the process at once is the way past a thread that is stuck.
        std::_Exit(1);
    }
    return status.get();
}

TEST(ConvertCapture, ACaptureThatGrowsOnTheRealDiskCopiesOnlyItsAnnouncedLength) {
    testing_support::ScratchDirectory scratch;
    std::filesystem::path capture = scratch.path() / "grow.dat";
    // Long enough to go through the kernel copy, not the one write of a short capture.
    const std::uint64_t length = 100 * 1024 + 3;
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // anything else opens it.
    std::ofstream(capture, std::ios::binary) << pattern(length);
    if (!changeableWhileOpen(capture)) {
        GTEST_SKIP() << "an open capture cannot be written to here";
    }
    // An empty schedule loads without entries, so both figures are prompted for, and the prompts
    // are what trigger the change.
    std::ofstream(scratch.path() / "schedule.txt") << "";
    // Outputs and schedule.txt are named relative to the working directory, so the run has to take
    // place inside the scratch directory.
    testing_support::InDirectory inside(scratch.path());
    // The answers follow the order of the prompts, rate first. At the first of them the file grows
    // by 2 MiB, while the driver goes on with the length of 102403 bytes it has already read.
    ChangingAnswer answers(
        [&] { std::ofstream(capture, std::ios::binary | std::ios::app) << pattern(2 * MIB); },
        "2 137.5\n");
    std::istream in(&answers);
    std::ostringstream console;
    EXPECT_EQ(boundedRun({"grow.dat"}, in, console, platform::systemDisk()), EXIT_ALL_CONVERTED);
    // The text starts with the blank line that follows an empty schedule. The prompts and the
    // settings share one line, because the line end the user would type is not part of the
    // program's output.
    EXPECT_EQ(
        console.str(),
        "\ngrow.dat\n" + std::to_string(length) +
            " bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2 Msps) -> grow.dat.wav\n\n");
    EXPECT_EQ(std::filesystem::file_size(scratch.path() / "grow.dat.wav"),
              wav::WAVE_HEADER_SIZE + length);
}

// Runs the same story on both disks, since each way of copying has to notice by itself that the
// bytes run out. A second, unchanged capture shows that the failure ends the work on the first one
// only.
TEST(ConvertCapture, ACaptureThatShrinksWhileCapwavWaitsIsAReadFailure) {
    BufferedDisk buffered;
    for (platform::Disk* disk :
         {&platform::systemDisk(), static_cast<platform::Disk*>(&buffered)}) {
        SCOPED_TRACE(disk == &buffered ? "through the buffer" : "in the kernel where it can");
        testing_support::ScratchDirectory scratch;
        std::filesystem::path capture = scratch.path() / "shrink.dat";
        const std::uint64_t length = 100 * 1024 + 3;
        std::ofstream(capture, std::ios::binary) << pattern(length);
        std::ofstream(scratch.path() / "next.dat", std::ios::binary) << pattern(100 * 1024);
        if (!changeableWhileOpen(capture)) {
            GTEST_SKIP() << "an open capture cannot be changed here";
        }
        std::ofstream(scratch.path() / "schedule.txt") << "";
        testing_support::InDirectory inside(scratch.path());
        // At the first prompt the file drops from 102403 to 10240 bytes. The four figures serve
        // two captures, so the second is prompted for as well and finds its answers in what is
        // left of the line.
        ChangingAnswer answers([&] { std::filesystem::resize_file(capture, 10 * 1024); },
                               "2 137.5 2 137.5\n");
        std::istream in(&answers);
        std::ostringstream console;
        // The status is that of a partly failed run, although the last capture was converted.
        EXPECT_EQ(boundedRun({"shrink.dat", "next.dat"}, in, console, *disk),
                  EXIT_SOME_NOT_CONVERTED);
        EXPECT_EQ(console.str(),
                  "\nshrink.dat\n" + std::to_string(length) +
                      " bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2 Msps) -> "
                      "shrink.dat.wav\nFailed to read\n"
                      "next.dat\n102400 bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2 "
                      "Msps) -> next.dat.wav\n\n");
        // The commit was not reached, so nothing may stand under the output's name, not even a
        // partial file.
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "shrink.dat.wav"));
        EXPECT_EQ(std::filesystem::file_size(scratch.path() / "next.dat.wav"),
                  wav::WAVE_HEADER_SIZE + 100 * 1024);
    }
}

}  // namespace
}  // namespace app
