#include "info/mend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "info/run_info.h"
#include "tests/support.h"
#include "wav/little_endian.h"

namespace info {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

wav::WaveReport outgrown(std::uint64_t declared, std::uint64_t beyond) {
    wav::WaveReport report;
    report.format = wav::FormatChunk{1, false, 2, 2'000'000, 4, 16};
    report.data = wav::DataChunk{44, declared, declared, beyond};
    return report;
}

TEST(PlanMend, TheSameChunksAroundTheDataInWholeFrames) {
    const std::vector<std::uint8_t> format = bytes("0123456789abcdef");
    const std::vector<std::uint8_t> xml = bytes("<SDR/>X");  // odd: padded in the copy
    struct Case {
        const char* what;
        wav::WaveReport report;
        bool withAuxi;
        std::uint64_t dataBytes;
        std::uint64_t cutBytes;
        bool rf64;
    } cases[] = {
        {"a size never written", outgrown(0, 102'403), true, 102'400, 3, false},
        {"truncated", [] {
             wav::WaveReport r = outgrown(200'000, 0);
             r.data->present = 1000;
             return r;
         }(), false, 1000, 0, false},
        {"wrapped past 4 GiB", outgrown(std::uint64_t{1} << 30, std::uint64_t{4} << 30), true,
         std::uint64_t{5} << 30, 0, true},
        // RIFF while the RIFF size (52 bytes of header after it, here, then the data) fits 32 bits.
        {"the largest RIFF", outgrown(0, 4'294'967'240), true, 4'294'967'240, 0, false},
        {"a frame more is RF64", outgrown(0, 4'294'967'245), true, 4'294'967'244, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MendPlan plan = planMend(c.report, format,
                                 c.withAuxi ? std::optional<std::span<const std::uint8_t>>(xml)
                                            : std::nullopt);
        EXPECT_EQ(plan.dataOffset, 44u);
        EXPECT_EQ(plan.dataBytes, c.dataBytes);
        EXPECT_EQ(plan.cutBytes, c.cutBytes);
        EXPECT_EQ(plan.rf64, c.rf64);
        std::string header(plan.header.begin(), plan.header.end());
        std::size_t fmt = c.rf64 ? 48 : 12;
        EXPECT_EQ(header.substr(0, 4), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(header.substr(fmt, 8), std::string("fmt \x10\0\0\0", 8));
        EXPECT_EQ(header.substr(fmt + 8, 16), "0123456789abcdef");
        std::size_t data = fmt + 24;
        if (c.withAuxi) {
            EXPECT_EQ(header.substr(fmt + 24, 16), std::string("auxi\x07\0\0\0<SDR/>X\0", 16));
            data += 16;
        }
        ASSERT_EQ(header.size(), data + 8);
        EXPECT_EQ(header.substr(data, 4), "data");
        std::uint64_t fileSize = header.size() + plan.dataBytes;
        if (c.rf64) {
            EXPECT_EQ(wav::u32At(header, 4), 0xFFFFFFFFu);
            EXPECT_EQ(wav::u64At(header, 20), fileSize - 8);
            EXPECT_EQ(wav::u64At(header, 28), plan.dataBytes);
            EXPECT_EQ(wav::u64At(header, 36), plan.dataBytes / 4);
            EXPECT_EQ(wav::u32At(header, data + 4), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(wav::u32At(header, 4), fileSize - 8);
            EXPECT_EQ(wav::u32At(header, data + 4), plan.dataBytes);
        }
    }
}

// The real disk for the original; every output it makes fails once `room` bytes are written, and
// its commit fails when `commitFails`.
class FaultyDisk final : public platform::Disk {
  public:
    FaultyDisk(std::uint64_t room, bool commitFails) : room_(room), commitFails_(commitFails) {}
    std::unique_ptr<platform::Source> openInput(const std::string& path) override {
        return platform::systemDisk().openInput(path);
    }
    platform::Created createOutput(const std::string& path, const platform::Source& source) override {
        platform::Created created = platform::systemDisk().createOutput(path, source);
        if (created.sink) {
            created.sink = std::make_unique<Filling>(std::move(created.sink), room_, commitFails_);
        }
        return created;
    }

  private:
    // No kernel copy: every byte goes through write(), where the room runs out.
    class Filling final : public platform::Sink {
      public:
        Filling(std::unique_ptr<platform::Sink> real, std::uint64_t room, bool commitFails)
            : real_(std::move(real)), room_(room), commitFails_(commitFails) {}
        bool reserve(std::uint64_t) override { return true; }
        bool write(std::span<const std::byte> bytes) override {
            if (bytes.size() > room_) {
                return false;
            }
            room_ -= bytes.size();
            return real_->write(bytes);
        }
        std::optional<platform::FileId> commit() override {
            return commitFails_ ? std::nullopt : real_->commit();
        }

      private:
        std::unique_ptr<platform::Sink> real_;
        std::uint64_t room_;
        bool commitFails_;
    };
    std::uint64_t room_;
    bool commitFails_;
};

// A recording of `length` bytes under a 44-byte header whose data size was never written.
std::string neverWritten(std::size_t length) {
    std::string file = testing_support::recorderHeader(0);
    for (std::size_t i = 0; i < length; ++i) {
        file += static_cast<char>(i * 7 + i / 4096);
    }
    return file;
}

std::string read(const std::filesystem::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

TEST(Mend, AFailedWriteOrCommitSaysSoLeavesNothingAndKeepsTheOriginal) {
    struct Case {
        const char* what;
        std::uint64_t room;
        bool commitFails;
    } cases[] = {
        {"the disk fills mid-mend", 20 * 1024 * 1024, false},
        {"the flush and rename at the end fail", std::numeric_limits<std::uint64_t>::max(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        const std::string original = neverWritten(40 * 1024 * 1024);
        std::ofstream("rec.wav", std::ios::binary) << original;
        FaultyDisk disk(c.room, c.commitFails);
        std::ostringstream out;
        EXPECT_EQ(runInfo({"--mend", "rec.wav"}, out, disk), 1);
        EXPECT_NE(out.str().find("  mend: rec.mended.wav could not be written (is the disk full?); "
                                 "nothing of it is left\n"),
                  std::string::npos)
            << out.str();
        EXPECT_FALSE(std::filesystem::exists("rec.mended.wav"));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"rec.wav"}) << "a temporary file was left";
        EXPECT_TRUE(testing_support::sameBytes(read("rec.wav"), original));
    }
}

TEST(Mend, ProgressShowsOnATerminalOnly) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    std::ofstream("rec.wav", std::ios::binary) << neverWritten(20 * 1024 * 1024);
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        std::ostringstream out;
        EXPECT_EQ(runInfo({"--mend", "rec.wav"}, out, platform::systemDisk(), terminal), 0);
        const std::string result = "  mend: rec.mended.wav, RIFF, 20971520 bytes of data\n";
        ASSERT_TRUE(out.str().ends_with(result)) << out.str();
        std::size_t progress = out.str().find("\r  mend: ");
        EXPECT_EQ(progress != std::string::npos, terminal) << out.str();
        if (terminal) {
            // The progress line is cleared before the result takes its place.
            std::string last = out.str().substr(out.str().rfind('\r') + 1);
            EXPECT_EQ(last, result);
        }
    }
}

}  // namespace
}  // namespace info
