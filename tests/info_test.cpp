// capwav-info, built and run in scratch folders, on what capwav writes and on what it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/file.h"
#include "tests/scratch.h"
#include "wav/wave_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::consoleText;
using testing_support::RunResult;
using testing_support::Scratch;

// ISO 8601 in UTC with milliseconds, written here from the calendar on its own.
std::string iso(testing_support::TimePoint instant) {
    using namespace std::chrono;
    // Flooring to whole days gives midnight UTC of the instant's date, and what is left over is
    // the time of day. Unlike a plain cast, floor also rounds down for instants before 1970, so
    // the remainder is never negative.
    sys_days day = floor<days>(instant);
    year_month_day date{day};
    // This compiles only while TimePoint counts in milliseconds or coarser, since a finer duration
    // does not convert to milliseconds by itself.
    hh_mm_ss<milliseconds> time{instant - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int{date.year()},
                  unsigned{date.month()}, unsigned{date.day()},
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

// Converts a capture of `length` bytes at 2 Msps and 137.5 MHz; the output's recorded times.
testing_support::WaveTimes convert(const Scratch& scratch, std::size_t length) {
    // The schedule goes in before the run because only the capture is named on the command line;
    // the frequency and the rate have to come from this line.
    scratch.write("schedule.txt", "1 137.5 pass-a 2\n");
    scratch.write("pass-a-0830.dat", testing_support::capturePattern(length));
    // This is EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
    // returning void. After a failed run the function goes on to the read below.
    EXPECT_EQ(scratch.run({"pass-a-0830.dat"}).exitStatus, 0);
    // The times are read back from the finished WAV, so the tests compare capwav-info with what
    // the file holds and not with a clock of their own.
    return testing_support::readWaveTimes(scratch.read("pass-a-0830.dat.wav"));
}

// Five files go through one run: complete, cut short, not a WAV, a folder and a missing one. Each
// gets its block in the order given, so one bad file must not stop those after it. The numbers
// follow from 16384 bytes: at 4 bytes a frame that is 4096 frames, and at 2000000 Hz 0.002048 s,
// shown as 0.002.
TEST(Info, DescribesCapwavsOutputAndNamesProblems) {
    Scratch scratch;
    testing_support::WaveTimes times = convert(scratch, 16384);
    std::string wave = scratch.read("pass-a-0830.dat.wav");
    // The header takes 218 bytes, so a cut at 1000 leaves 1000 - 218 = 782 bytes of data, the
    // figure expected below.
    scratch.write("truncated.wav", wave.substr(0, 1000));
    scratch.write("notes.txt", "not a recording");

    // The two files differ only in how much of the data is there.
    auto block = [&](const std::string& name, const std::string& data) {
        return name +
               "\n"
               "  container: RIFF/WAVE\n"
               "  format: PCM, 2 channels, 16 bits, 2000000 Hz\n"
               "  centre frequency: 137500000 Hz (137.5 MHz)\n"
               "  start: " +
               iso(times.start) +
               "\n"
               "  stop: " +
               iso(times.stop) +
               "\n"
               "  duration: 0.002 s, 4096 frames\n"
               "  data: 16384 bytes at offset 218, " +
               data + "\n";
    };
    // A folder whose name ends in .wav shows that the kind of file is looked at, and not only its
    // name.
    fs::create_directory(scratch.path("folder.wav"));
    RunResult result = scratch.runInfo(
        {"pass-a-0830.dat.wav", "truncated.wav", "notes.txt", "folder.wav", "missing.wav"});
    EXPECT_EQ(result.exitStatus, 1);
    // The text known to the byte ends before missing.wav, whose reason is the system's own
    // wording. That last block is checked apart, by saysReason.
    const std::string known =
        consoleText(block("pass-a-0830.dat.wav", "complete") +
                    block("truncated.wav", "truncated, 782 of 16384 bytes present") +
                    "  mend: give --mend for a whole copy, truncated.mended.wav\n"
                    "notes.txt\n  not a RIFF/RF64 WAVE file\n"
                    "folder.wav\n  cannot be read: not a regular file\n");
    // Only as much of the output as the known text is long is compared. Where the output is
    // shorter, substr gives what there is and the comparison fails without throwing.
    EXPECT_TRUE(testing_support::sameBytes(result.output.substr(0, known.size()), known));
    EXPECT_TRUE(testing_support::saysReason(result.output,
                                            consoleText("missing.wav\n  cannot be read: "),
                                            "No such file or directory", consoleText("\n")));
    EXPECT_EQ(scratch.runInfo({"pass-a-0830.dat.wav"}).exitStatus, 0)
        << "a complete file alone is no problem";
    // The truncated file comes first here, so a complete file after it must not set the exit
    // status back to 0.
    RunResult pair = scratch.runInfo({"truncated.wav", "pass-a-0830.dat.wav"});
    EXPECT_EQ(pair.exitStatus, 1) << "one truncated file among complete ones";
    EXPECT_EQ(pair.output,
              consoleText(block("truncated.wav", "truncated, 782 of 16384 bytes present") +
                          "  mend: give --mend for a whole copy, truncated.mended.wav\n" +
                          block("pass-a-0830.dat.wav", "complete")));
}

// 5 GiB is 5368709120 bytes, more than the 32-bit sizes of plain RIFF can hold, so the header has
// to be RF64. The frames are 5368709120 / 4 = 1342177280, which last 671.08864 s. The expected
// 671.088 shows that the duration is cut to milliseconds and not rounded, and that it comes from
// the data's size: the start and stop times lie 685.824 s apart.
TEST(Info, AnswersAtOnceForASparseRf64FileOfFiveGibibytes) {
    Scratch scratch;
    const std::uint64_t length = std::uint64_t{5} << 30;
    // The times are given as year, month, day of the week, day, hour, minute, second and
    // millisecond, so the 2 after the month is Tuesday and 22 is the day. The data offset of 254
    // expected below is the 218 bytes of the plain header and 36 more for the ds64 chunk, 8 of
    // chunk header and 28 of sizes.
    std::vector<std::uint8_t> header =
        wav::buildWaveHeader(length, {137'500'000, 2'000'000},
                             {{2026, 12, 2, 22, 8, 30, 0, 0}, {2026, 12, 2, 22, 8, 41, 25, 824}});
    scratch.write("long.wav", std::string(header.begin(), header.end()));
    std::error_code error;
    // Growing the file sets its length without writing 5 GiB, and the new part reads as zeros. The
    // overload with an error code does not throw, so a file system that refuses leads to a skipped
    // test and not to a failed one.
    fs::resize_file(scratch.path("long.wav"), header.size() + length, error);
    if (error) {
        GTEST_SKIP() << "this file system makes no sparse files: " << error.message();
    }
    RunResult result = scratch.runInfo({"long.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, consoleText("long.wav\n"
                                         "  container: RF64/WAVE\n"
                                         "  format: PCM, 2 channels, 16 bits, 2000000 Hz\n"
                                         "  centre frequency: 137500000 Hz (137.5 MHz)\n"
                                         "  start: 2026-12-22T08:30:00.000Z\n"
                                         "  stop: 2026-12-22T08:41:25.824Z\n"
                                         "  duration: 671.088 s, 1342177280 frames\n"
                                         "  data: 5368709120 bytes at offset 254, complete\n"));
}

TEST(Info, WritesSigmfBesideTheFile) {
    Scratch scratch;
    testing_support::WaveTimes times = convert(scratch, 4096);
    RunResult result = scratch.runInfo({"--sigmf", "pass-a-0830.dat.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    // Only the last extension is exchanged: pass-a-0830.dat.wav becomes
    // pass-a-0830.dat.sigmf-meta, and .dat stays in the name.
    EXPECT_NE(result.output.find(consoleText("  sigmf: pass-a-0830.dat.sigmf-meta\n")),
              std::string::npos)
        << result.output;
    // The whole listing is compared, so a temporary file left behind would fail the test as surely
    // as a missing .sigmf-meta.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"pass-a-0830.dat", "pass-a-0830.dat.sigmf-meta",
                                        "pass-a-0830.dat.wav", "schedule.txt"}));
    // The parsed value is not const, so a key missing from an object is added as null by the
    // brackets. The comparison then fails with a readable message.
    nlohmann::json meta = nlohmann::json::parse(scratch.read("pass-a-0830.dat.sigmf-meta"));
    EXPECT_EQ(meta["global"]["core:datatype"], "ci16_le");
    EXPECT_EQ(meta["global"]["core:sample_rate"], 2'000'000);
    EXPECT_EQ(meta["global"]["core:version"], "1.2.0");
    EXPECT_EQ(meta["global"]["core:dataset"], "pass-a-0830.dat.wav");
    // This must be fatal, because the lines below index the first capture; on an empty array the
    // brackets would add a null element and hide the real fault.
    ASSERT_EQ(meta["captures"].size(), 1u);
    EXPECT_EQ(meta["captures"][0]["core:sample_start"], 0);
    // The metadata describes the WAV itself as the dataset, so a SigMF reader has to be told to
    // skip the 218 bytes before the first sample.
    EXPECT_EQ(meta["captures"][0]["core:header_bytes"], 218);
    EXPECT_EQ(meta["captures"][0]["core:frequency"], 137'500'000);
    EXPECT_EQ(meta["captures"][0]["core:datetime"], iso(times.start));
}

TEST(Info, SigmfNamesTheDatasetByItsBareNameAndRefusesOtherFormats) {
    Scratch scratch;
    convert(scratch, 4096);
    std::string wave = scratch.read("pass-a-0830.dat.wav");
    fs::create_directories(scratch.path("a/b"));
    scratch.write("a/b/x.wav", wave);
    std::string mono = wave;
    // Byte 22 is the low byte of the little-endian channel count: 12 bytes of RIFF header, 8 of
    // chunk header and 2 of format tag come before it. The rest of the header still speaks of two
    // channels, so the channel count alone has to bring the refusal.
    mono[22] = 1;  // nChannels
    scratch.write("mono.wav", mono);
    // The path is built with the platform's own first separator because the output repeats it as
    // it was given, and the expected line is made from the same string.
    std::string separator(1, platform::directorySeparators().front());
    std::string nested = "a" + separator + "b" + separator + "x.wav";

    RunResult result = scratch.runInfo({"--sigmf", nested, "mono.wav"});
    EXPECT_EQ(result.exitStatus, 1) << "a file SigMF cannot describe is a problem";
    // Taking 4 characters off removes \".wav\", so the metadata is expected in the folder of the
    // WAV and not in the working folder.
    EXPECT_NE(result.output.find(
                  consoleText("  sigmf: " + nested.substr(0, nested.size() - 4) + ".sigmf-meta\n")),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(consoleText(
                  "  sigmf: not written, only 16-bit 2-channel PCM (ci16_le) is described\n")),
              std::string::npos)
        << result.output;
    nlohmann::json meta = nlohmann::json::parse(scratch.read("a/b/x.sigmf-meta"));
    // The dataset name carries no folders, since the metadata lies beside the file it names and
    // the pair can then be moved together.
    EXPECT_EQ(meta["global"]["core:dataset"], "x.wav");
    EXPECT_FALSE(scratch.exists("mono.sigmf-meta"));
}

// A .sigmf-meta already beside the WAV is replaced only where it describes this WAV, as the one
// written before does; a recording's own metadata, of its .sigmf-data, stays as it is.
TEST(Info, SigmfReplacesOnlyItsOwnMetadata) {
    Scratch scratch;
    convert(scratch, 4096);
    // This metadata has no core:dataset, so nothing in it ties it to the WAV, although its file
    // name is just the one that would be written.
    const std::string theirs =
        R"({"global": {"core:datatype": "cf32_le", "core:author": "a station"}, "captures": []})";
    scratch.write("pass-a-0830.dat.sigmf-meta", theirs);
    RunResult refused = scratch.runInfo({"--sigmf", "pass-a-0830.dat.wav"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.output.find(consoleText("  sigmf: pass-a-0830.dat.sigmf-meta exists and "
                                              "describes other data; not replaced\n")),
              std::string::npos)
        << refused.output;
    // The text is compared and not its parsed form, so even writing the same JSON in another
    // layout would count as touching it.
    EXPECT_EQ(scratch.read("pass-a-0830.dat.sigmf-meta"), theirs);

    // This one names the WAV as its dataset but has no datatype. Finding ci16_le afterwards
    // therefore proves that the file was written anew and not merely accepted.
    scratch.write("pass-a-0830.dat.sigmf-meta",
                  R"({"global": {"core:dataset": "pass-a-0830.dat.wav"}, "captures": []})");
    RunResult replaced = scratch.runInfo({"--sigmf", "pass-a-0830.dat.wav"});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.output;
    nlohmann::json meta = nlohmann::json::parse(scratch.read("pass-a-0830.dat.sigmf-meta"));
    EXPECT_EQ(meta["global"]["core:datatype"], "ci16_le");
}

// A WAV written to a pipe, whose writer could not come back for its sizes: named as such, and
// mended as one that outgrew its header.
TEST(Info, AWaveWrittenAsAStreamIsNamedAndMended) {
    Scratch scratch;
    const std::string data = testing_support::capturePattern(8000, 6);
    // Both size fields hold 0xFFFFFFFF, the largest 32-bit value: the data size through the
    // argument, the RIFF size at bytes 4 to 7 through the replacement below. With no real size
    // declared, the 2000 frames can only come from the 8000 bytes present, at 4 bytes each.
    std::string streamed = testing_support::recorderHeader(0xFFFFFFFF) + data;
    streamed.replace(4, 4, testing_support::le32(0xFFFFFFFF));
    scratch.write("pipe.wav", streamed);
    RunResult shown = scratch.runInfo({"pipe.wav"});
    // A file without its sizes counts as a problem as long as it is only looked at; the same file
    // with --mend gives 0 further down.
    EXPECT_EQ(shown.exitStatus, 1);
    EXPECT_TRUE(shown.output.ends_with(
        consoleText("  duration: 0.001 s, 2000 frames\n"
                    "  data: size unknown (written as a stream), 8000 bytes at offset 44\n"
                    "  mend: give --mend for a whole copy, pipe.mended.wav\n")))
        << shown.output;
    RunResult mended = scratch.runInfo({"--mend", "pipe.wav"});
    EXPECT_EQ(mended.exitStatus, 0) << mended.output;
    // The whole mended file is compared, so the header must be the one a recorder that knew its
    // 8000 bytes would have written, and every sample must have been carried over.
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("pipe.mended.wav"),
                                           testing_support::recorderHeader(8000) + data));
}

TEST(Info, WaterfallAndSigmfTogetherForCompleteTruncatedAndOtherFiles) {
    Scratch scratch;
    convert(scratch, 64 * 1024);
    std::string wave = scratch.read("pass-a-0830.dat.wav");
    // 20000 bytes after the 218 of header are 5000 whole frames, so the cut does not fall within a
    // frame.
    scratch.write("truncated.wav", wave.substr(0, 218 + 20000));
    std::string mono = wave;
    mono[22] = 1;  // nChannels
    scratch.write("mono.wav", mono);

    RunResult result = scratch.runInfo(
        {"--waterfall", "--sigmf", "pass-a-0830.dat.wav", "truncated.wav", "mono.wav"});
    EXPECT_EQ(result.exitStatus, 1);
    // The first text holds two lines in one string, which also fixes their order: the sigmf line
    // directly before the waterfall line of the same file.
    for (const char* line :
         {"  sigmf: pass-a-0830.dat.sigmf-meta\n  waterfall: pass-a-0830.dat.png\n",
          "  waterfall: truncated.png, drawn from the 20000 bytes present\n",
          "  waterfall: not drawn, only 16-bit 2-channel PCM is drawn\n"}) {
        EXPECT_NE(result.output.find(consoleText(line)), std::string::npos)
            << line << result.output;
    }
    for (const char* picture : {"pass-a-0830.dat.png", "truncated.png"}) {
        // A PNG file starts with these 8 bytes. They show that a picture was written under that
        // name, and say nothing of what it shows.
        EXPECT_EQ(scratch.read(picture).substr(0, 8), "\x89PNG\r\n\x1A\n") << picture;
    }
    EXPECT_FALSE(scratch.exists("mono.png"));
    // The picture is already there from the first run, so this also shows that drawing over an
    // earlier one is not refused, unlike metadata that describes other data.
    EXPECT_EQ(scratch.runInfo({"--waterfall", "pass-a-0830.dat.wav"}).exitStatus, 0)
        << "drawing a complete file is no problem";
}

TEST(Info, HelpAndVersionGoToStandardOutput) {
    Scratch scratch;
    RunResult help = scratch.runInfo({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // Only the start is fixed, so the text after the usage lines can change without touching this
    // test.
    EXPECT_TRUE(help.output.starts_with(
        consoleText("Usage: capwav-info [--sigmf] [--waterfall] [--levels [--every S]] [--signals "
                    "[--min-snr DB]]\n                   [--mend [--replace]] FILE...")))
        << help.output;
    EXPECT_NE(help.output.find("--waterfall"), std::string::npos);
    RunResult version = scratch.runInfo({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // CAPWAV_VERSION has to be a string literal macro, as it is joined to its neighbours when
    // compiled. The comparison is of the whole output, so nothing else may be printed.
    EXPECT_EQ(version.output, consoleText("capwav-info " CAPWAV_VERSION "\n"));
}

TEST(Info, AWrongCommandLineShowsHowToUseIt) {
    Scratch scratch;
    // The first element is spelled out as a vector because the type of the list is deduced from
    // it; a bare pair of braces there would give nothing to deduce from.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--bogus", "x.wav"}}) {
        RunResult result = scratch.runInfo(arguments);
        // Status 2 is for a command line that cannot be used, and 1 for a problem with a file. The
        // file x.wav is never written, but the unknown option has to decide the status.
        EXPECT_EQ(result.exitStatus, 2);
        // The usage is searched for anywhere in the output, which leaves room for a reason printed
        // before it.
        EXPECT_NE(
            result.output.find(consoleText(
                "Usage: capwav-info [--sigmf] [--waterfall] [--levels [--every S]] "
                "[--signals [--min-snr DB]]\n                   [--mend [--replace]] FILE...")),
            std::string::npos)
            << result.output;
    }
}

}  // namespace

namespace {

// An ordinary audio file, as demod writes one: described as audio with its LIST texts, and no
// problem for lacking what only an I/Q recording has.
TEST(Info, AnAudioFileIsDescribedAsAudio) {
    Scratch scratch;
    using namespace std::chrono;
    const testing_support::TimePoint start{sys_days{2026y / 12 / 22} + 8h};
    // 9600 frames of 4 bytes at 96000 Hz last 0.1 s, in step with the stop time of start + 100ms.
    // After demod the same 0.1 s is 4800 frames of one 16-bit channel at 48000 Hz, which makes the
    // 9600 bytes expected below.
    scratch.write("pass.wav",
                  testing_support::capwavWave(testing_support::capturePattern(9600 * 4, 3), 96'000,
                                              137'500'000, start, start + 100ms));
    // Without am.wav there is nothing to describe, so a failed demod ends the test here.
    ASSERT_EQ(
        scratch.runEdit({"demod", "pass.wav", "--offset", "0", "--mode", "am", "-o", "am.wav"})
            .exitStatus,
        0);
    RunResult result = scratch.runInfo({"am.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    // The created time is the start of the recording, and the frequency in the comment is its
    // centre plus the offset of 0. Data at offset 44 leaves room only for the RIFF header, a
    // 24-byte fmt chunk and the data's own 8 bytes, so the LIST texts stand after the samples.
    EXPECT_EQ(result.output, consoleText("am.wav\n"
                                         "  container: RIFF/WAVE\n"
                                         "  format: PCM, 1 channel, 16 bits, 48000 Hz\n"
                                         "  audio: not an I/Q recording, so no centre frequency\n"
                                         "  created: 2026-12-22T08:00:00.000Z\n"
                                         "  comment: 137500000 Hz am from pass.wav\n"
                                         "  duration: 0.100 s, 4800 frames\n"
                                         "  data: 9600 bytes at offset 44, complete\n"));
}

}  // namespace

namespace {

// --levels read from every sample of a file: the whole and each second that differs from the one
// before, exactly; an audio file is not measured, and --every needs --levels and seconds.
TEST(Info, LevelsOfEverySampleAndOfEachSecondThatDiffers) {
    using namespace std::chrono;
    const testing_support::TimePoint start{sys_days{2026y / 12 / 22} + 8h};
    // 3 s at 1000 Hz: a constant I of 16384, and 10 frames clipped at 2.5 s. The figures worked
    // by hand: RMS sqrt((2990 × 16384² + 10 × (32767² + 32768²)) ÷ 3000) is -5.92 dBFS.
    std::string data;
    for (int n = 0; n < 3000; ++n) {
        const bool clip = n >= 2500 && n < 2510;
        data += testing_support::sample16(clip ? 32767 : 16384);
        data += testing_support::sample16(clip ? -32768 : 0);
    }
    Scratch scratch;
    scratch.write("rec.wav",
                  testing_support::capwavWave(data, 1000, 137'500'000, start, start + 3s));
    RunResult result = scratch.runInfo({"--levels", "rec.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    // Full scale is 32768, so the constant 16384 is 0.5 of it, or -6.02 dBFS. With Q at zero the
    // peak and the RMS are the same.
    const std::string quiet =
        "peak -6.02 dBFS, RMS -6.02 dBFS, DC I +0.50000 Q +0.00000, 0 clipped";
    const std::string ends = consoleText(
        "  levels: peak 0.00 dBFS, RMS -5.92 dBFS, DC I +0.50167 Q -0.00333, 20 "
        "clipped, the first at 2026-12-22T08:00:02.500Z\n"
        "  levels by 1 s:\n"
        "    2026-12-22T08:00:00.000Z: " +
        quiet +
        "\n"
        "    2026-12-22T08:00:02.000Z: peak 0.00 dBFS, RMS -5.73 dBFS, DC I "
        "+0.50500 Q -0.01000, 20 clipped\n");
    EXPECT_TRUE(result.output.ends_with(ends)) << result.output;
    // In steps of half a second, the windows from 0 to 2.5 s are all alike, so after the first row
    // only the one at 2.5 s, with the clipped frames, is shown.
    RunResult halves = scratch.runInfo({"--levels", "--every", "0.5", "rec.wav"});
    EXPECT_NE(halves.output.find("    2026-12-22T08:00:02.500Z: "), std::string::npos)
        << halves.output;
    EXPECT_EQ(halves.output.find("    2026-12-22T08:00:00.500Z: "), std::string::npos)
        << "a half second like the one before is not shown again";

    scratch.write("mono.wav", testing_support::recorderHeader(400) + std::string(400, '\0'));
    std::string mono = scratch.read("mono.wav");
    mono[22] = 1;
    // Byte 32 is the block align, here 1 channel of 2 bytes. It is set along with the channel
    // count so that the header agrees with itself and the refusal is for being mono.
    mono[32] = 2;
    scratch.write("mono.wav", mono);
    RunResult audio = scratch.runInfo({"--levels", "mono.wav"});
    EXPECT_EQ(audio.exitStatus, 1);
    EXPECT_TRUE(audio.output.ends_with(
        consoleText("  levels: not measured, only 16-bit 2-channel PCM (I/Q) is\n")))
        << audio.output;
    // Without --levels there is nothing to divide into steps, and a step of 0 s would never get
    // through the file; both are errors of the command line, hence 2 and not 1.
    EXPECT_EQ(scratch.runInfo({"--every", "1", "rec.wav"}).exitStatus, 2);
    EXPECT_EQ(scratch.runInfo({"--levels", "--every", "0", "rec.wav"}).exitStatus, 2);

    // The same figures as JSON, to the text's digits; the audio file's levels null, its reason a
    // problem, and the exit status the text's.
    RunResult json = scratch.runInfo({"--json", "--levels", "rec.wav", "mono.wav"});
    EXPECT_EQ(json.exitStatus, 1);
    nlohmann::json all = nlohmann::json::parse(json.output);
    ASSERT_EQ(all.size(), 2u);
    // The objects are compared whole, so a key too many fails as well as a wrong one. Exact
    // equality of the decimals works only because the JSON carries numbers rounded to the text's
    // digits. The \"at\" values count seconds from the start of the recording.
    EXPECT_EQ(all[0]["levels"],
              nlohmann::json::parse(R"({"peak_dbfs": 0.0, "rms_dbfs": -5.92, "dc_i": 0.50167,
        "dc_q": -0.00333, "clipped": 20, "first_clipped": 2.5,
        "first_clipped_time": "2026-12-22T08:00:02.500Z", "every": 1.0, "rows": [
        {"at": 0.0, "time": "2026-12-22T08:00:00.000Z", "peak_dbfs": -6.02, "rms_dbfs": -6.02,
         "dc_i": 0.5, "dc_q": 0.0, "clipped": 0},
        {"at": 2.0, "time": "2026-12-22T08:00:02.000Z", "peak_dbfs": 0.0, "rms_dbfs": -5.73,
         "dc_i": 0.505, "dc_q": -0.01, "clipped": 20}]})"))
        << json.output;
    EXPECT_EQ(all[0]["problems"], nlohmann::json::array());
    EXPECT_TRUE(all[1]["levels"].is_null());
    EXPECT_EQ(all[1]["problems"],
              nlohmann::json::array({"levels: not measured, only 16-bit 2-channel PCM (I/Q) is"}));
}

}  // namespace

namespace {

// --signals on a recording made here: a carrier, a burst on for one second of four, a band of
// tones 18.75 kHz wide, an FSK burst and a slow chirp, in white noise: each found within a bin of
// its frequency, its level within 1 dB, its band within 10 % (the FSK's between its two tones and
// Carson's bandwidth), its times within a step and its share within 5 points; the noise floor
// within 1 dB; and noise alone holds no signal.
TEST(Info, SignalsFoundWhereTheyAreAndNoneInNoise) {
    using namespace std::chrono;
    constexpr std::uint32_t rate = 240'000;
    constexpr int seconds = 4;
    const testing_support::TimePoint start{sys_days{2026y / 12 / 22} + 8h};
    constexpr double pi = 3.14159265358979323846;
    // A bin is 240000 / 1024 = 234.375 Hz, the unit for the tolerances on frequency and width
    // below.
    const double bin = rate / 1024.0;
    // Makes a whole WAV of 960000 frames: noise alone, or the same kind of noise with the signals
    // added. The fixed seed makes a run repeatable, though a different standard library may draw
    // other values from the distributions, which the tolerances allow for.
    auto make = [&](bool signals, unsigned seed) {
        std::mt19937 random(seed);
        std::normal_distribution<double> gauss(0, 30);  // noise power 1800
        // Each of the 40 tones gets a phase of its own, so they do not all peak together at the
        // start as tones in step would.
        std::vector<double> phases;
        for (int k = 0; k < 40; ++k) {
            phases.push_back(2 * pi * std::uniform_real_distribution<double>(0, 1)(random));
        }
        // FSK: 1200 baud, ±5 kHz about -30 kHz, phase continuous, from 2 s to 3 s.
        std::mt19937 bits(seed + 1);
        // The bits come from a second generator, so drawing them does not shift the sequence the
        // noise is drawn from.
        bool mark = false;
        double fskPhase = 0;
        std::string data;
        for (int n = 0; n < seconds * static_cast<int>(rate); ++n) {
            const double t = static_cast<double>(n) / rate;
            std::complex<double> z(gauss(random), gauss(random));
            // The amplitudes leave headroom in 16 bits. Even with all in step, the most at one
            // time is 3000 + 2000 for the chirp + 2000 for a burst + 40 × 400 = 23000, as the
            // burst and the FSK follow each other and never overlap.
            if (signals) {
                // A bit lasts 240000 / 1200 = 200 samples, and a new one is drawn only at such a
                // boundary.
                if (n % (rate / 1200) == 0) {
                    mark = bits() % 2 == 1;
                }
                if (t >= 2 && t < 3) {
                    // The phase is summed step by step, so a change between -35 kHz and -25 kHz
                    // bends it without a jump. Working it out afresh from frequency and time would
                    // break it at each change of bit and spread the band.
                    fskPhase += 2 * pi * (-30'000 + (mark ? 5'000 : -5'000)) / rate;
                    z += std::polar(2000.0, fskPhase);
                }
                // The chirp: from -100 kHz to -80 kHz over the four seconds.
                z += std::polar(2000.0, 2 * pi * (-100'000 * t + 2'500 * t * t));
                // The chirp above gets its frequency from the slope of its phase, -100000 + 5000 ×
                // t, which is why the factor of t² is 2500, half the rate of sweep. This line is
                // the steady carrier, 50 kHz above the centre.
                z += std::polar(3000.0, 2 * pi * 50'000 * t);
                if (t >= 1 && t < 2) {
                    z += std::polar(2000.0, -2 * pi * 60'000 * t);
                }
                // The tones stand 2 bins, or 468.75 Hz, apart, from 20 kHz up. The 40 of them
                // cover 40 × 468.75 = 18750 Hz, with the middle 39 bins above the lowest.
                for (int k = 0; k < 40; ++k) {
                    z += std::polar(400.0, 2 * pi * (20'000 + 2 * bin * k) * t + phases[k]);
                }
            }
            data += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.real())));
            data += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.imag())));
        }
        return testing_support::capwavWave(data, rate, 137'500'000, start, start + 4s);
    };
    Scratch scratch;
    scratch.write("rec.wav", make(true, 1));
    scratch.write("noise.wav", make(false, 2));
    RunResult result = scratch.runInfo({"--signals", "rec.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    // The rows, read back: the centre, the band, the levels, the times and the share.
    struct Row {
        double hertz, wide, peak, mean;
        std::string from, to;
        double share;
    };
    std::vector<Row> rows;
    double floor = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        char from[40] = "";
        char to[40] = "";
        Row row{};
        // sscanf returns how many values it stored, so 1 means that the line was the noise
        // floor's; other lines fall through to the row pattern.
        if (std::sscanf(line.c_str(), "  signals: noise floor %lf dBFS", &floor) == 1) {
            continue;
        }
        // The SNR is read with %*f, which is neither stored nor counted, so a full row gives 7.
        // The width 39 leaves the last of the 40 characters for the terminating zero.
        if (std::sscanf(line.c_str(),
                        "    %lf Hz, %lf Hz wide: peak %lf dBFS, mean %lf dBFS, SNR %*f dB, %39s "
                        "to %39s on %lf %%",
                        &row.hertz, &row.wide, &row.peak, &row.mean, from, to, &row.share) == 7) {
            row.from = from;
            row.to = std::string(to).substr(0, std::strlen(to) - 1);  // its comma
            rows.push_back(row);
        }
    }
    // A sixth row would be a false find and a fourth a missed one. It is fatal because the order
    // check further down indexes the rows directly.
    ASSERT_EQ(rows.size(), 5u) << result.output;
    // The divisor is worked out in whole numbers: 960000 / 8192 gives 117 steps, so a step is 4 /
    // 117, about 0.034 s.
    const double stepSeconds = static_cast<double>(seconds) / (seconds * rate / (8 * 1024));
    // Only the seconds within the minute are taken, characters 17 to 22. That is enough because
    // the recording runs from 08:00:00 to 08:00:04.
    auto secondsOf = [&](const std::string& iso) {
        // 2026-12-22T08:00:SS.mmmZ
        return std::stod(iso.substr(17, 6));
    };
    // Power is set against 32768², so a tone of amplitude 3000 is at about -20.8 dBFS and one of
    // 2000 at about -24.3.
    auto dbfs = [](double power) { return 10 * std::log10(power / (32768.0 * 32768)); };
    // A band within 10 % or 2 bins of its width.
    auto near = [&](double wide) {
        // For the 18750 Hz band 10 % is 1875 Hz, more than 2 bins, so 16875 to 20625 Hz pass. The
        // 2 bins would only matter for bands narrower than 20 bins.
        return std::pair{wide - std::max(0.1 * wide, 2 * bin),
                         wide + std::max(0.1 * wide, 2 * bin)};
    };
    // One signal as it was put in. The level is that while the signal is on, so a burst is
    // expected at full strength in the peak although it fills only 25 % of the file; the band of
    // tones counts as the sum of its 40 powers.
    struct Expected {
        double hertz;
        std::pair<double, double> wide;  // {0, 0}: a carrier's, not judged
        double level, from, to, share;
    } expected[] = {
        {137'550'000, {0, 0}, dbfs(3000.0 * 3000), 0, 4, 100},
        {137'500'000 + 20'000 + 39 * bin, near(40 * 2 * bin), dbfs(40 * 400.0 * 400), 0, 4, 100},
        {137'440'000, {0, 0}, dbfs(2000.0 * 2000), 1, 2, 25},
        // The FSK's band: both tones, within Carson's 2 × (deviation + baud), to the bin.
        {137'470'000, {2 * 5'000, 2 * (5'000 + 1'200) + bin}, dbfs(2000.0 * 2000), 2, 3, 25},
        {137'410'000, near(20'000), dbfs(2000.0 * 2000), 0, 4, 100},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.hertz);
        // The centres lie more than 20 kHz apart, so a window of one bin on each side cannot match
        // a neighbour's row.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const Row& r) { return std::abs(r.hertz - e.hertz) <= bin; });
        // The iterator is dereferenced below, so a signal not found has to end the test here.
        ASSERT_NE(row, rows.end()) << result.output;
        EXPECT_NEAR(row->peak, e.level, 1);
        if (e.wide.second > 0) {
            EXPECT_GE(row->wide, e.wide.first);
            EXPECT_LE(row->wide, e.wide.second);
        }
        EXPECT_NEAR(secondsOf(row->from), e.from, stepSeconds);
        EXPECT_NEAR(secondsOf(row->to), e.to, stepSeconds);
        EXPECT_NEAR(row->share, e.share, 5);
    }
    // White noise spreads its power evenly over the 1024 bins, so the floor is that of one bin:
    // 1800 / 1024 against full scale, about -87.9 dBFS.
    EXPECT_NEAR(floor, 10 * std::log10(1800 / 1024.0 / (32768.0 * 32768)), 1);
    // The strongest first.
    EXPECT_GE(rows[0].peak, rows[1].peak);
    // The carrier, then the band of tones at about -22.3 dBFS, then one of the other three. Those
    // share the same amplitude of 2000, so their order among themselves is left open.
    EXPECT_GE(rows[1].peak, rows[2].peak);

    RunResult noise = scratch.runInfo({"--signals", "noise.wav"});
    EXPECT_EQ(noise.exitStatus, 0);
    // The threshold of 10 dB is the one used when --min-snr is not given.
    EXPECT_NE(noise.output.find(consoleText("; 0 of 10 dB SNR or more\n")), std::string::npos)
        << noise.output;
    // --min-snr belongs to --signals; alone it is an error of the command line, like --every
    // without --levels.
    EXPECT_EQ(scratch.runInfo({"--min-snr", "6", "rec.wav"}).exitStatus, 2);
}

}  // namespace

namespace {

// --json says what the text block says, key by key, of the same files: capwav's own, one cut
// short, one written to a pipe, an audio file, no WAV at all and none there; its exit status the
// text's.
TEST(Info, JsonSaysWhatTheTextSays) {
    using namespace std::chrono;
    Scratch scratch;
    const testing_support::TimePoint start{sys_days{2026y / 12 / 22} + 8h};
    const std::string rec = testing_support::capwavWave(
        testing_support::capturePattern(9600 * 4, 4), 96'000, 137'500'000, start, start + 100ms);
    scratch.write("rec.wav", rec);
    // The cut falls in the samples, past the header, so the file still has a format and a
    // frequency to describe but fewer bytes than it declares.
    scratch.write("short.wav", rec.substr(0, 5000));
    std::string streamed = testing_support::recorderHeader(0xFFFFFFFF) + std::string(400, '\1');
    streamed.replace(4, 4, testing_support::le32(0xFFFFFFFF));
    scratch.write("pipe.wav", streamed);
    ASSERT_EQ(scratch.runEdit({"demod", "rec.wav", "--offset", "0", "--mode", "am", "-o", "am.wav"})
                  .exitStatus,
              0);
    scratch.write("notes.txt", "not a recording");
    const std::vector<std::string> files = {"rec.wav", "short.wav", "pipe.wav",
                                            "am.wav",  "notes.txt", "missing.wav"};
    // Both runs get the same files in the same order, so the k-th JSON object, the k-th name and
    // the text block under that name belong together.
    RunResult text = scratch.runInfo(files);
    std::vector<std::string> jsonArguments = {"--json"};
    jsonArguments.insert(jsonArguments.end(), files.begin(), files.end());
    RunResult json = scratch.runInfo(jsonArguments);
    EXPECT_EQ(json.exitStatus, text.exitStatus);
    nlohmann::json all = nlohmann::json::parse(json.output);
    ASSERT_TRUE(all.is_array());
    ASSERT_EQ(all.size(), files.size());
    // Each file's block, its lines without their indent.
    std::map<std::string, std::vector<std::string>> blocks;
    std::string current;
    std::istringstream lines(text.output);
    // The text is split by its indent: a line that does not start with two spaces is a file name
    // and opens a new block. A carriage return is taken off first, so that whole lines can be
    // compared on a platform that ends them with one.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("  ")) {
            blocks[current].push_back(line.substr(2));
        } else {
            current = line;
        }
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The object is const here, and reading a key that is not there from a const object is not
        // allowed by the library. A fact a file lacks must therefore be present as null, which the
        // checks below rely on.
        const nlohmann::json& object = all[k];
        const std::vector<std::string>& block = blocks[files[k]];
        SCOPED_TRACE(files[k]);
        EXPECT_EQ(object["file"], files[k]);
        // The whole line has to match, so the expected texts are put together with their labels
        // and units.
        auto has = [&](const std::string& line) {
            return std::find(block.begin(), block.end(), line) != block.end();
        };
        for (const nlohmann::json& problem : object["problems"]) {
            EXPECT_TRUE(has(problem.get<std::string>())) << problem;
        }
        // Null stands for a file that is no WAV or could not be read. The text must then name no
        // container, and the remaining keys are passed over.
        if (object["container"].is_null()) {
            EXPECT_FALSE(has("container: RIFF/WAVE") || has("container: RF64/WAVE"));
            continue;
        }
        EXPECT_TRUE(has("container: " + object["container"].get<std::string>()));
        const std::string channels = std::to_string(object["channels"].get<int>());
        EXPECT_TRUE(has("format: " + object["format"].get<std::string>() + ", " + channels +
                        (channels == "1" ? " channel, " : " channels, ") +
                        std::to_string(object["bits"].get<int>()) + " bits, " +
                        std::to_string(object["rate"].get<int>()) + " Hz"));
        // This checks both ways: a null needs a block without the line, and a number needs one
        // with it.
        EXPECT_EQ(object["frequency"].is_null(),
                  std::none_of(block.begin(), block.end(), [](const std::string& line) {
                      return line.starts_with("centre frequency: ");
                  }));
        if (!object["frequency"].is_null()) {
            EXPECT_TRUE(has(
                "centre frequency: " + std::to_string(object["frequency"].get<std::uint64_t>()) +
                " Hz (137.5 MHz)"));
            EXPECT_TRUE(has("start: " + object["start"].get<std::string>()));
            EXPECT_TRUE(has("stop: " + object["stop"].get<std::string>()));
        }
        const std::uint64_t frames = object["frames"].get<std::uint64_t>();
        const auto duration = std::find_if(block.begin(), block.end(), [](const std::string& line) {
            return line.starts_with("duration: ");
        });
        ASSERT_NE(duration, block.end());
        EXPECT_TRUE(duration->ends_with(", " + std::to_string(frames) + " frames"));
        // The 10 characters skipped are \"duration: \", and stod stops at the space before the
        // unit. The tolerance covers the text's three decimals.
        EXPECT_NEAR(std::stod(duration->substr(10)), object["duration"].get<double>(), 0.001);
        const std::string offset = std::to_string(object["data_offset"].get<std::uint64_t>());
        const std::string declared = std::to_string(object["data_declared"].get<std::uint64_t>());
        const std::string present = std::to_string(object["data_present"].get<std::uint64_t>());
        // The data line has three forms. A complete file shows one size for both numbers, a
        // truncated one shows both, and a stream shows only what is present, so the declared size
        // is not looked for where the line says it is unknown.
        const bool data = std::any_of(block.begin(), block.end(), [&](const std::string& line) {
            return line.starts_with("data: ") &&
                   line.find("offset " + offset) != std::string::npos &&
                   (line.find(declared) != std::string::npos ||
                    line.starts_with("data: size unknown")) &&
                   (line.find(present) != std::string::npos || line.ends_with("complete"));
        });
        EXPECT_TRUE(data);
        // Only a file with LIST texts has an info object, and then its two entries must be the
        // created and comment lines.
        if (!object["info"].is_null()) {
            EXPECT_TRUE(has("created: " + object["info"]["ICRD"].get<std::string>()));
            EXPECT_TRUE(has("comment: " + object["info"]["ICMT"].get<std::string>()));
        }
    }
    // Index 3 is am.wav and 5 is missing.wav, by their places in the list of files, so a change to
    // that list has to be followed here.
    EXPECT_EQ(all[3]["info"]["ICMT"], "137500000 Hz am from rec.wav");
    EXPECT_EQ(all[5]["problems"].size(), 1u);
    // --json does not go together with --signals, and the pair is refused as a wrong command line
    // even though the file itself is good.
    EXPECT_EQ(scratch.runInfo({"--json", "--signals", "rec.wav"}).exitStatus, 2);
}

}  // namespace
