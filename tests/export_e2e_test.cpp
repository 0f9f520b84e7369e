// capwav-edit export, run in scratch folders: each kind of output laid out here from the
// recording's samples by the formulas, the round trip back through import, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

#include "interop/tar.h"
#include "platform/sha512.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;

// Builds one small recording in memory and checks what capwav-edit makes of it against bytes
// worked out here, not by the exporter's code. The sample values feed both the recording and the
// expected outputs, so the two agree only if the tool applies the same scaling, rounding and
// limits. A test writes its inputs into a scratch folder, runs the tool there, and compares exit
// status, console line and files. The constants depend on each other from top to bottom, and the
// expected names and times below are written out by hand, so a change to start, rate, centre or
// length must be carried into them.
const Instant START = Instant{sys_days{2026y / 12 / 22}} + 8h + 250ms;
constexpr std::uint32_t RATE = 48000;
constexpr std::uint32_t CENTRE = 137'912'500;

// 1000 frames whose values run across the whole range, the limits among them.
std::vector<std::int16_t> values() {
    std::vector<std::int16_t> v;
    for (int i = 0; i < 2000; ++i) {
        // 977 is odd, so the ramp repeats no value within 65536 steps, and data taken from the
        // wrong place cannot pass for the right data. It starts at -32768, goes to -31791, and
        // wraps between i = 67 (32691) and i = 68 (-31868). Indexes 7 and 9 are forced to the
        // limits, both in Q, in frames 3 and 4.
        v.push_back(static_cast<std::int16_t>(i == 7   ? 32767
                                              : i == 9 ? -32768
                                                       : (i * 977) % 65536 - 32768));
    }
    return v;
}
// Must stay above REC: objects of one source file are initialised in the order they are defined,
// and REC reads this one.
const std::vector<std::int16_t> VALUES = values();

// `first` and `count` are in 16-bit values, not frames, so callers double their frame numbers:
// frames 240 to 719 are first 480, count 960. The end is held to the size of `v`.
std::string bytesOf(const std::vector<std::int16_t>& v, std::size_t first = 0,
                    std::size_t count = SIZE_MAX) {
    std::string bytes;
    for (std::size_t i = first; i < std::min(v.size(), first + count); ++i) {
        bytes += testing_support::sample16(v[i]);
    }
    return bytes;
}

// 1000 frames at 48000 Hz last 20.83 ms; the whole-number division drops the fraction, so the stop
// is 20 ms after the start, at .270.
const std::string REC = testing_support::capwavWave(bytesOf(VALUES), RATE, CENTRE, START,
                                                    START + milliseconds{1000 * 1000 / RATE});

// The formulas in their plainest form.
std::string asFloats(const std::vector<std::int16_t>& v, std::size_t first = 0) {
    std::vector<float> f;
    for (std::size_t i = first; i < v.size(); ++i) {
        // Dividing by a power of two is exact for a 16-bit value in a float: -32768 gives -1 and
        // 32767 gives just under 1. Comparing bytes is therefore fair, and an import can get the
        // same 16 bits back.
        f.push_back(static_cast<float>(v[i]) / 32768);
    }
    return testing_support::floatBytes(f);
}
// `lift` is 0 for signed output and 128 for unsigned, which moves -128..127 to 0..255 with silence
// at 128. `clipped` is set anew on each call, not added to.
std::string asEight(const std::vector<std::int16_t>& v, int lift, int& clipped) {
    std::string out;
    clipped = 0;
    for (std::int16_t s : v) {
        // lround takes halves away from zero, so 32640 / 256 = 127.5 becomes 128, which does not
        // fit: values from 32640 up are counted and limited to 127. The low side needs no count,
        // as -32768 gives exactly -128.
        long r = std::lround(s / 256.0);
        clipped += r > 127;
        out += static_cast<char>(static_cast<std::uint8_t>(std::clamp(r, -128L, 127L) + lift));
    }
    return out;
}

// Hex text, the form in which the metadata holds the digest.
std::string sha512Of(const std::string& bytes) {
    platform::Sha512 digest;
    digest.update(std::as_bytes(std::span{bytes}));
    return digest.hex();
}

// The part of the console line shared by exports of the whole of REC; it ends in a comma and a
// space because the kind of output follows.
const char* LINE_TIMES = "2026-12-22T08:00:00.250Z to 2026-12-22T08:00:00.270Z, 1000 frames, ";

TEST(Export, RawCapturesOfEveryTypeByTheirFormulas) {
    int clipped8 = 0;
    const std::string s8 = asEight(VALUES, 0, clipped8);
    int clippedU8 = 0;
    const std::string u8 = asEight(VALUES, 128, clippedU8);
    // The expected lines for the 8-bit types carry a clipped count, so the samples must really
    // clip; the forced 32767 sees to that.
    ASSERT_GT(clipped8, 0);
    // `arguments` follow "export rec.wav", `name` is the file expected, and `kind` ends the
    // console line. Without -o the name is built from the input's stem, the start to the second,
    // the centre, the rate and the type.
    struct Case {
        std::vector<std::string> arguments;
        std::string name;
        std::string bytes;
        std::string kind;
    } cases[] = {
        {{}, "rec_20261222_080000Z_137912500Hz_48000sps.cs16", bytesOf(VALUES), "raw cs16"},
        {{"--type", "cf32"},
         "rec_20261222_080000Z_137912500Hz_48000sps.cf32",
         asFloats(VALUES),
         "raw cf32"},
        {{"--type", "cs8"},
         "rec_20261222_080000Z_137912500Hz_48000sps.cs8",
         s8,
         "raw cs8, " + std::to_string(clipped8) + " samples clipped"},
        {{"--type", "cu8", "-o", "out.u8"},
         "out.u8",
         u8,
         "raw cu8, " + std::to_string(clippedU8) + " samples clipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no output of an earlier case can stand in for a
        // missing one.
        Scratch scratch;
        scratch.write("rec.wav", REC);
        std::vector<std::string> arguments = {"export", "rec.wav"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        testing_support::RunResult result = scratch.runEdit(arguments);
        EXPECT_EQ(result.exitStatus, 0);
        // The whole output is compared, so an extra warning fails the test too.
        EXPECT_EQ(result.output,
                  testing_support::consoleText(c.name + ": " + LINE_TIMES + c.kind + "\n"));
        scratch.expectHolds({{"rec.wav", REC}}, {{c.name, c.bytes}});
    }
}

// A pair, the data as it stands and its metadata naming it with its digest; an archive of the
// same as GNU tar and the SigMF library lay one out.
TEST(Export, SigmfAsAPairAndAsAnArchive) {
    Scratch scratch;
    scratch.write("rec.wav", REC);
    testing_support::RunResult pair = scratch.runEdit({"export", "rec.wav", "--sigmf"});
    EXPECT_EQ(pair.exitStatus, 0);
    // Two files are written, but the line names only the metadata.
    EXPECT_EQ(pair.output, testing_support::consoleText(std::string("rec.sigmf-meta: ") +
                                                        LINE_TIMES + "SigMF ci16_le\n"));
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("rec.sigmf-data"), bytesOf(VALUES)));
    nlohmann::json meta = nlohmann::json::parse(scratch.read("rec.sigmf-meta"));
    EXPECT_EQ(meta["global"]["core:datatype"], "ci16_le");
    EXPECT_EQ(meta["global"]["core:sample_rate"], RATE);
    // The digest covers the data file alone, with samples as stored, so it differs between types
    // of the same recording.
    EXPECT_EQ(meta["global"]["core:sha512"], sha512Of(bytesOf(VALUES)));
    EXPECT_EQ(meta["captures"][0]["core:frequency"], CENTRE);
    // Milliseconds are kept here, where a raw capture's name drops them.
    EXPECT_EQ(meta["captures"][0]["core:datetime"], "2026-12-22T08:00:00.250Z");

    // With SigMF output the type may have its SigMF spelling; a raw export refuses such a name, as
    // a later test shows with ci16_le.
    testing_support::RunResult archive =
        scratch.runEdit({"export", "rec.wav", "--archive", "--type", "cf32_le", "-o", "x.sigmf"});
    EXPECT_EQ(archive.exitStatus, 0);
    EXPECT_EQ(archive.output, testing_support::consoleText(std::string("x.sigmf: ") + LINE_TIMES +
                                                           "SigMF cf32_le\n"));
    const std::string tar = scratch.read("x.sigmf");
    // A tar file is made of 512-byte blocks, its members padded with zeros to fill them.
    EXPECT_EQ(tar.size() % 512, 0u);
    testing_support::MemorySource file(tar);
    interop::TarListing listing = interop::listTar(wav::readerOf(file), tar.size());
    ASSERT_TRUE(listing) << listing.error();
    // Only the two files are listed; the folder's own header, which the next test reads at byte 0,
    // is not among them.
    ASSERT_EQ(listing->size(), 2u);
    EXPECT_EQ((*listing)[0].name, "x/x.sigmf-data");
    // `offset` is where a member's content starts, past its header, and `size` leaves out the
    // padding.
    EXPECT_EQ(tar.substr((*listing)[0].offset, (*listing)[0].size), asFloats(VALUES));
    EXPECT_EQ((*listing)[1].name, "x/x.sigmf-meta");
    nlohmann::json inside =
        nlohmann::json::parse(tar.substr((*listing)[1].offset, (*listing)[1].size));
    EXPECT_EQ(inside["global"]["core:datatype"], "cf32_le");
    EXPECT_EQ(inside["global"]["core:sha512"], sha512Of(asFloats(VALUES)));
    // Two blocks of zeros mark the end of a tar archive.
    EXPECT_EQ(tar.substr(tar.size() - 1024), std::string(1024, '\0'));
}

// The archive's headers as bytes: a folder anyone may enter, files anyone may read, and every
// member dated at the stop of what it holds (a recording of 2 s, so that its stop's second is not
// its start's).
TEST(Export, TheArchivesModesAndTimes) {
    Scratch scratch;
    const Instant start{sys_days{2026y / 12 / 22} + 8h};
    // 4 bytes a frame × 2 s × 48000 frames a second, 384000 bytes.
    scratch.write("long.wav", testing_support::capwavWave(std::string(4 * 2 * RATE, '\1'), RATE,
                                                          CENTRE, start, start + 2s));
    ASSERT_EQ(scratch.runEdit({"export", "long.wav", "--archive"}).exitStatus, 0);
    const std::string tar = scratch.read("long.sigmf");
    testing_support::MemorySource file(tar);
    interop::TarListing listing = interop::listTar(wav::readerOf(file), tar.size());
    ASSERT_TRUE(listing && listing->size() == 2u);
    const std::uint64_t stop = 1'797'926'402;  // 2026-12-22T08:00:02Z
    char mtime[13];
    // Tar keeps times as octal text: this one is 15312427002, eleven digits, and the array has
    // room for them and the closing zero.
    std::snprintf(mtime, sizeof mtime, "%011llo", static_cast<unsigned long long>(stop));
    // `at` is where the member's header block starts. For the files that is 512 bytes before their
    // content.
    struct Header {
        std::uint64_t at;
        const char* name;
        const char* mode;
    } headers[] = {
        {0, "long/", "0000755"},
        {(*listing)[0].offset - 512, "long/long.sigmf-data", "0000644"},
        {(*listing)[1].offset - 512, "long/long.sigmf-meta", "0000644"},
    };
    for (const Header& h : headers) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(tar.substr(h.at, std::strlen(h.name)), h.name);
        // In a tar header the name starts at byte 0, the mode at 100 and the modification time at
        // 136. The last two are fields of 8 and 12 bytes, compared here without their terminators.
        EXPECT_EQ(tar.substr(h.at + 100, 7), h.mode);
        EXPECT_EQ(tar.substr(h.at + 136, 11), mtime);
    }
}

// What an export gives, import gives back: the data byte for byte with its rate, centre and
// start (to the second from a raw name, which holds the start's seconds).
TEST(Export, ImportGivesTheRecordingBack) {
    struct Case {
        std::vector<std::string> arguments;
        std::string exported;
        // The start the imported recording should have. It also sets the expected stop, so a raw
        // name's lost 250 ms move both.
        Instant start;
        // At 48000 Hz, 0.005 s is frame 240 and +0.01 is 480 frames; the defaults stand for the
        // whole recording.
        std::size_t first = 0;  // the span's frames
        std::size_t frames = 1000;
    } cases[] = {
        {{}, "rec_20261222_080000Z_137912500Hz_48000sps.cs16", START - 250ms},
        {{"--type", "cf32"}, "rec_20261222_080000Z_137912500Hz_48000sps.cf32", START - 250ms},
        {{"--sigmf"}, "rec.sigmf-meta", START},
        {{"--archive", "--type", "cf32"}, "rec.sigmf", START},
        // A span's data and its digest: import checks the one against the other.
        {{"--sigmf", "--from", "0.005", "--to", "+0.01"}, "rec.sigmf-meta", START + 5ms, 240, 480},
        {{"--archive", "--from", "0.005", "--to", "+0.01"}, "rec.sigmf", START + 5ms, 240, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exported);
        Scratch scratch;
        scratch.write("rec.wav", REC);
        std::vector<std::string> arguments = {"export", "rec.wav"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // Stops here on failure, since the import below needs the exported file.
        ASSERT_EQ(scratch.runEdit(arguments).exitStatus, 0);
        testing_support::RunResult back = scratch.runEdit({"import", c.exported, "-o", "back.wav"});
        ASSERT_EQ(back.exitStatus, 0) << back.output;
        // The whole file is compared, header and times included. The cf32 cases are held to the
        // same 16-bit bytes, so the way through floats must lose nothing.
        EXPECT_TRUE(testing_support::sameBytes(
            scratch.read("back.wav"),
            testing_support::capwavWave(bytesOf(VALUES, 2 * c.first, 2 * c.frames), RATE, CENTRE,
                                        c.start, c.start + milliseconds{c.frames * 1000 / RATE})));
    }
}

TEST(Export, ASpanAndWhatIsRefused) {
    Scratch scratch;
    scratch.write("rec.wav", REC);
    // A plain header without auxi, so there is neither a centre nor a start to name a raw capture
    // from.
    scratch.write("bare.wav", testing_support::recorderHeader(400) + std::string(400, '\1'));
    // This one has an auxi, but its centre is 0, which must be refused just as if there were none.
    scratch.write("zero.wav",
                  testing_support::capwavWave(bytesOf(VALUES), RATE, 0, START, START + 20ms));
    scratch.write("mono.wav", [] {
        std::string mono = testing_support::recorderHeader(400) + std::string(400, '\1');
        // Bytes 22 and 32 are the low bytes of the channel count and of the bytes per frame in the
        // WAV header: one channel of 2 bytes.
        mono[22] = 1;
        mono[32] = 2;
        return mono;
    }());
    testing_support::RunResult span =
        scratch.runEdit({"export", "rec.wav", "--from", "0.005", "--to", "+0.01"});
    EXPECT_EQ(span.exitStatus, 0);
    EXPECT_EQ(span.output, testing_support::consoleText(
                               "rec_20261222_080000Z_137912500Hz_48000sps.cs16: "
                               "2026-12-22T08:00:00.255Z to 2026-12-22T08:00:00.265Z, 480 frames, "
                               "raw cs16\n"));
    // The name is the one a whole export would get, as the start's second is unchanged; only the
    // content shows the cut, frames 240 to 719.
    EXPECT_TRUE(
        testing_support::sameBytes(scratch.read("rec_20261222_080000Z_137912500Hz_48000sps.cs16"),
                                   bytesOf(VALUES, 2 * 240, 2 * 480)));
    // Status 1 is for a recording that cannot be exported as asked, with a message opening with
    // its name; status 2 is for a command line that is wrong in itself, with a message opening
    // with the program's.
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
        int exitStatus;
    } cases[] = {
        {{"export", "bare.wav"},
         "bare.wav: a raw capture is named with its centre frequency, and this recording has no "
         "binary auxi that gives one: give -o\n",
         1},
        {{"export", "zero.wav"},
         "zero.wav: a raw capture is named with its centre frequency, and this recording has no "
         "binary auxi that gives one: give -o\n",
         1},
        {{"export", "mono.wav", "-o", "x.cs16"},
         "mono.wav: its samples are not 16-bit 2-channel PCM: import it first\n",
         1},
        {{"export", "rec.wav", "--from", "2"},
         "rec.wav: cannot cut from 2 to end: FROM is at or past the end; it runs from "
         "2026-12-22T08:00:00.250Z to 2026-12-22T08:00:00.270Z (0 to 0.020 s)\n",
         1},
        {{"export", "rec.wav", "--type", "ci16_le"},
         "capwav-edit: not a type to export: ci16_le\n",
         2},
        {{"export", "rec.wav", "--sigmf", "--archive"},
         "capwav-edit: export takes one of --sigmf and --archive\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        testing_support::RunResult result = scratch.runEdit(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // Only the beginning is compared, so text after the reason does not matter.
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.said)))
            << result.output;
    }
    // No refused run has left a file: there are the four inputs and the span's output. This must
    // come before the SigMF export below, which adds files of its own.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{
                                   "bare.wav", "mono.wav", "rec.wav",
                                   "rec_20261222_080000Z_137912500Hz_48000sps.cs16", "zero.wav"}));
    // A centre of 0 is none: SigMF gets no core:frequency.
    ASSERT_EQ(scratch.runEdit({"export", "zero.wav", "--sigmf"}).exitStatus, 0);
    nlohmann::json meta = nlohmann::json::parse(scratch.read("zero.sigmf-meta"));
    EXPECT_FALSE(meta["captures"][0].contains("core:frequency"));
}

}  // namespace

namespace {

// The line says what of the data the export took, and -o names the files an import then places.
TEST(Export, TheLineSaysWhatTheDataHeldAndOutputNamesFindTheirEndings) {
    // One folder for all the cases, because the list of names at the end counts what every one of
    // them made.
    Scratch scratch;
    // The header declares 800 bytes and 400 follow: 100 frames are exported.
    scratch.write("short.wav", testing_support::recorderHeader(800) + std::string(400, '\1'));
    // The other way round: 400 declared and 800 there, and all 200 frames are exported, not just
    // the declared 100.
    scratch.write("long.wav", testing_support::recorderHeader(400) + std::string(800, '\1'));
    scratch.write("rec.wav", REC);
    const std::string times = std::string(LINE_TIMES) + "SigMF ci16_le\n";
    // `made` lists the files a case must leave. An -o without an ending gets .sigmf for an
    // archive, and either ending of a pair names both files, while the line still gives the
    // metadata's.
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
        std::vector<std::string> made;
    } cases[] = {
        {{"export", "short.wav", "-o", "s.cs16"},
         "s.cs16: no auxi, 100 frames, raw cs16, from the 400 bytes present of the 800 its header "
         "declares\n",
         {"s.cs16"}},
        {{"export", "long.wav", "-o", "l.cs16"},
         "l.cs16: no auxi, 200 frames, raw cs16, from the 800 bytes there, past the 400 its header "
         "declares\n",
         {"l.cs16"}},
        {{"export", "rec.wav", "--archive", "-o", "arc"}, "arc.sigmf: " + times, {"arc.sigmf"}},
        {{"export", "rec.wav", "--sigmf", "-o", "b.sigmf-meta"},
         "b.sigmf-meta: " + times,
         {"b.sigmf-data", "b.sigmf-meta"}},
        {{"export", "rec.wav", "--sigmf", "-o", "c.sigmf-data"},
         "c.sigmf-meta: " + times,
         {"c.sigmf-data", "c.sigmf-meta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        testing_support::RunResult result = scratch.runEdit(c.arguments);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, testing_support::consoleText(c.said));
        for (const std::string& name : c.made) {
            EXPECT_TRUE(scratch.exists(name)) << name;
        }
    }
    // The archive is placed by import from its name alone.
    testing_support::RunResult imported = scratch.runEdit({"import", "arc.sigmf"});
    EXPECT_EQ(imported.exitStatus, 0) << imported.output;
    // The full list also shows that the import wrote arc.wav, named after the archive, and that
    // nothing else was left behind.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"arc.sigmf", "arc.wav", "b.sigmf-data", "b.sigmf-meta",
                                        "c.sigmf-data", "c.sigmf-meta", "l.cs16", "long.wav",
                                        "rec.wav", "s.cs16", "short.wav"}));
}

}  // namespace

namespace {

// Several recordings in one run, each to its default name.
TEST(Export, SeveralRecordingsEachToItsName) {
    // The two recordings are the same bytes, so only the stem of the input's name keeps their
    // outputs apart.
    Scratch scratch;
    scratch.write("rec.wav", REC);
    scratch.write("two.wav", REC);
    testing_support::RunResult result = scratch.runEdit({"export", "rec.wav", "two.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    // One line for each recording, in the order of the arguments.
    EXPECT_EQ(result.output,
              testing_support::consoleText(
                  std::string("rec_20261222_080000Z_137912500Hz_48000sps.cs16: ") + LINE_TIMES +
                  "raw cs16\ntwo_20261222_080000Z_137912500Hz_48000sps.cs16: " + LINE_TIMES +
                  "raw cs16\n"));
    // Compared with == inside EXPECT_TRUE, so that a failure does not print the binary content.
    // The bytes themselves are checked against the formulas in the first test.
    EXPECT_TRUE(scratch.read("rec_20261222_080000Z_137912500Hz_48000sps.cs16") ==
                scratch.read("two_20261222_080000Z_137912500Hz_48000sps.cs16"));
}

}  // namespace
