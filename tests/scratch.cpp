/*
 * Gives an end-to-end test a working folder to run the programs in, and builds or takes apart the
 * WAV bytes it compares. A test can take files() before a run and hand that list to expectHolds()
 * afterwards, which then checks both the old files and the new ones. The byte builders all rest on
 * le16() and le32(), and expected headers are spelled out field by field, apart from the library's
 * own header code. Reading turns SYSTEMTIME fields and 16-bit samples back into instants and
 * numbers.
 */
#include "tests/scratch.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include <sstream>
#include "wav/little_endian.h"

#if !defined(CAPWAV_PROGRAM) || !defined(CAPWAV_INFO_PROGRAM) || !defined(CAPWAV_EDIT_PROGRAM)
#error "CAPWAV_PROGRAM, CAPWAV_INFO_PROGRAM and CAPWAV_EDIT_PROGRAM name the programs under test"
#endif

namespace testing_support {

// Only the low 16 bits are kept, low byte first: 0x12345 gives the bytes 45 23.
std::string le16(std::uint64_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string le32(std::uint64_t value) {
    return le16(value & 0xFFFF) + le16((value >> 16) & 0xFFFF);
}

// The day of the week stands between month and day, with Sunday as 0. floor() takes the day at or
// before the instant, so the time of day is not negative even before 1970. 2026-12-22
// 08:30:00.048, a Tuesday, becomes 2026, 12, 2, 22, 8, 30, 0, 48.
std::string systemTimeBytes(TimePoint instant) {
    using namespace std::chrono;
    sys_days day = floor<days>(instant);
    year_month_day date{day};
    hh_mm_ss<milliseconds> time{instant - day};
    return le16(static_cast<unsigned>(static_cast<int>(date.year()))) +
           le16(static_cast<unsigned>(date.month())) + le16(weekday{day}.c_encoding()) +
           le16(static_cast<unsigned>(date.day())) +
           le16(static_cast<unsigned>(time.hours().count())) +
           le16(static_cast<unsigned>(time.minutes().count())) +
           le16(static_cast<unsigned>(time.seconds().count())) +
           le16(static_cast<unsigned>(time.subseconds().count()));
}

std::string capwavWave(std::string_view data, std::uint32_t rate, std::uint32_t frequency,
                       TimePoint start, TimePoint stop) {
    // The RIFF size leaves out its own first 8 bytes: the header is 12 + 26 + 172 + 8 = 218 bytes,
    // so 210 is added to the data's length.
    std::string file = "RIFF" + le32(data.size() + 210) + "WAVE";
    file += "fmt " + le32(18) + le16(1) + le16(2) + le32(rate) + le32(rate * 4) + le16(4) +
            le16(16) + le16(0);
    // The body must add up to the declared 164: 32 bytes of times, the frequency, 24 zeros, the
    // frequency again at 60, then 100 zeros.
    file += "auxi" + le32(164) + systemTimeBytes(start) + systemTimeBytes(stop) + le32(frequency) +
            std::string(24, '\0') + le32(frequency) + std::string(100, '\0');
    file += "data" + le32(data.size());
    return file + std::string(data);
}

namespace {

// The flag can only be turned off here, so one flag passed through several calls tells whether all
// of them agreed. The stored day of the week does not affect the instant.
TimePoint instantAt(std::string_view bytes, std::size_t at, bool& weekdayMatches) {
    using namespace std::chrono;
    auto field = [&](int index) {
        return wav::u16At(bytes, at + 2 * static_cast<std::size_t>(index));
    };
    sys_days day{year{field(0)} / month{field(1)} / std::chrono::day{field(3)}};
    weekdayMatches = weekdayMatches && weekday{day}.c_encoding() == field(2);
    return TimePoint{day} + hours{field(4)} + minutes{field(5)} + seconds{field(6)} +
           milliseconds{field(7)};
}

}  // namespace

Scratch::Scratch() : work_(base_.path() / "work") {
    std::filesystem::create_directories(work_);
}

Scratch::~Scratch() = default;

void Scratch::write(std::string_view name, std::string_view bytes) const {
    std::ofstream file(path(name), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, just as an empty file does; exists()
// tells the two apart.
std::string Scratch::read(std::string_view name) const {
    std::ostringstream bytes;
    bytes << std::ifstream(path(name), std::ios::binary).rdbuf();
    return bytes.str();
}

// The link itself is looked at, not its target, so a dangling symbolic link counts as present. A
// status that cannot be determined counts as absent.
bool Scratch::exists(std::string_view name) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path(name), ignored));
}

std::vector<std::string> Scratch::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Scratch::Files Scratch::files() const {
    Files files;
    for (const std::string& name : names()) {
        files.emplace_back(name, read(name));
    }
    return files;
}

void Scratch::expectHolds(const Files& kept, const Files& made) const {
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : made) {
        SCOPED_TRACE(name);
        expectedNames.push_back(name);
        // A missing output ends the whole check here, before the folder's names are compared.
        ASSERT_TRUE(exists(name));
        EXPECT_TRUE(sameBytes(read(name), bytes));
    }
    for (const auto& [name, bytes] : kept) {
        expectedNames.push_back(name);
    }
    // Comparing the full sorted lists catches missing and extra files alike. A name in both `kept`
    // and `made` is expected twice, and so fails.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(names(), expectedNames);
    for (const auto& [name, bytes] : kept) {
        EXPECT_TRUE(sameBytes(read(name), bytes)) << name << " changed";
    }
}

// The programs under test: the ones built beside the tests, unless the environment names copies.
std::filesystem::path chosenProgram(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    // A variable set to an empty value counts as not set.
    return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path(built);
}

std::vector<std::complex<double>> samplesOf(const std::string& file) {
    std::vector<std::complex<double>> out;
    for (std::size_t at = 218; at + 4 <= file.size(); at += 4) {
        auto value = [&](std::size_t k) {
            // The bytes are joined as unsigned values, or a low byte of 0x80 and above would
            // spread its sign over the high one. The 16-bit cast then restores the sample's sign:
            // FF FF is 65535, then -1.
            return static_cast<double>(static_cast<std::int16_t>(
                static_cast<std::uint8_t>(file[k]) | static_cast<std::uint8_t>(file[k + 1]) << 8));
        };
        out.emplace_back(value(at), value(at + 2));
    }
    return out;
}

std::filesystem::path editProgramUnderTest() {
    return chosenProgram("CAPWAV_EDIT_PROGRAM", CAPWAV_EDIT_PROGRAM);
}

std::filesystem::path programUnderTest() {
    return chosenProgram("CAPWAV_PROGRAM", CAPWAV_PROGRAM);
}

RunOptions Scratch::options(const std::string& input) const {
    return {work_, input, std::nullopt};
}

RunResult Scratch::run(const std::vector<std::string>& arguments, const std::string& input,
                       std::optional<std::uint64_t> fileSizeLimit) const {
    RunOptions options = this->options(input);
    options.fileSizeLimit = fileSizeLimit;
    return runProgram(programUnderTest(), arguments, options);
}

RunResult Scratch::runInfo(const std::vector<std::string>& arguments) const {
    return runProgram(chosenProgram("CAPWAV_INFO_PROGRAM", CAPWAV_INFO_PROGRAM), arguments,
                      options());
}

RunResult Scratch::runEdit(const std::vector<std::string>& arguments) const {
    return runProgram(chosenProgram("CAPWAV_EDIT_PROGRAM", CAPWAV_EDIT_PROGRAM), arguments,
                      options());
}

std::unique_ptr<RunningProgram> Scratch::startEdit(
    const std::vector<std::string>& arguments) const {
    return std::make_unique<RunningProgram>(
        chosenProgram("CAPWAV_EDIT_PROGRAM", CAPWAV_EDIT_PROGRAM), arguments, options());
}

std::unique_ptr<RunningProgram> Scratch::start(const std::vector<std::string>& arguments,
                                               const RunOptions& options) const {
    return std::make_unique<RunningProgram>(programUnderTest(), arguments, options);
}

std::string capturePattern(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    // The standard fixes this generator's sequence, so the same length and seed give the same
    // bytes on every platform. Seeds 0 and 1 give the same sequence.
    std::minstd_rand generator(seed);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() >> 7);
    }
    return bytes;
}

WaveTimes readWaveTimes(std::string_view file, std::size_t auxiBodyOffset) {
    WaveTimes times;
    times.start = instantAt(file, auxiBodyOffset, times.weekdaysMatch);
    times.stop = instantAt(file, auxiBodyOffset + 16, times.weekdaysMatch);
    return times;
}

std::string expectedWave(std::string_view written, std::string_view payload,
                         std::uint32_t sampleRateHz, std::uint32_t frequencyHz) {
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    std::string file = "RIFF" + le32(length + 210) + "WAVE";
    file += "fmt " + le32(18) + le16(1) + le16(2) + le32(sampleRateHz) + le32(sampleRateHz * 4) +
            le16(4) + le16(16) + le16(0);
    file += "auxi" + le32(164);
    // Bytes 46 to 77 hold the two times. A file too short for them gets zeros, so the comparison
    // fails normally instead of substr() throwing.
    file += written.size() >= 78 ? std::string(written.substr(46, 32)) : std::string(32, '\0');
    file += le32(frequencyHz) + std::string(24, '\0') + le32(frequencyHz) + std::string(100, '\0');
    file += "data" + le32(length);
    file += payload;
    return file;
}

}  // namespace testing_support
