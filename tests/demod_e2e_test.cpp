// capwav-edit demod, run in scratch folders on made recordings: each mode measured from the audio
// it writes (level, frequency, distortion, the other sideband), the file's bytes and times, and
// what is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>

#include "tests/scratch.h"
#include "wav/little_endian.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;

constexpr std::uint32_t RATE = 2'400'000;
constexpr std::uint32_t CENTRE = 137'500'000;
constexpr double PI = std::numbers::pi;
const Instant START = Instant{sys_days{2026y / 12 / 22}} + 8h;

// A second of a recording at RATE whose sample n is `signal(n)` (its complex value, rounded to 16
// bits), with complex Gaussian noise of `noise` per component.
std::string recording(const std::function<std::complex<double>(std::int64_t)>& signal,
                      double noise = 0, std::uint64_t frames = RATE, std::uint32_t rate = RATE) {
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    std::string bytes;
    bytes.reserve(4 * frames);
    for (std::uint64_t n = 0; n < frames; ++n) {
        std::complex<double> z = signal(static_cast<std::int64_t>(n));
        if (noise > 0) {
            z += std::complex<double>(gauss(random), gauss(random));
        }
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.real())));
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.imag())));
    }
    return testing_support::capwavWave(bytes, rate, CENTRE, START,
                                       START + milliseconds{frames * 1000 / rate});
}

// e^(j 2π f n ÷ RATE) with the phase reduced in integers first, for whole f.
std::complex<double> carrierAt(std::int64_t f, std::int64_t n) {
    const std::int64_t r = RATE;
    return std::polar(1.0, 2 * PI * static_cast<double>(((f % r + r) * (n % r)) % r) / r);
}

// The audio's samples after its 44-byte header, up to the LIST chunk.
std::vector<double> audioOf(const std::string& file) {
    const std::uint32_t data = wav::u32At(file, 40);
    std::vector<double> out;
    for (std::size_t at = 44; at + 2 <= 44 + data; at += 2) {
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) |
                                                static_cast<std::uint8_t>(file[at + 1]) << 8));
    }
    return out;
}

// The tone at `f` Hz in samples at `rate` over [from, to): its complex amplitude by correlation
// (a cosine of amplitude a at phase 0 gives a).
std::complex<double> toneAt(const std::vector<double>& x, double f, double rate, std::size_t from,
                            std::size_t to) {
    std::complex<double> sum = 0;
    for (std::size_t k = from; k < to; ++k) {
        sum += x[k] * std::polar(1.0, -2 * PI * f * static_cast<double>(k) / rate);
    }
    return 2.0 * sum / static_cast<double>(to - from);
}

// What the audio holds of a tone near `f`: its level, its frequency (from the phase's turn
// between the two halves) and, where asked, THD+N from 20 Hz to 3.1 kHz: everything but the tone
// in that band, against the tone.
struct Heard {
    double level;
    double frequency;
    double thdPlusNoiseDb;
};

Heard heard(const std::vector<double>& x, double f, double rate, bool distortion = false) {
    const std::size_t skip = x.size() / 10;
    const std::size_t middle = x.size() / 2;
    const std::size_t end = x.size() - skip;
    const std::complex<double> all = toneAt(x, f, rate, skip, end);
    const std::complex<double> early = toneAt(x, f, rate, skip, middle);
    const std::complex<double> late = toneAt(x, f, rate, middle, end);
    const double seconds = static_cast<double>(end - skip) / 2 / rate;
    Heard h{std::abs(all), f + std::arg(late / early) / (2 * PI * seconds), 0};
    if (distortion) {
        // The residual once the tone is taken out, and its power from 20 Hz to 3.1 kHz by a DFT
        // of the same span, bin by bin.
        std::vector<double> rest;
        for (std::size_t k = skip; k < end; ++k) {
            rest.push_back(
                x[k] -
                std::real(all * std::polar(1.0, 2 * PI * f * static_cast<double>(k) / rate)));
        }
        const double n = static_cast<double>(rest.size());
        double power = 0;
        for (auto bin = static_cast<int>(std::ceil(20 * n / rate)); bin <= 3'100 * n / rate;
             ++bin) {
            std::complex<double> sum = 0;
            for (std::size_t k = 0; k < rest.size(); ++k) {
                sum += rest[k] * std::polar(1.0, -2 * PI * bin * static_cast<double>(k) / n);
            }
            power += 2 * std::norm(sum) / (n * n);
        }
        h.thdPlusNoiseDb = 10 * std::log10(power / (std::norm(all) / 2));
    }
    return h;
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

// Each mode from a made recording, measured from what it writes at 48 kHz:
//  fm  a 1 kHz tone at 3 kHz deviation (of the default 5 kHz) with a carrier 40 dB over the noise
//      in its 12.5 kHz: 0.6 of half scale within ±0.1 dB, at 1000 Hz within 0.01 Hz, THD+N below
//      -40 dB from 20 Hz to 3.1 kHz;
//  wfm 1 kHz at 30 kHz deviation (of 75): 0.4 of half scale times the 50 µs de-emphasis there;
//  am  50 % modulation at 1 kHz: a quarter of full scale;
//  usb a tone 1 kHz above the carrier at its own level, and one 1 kHz below it 60 dB down;
//  lsb the same mirrored.
TEST(Demod, EachModeMeasuredFromTheAudio) {
    const double half = 32767 * 0.5;
    const std::int64_t at = 200'000;  // the channel, from the recording's centre
    auto fmTone = [&](double deviation) {
        return [=](std::int64_t n) {
            const double t = static_cast<double>(n) / RATE;
            return 8000.0 * carrierAt(at, n) *
                   std::polar(1.0, deviation / 1000 * std::sin(2 * PI * 1000 * t));
        };
    };
    const double deemphasis = 1 / std::hypot(1.0, 2 * PI * 1000 * 50e-6);
    // Noise 40 dB under a carrier of 8000 in 12.5 kHz: a power of 8000² ÷ 10^4 × (RATE ÷ 12.5k).
    const double noise = std::sqrt(8000.0 * 8000 / 1e4 * (RATE / 12'500.0) / 2);
    struct Case {
        const char* mode;
        std::function<std::complex<double>(std::int64_t)> signal;
        double noise;
        double level;  // at 1 kHz, of the 16-bit scale
        double within;
        bool distortion;
    } cases[] = {
        {"fm", fmTone(3'000), noise, 0.6 * half, 0.1, true},
        {"wfm", fmTone(30'000), 0, 0.4 * half * deemphasis, 0.2, false},
        {"am",
         [&](std::int64_t n) {
             const double t = static_cast<double>(n) / RATE;
             return 8000.0 * (1 + 0.5 * std::cos(2 * PI * 1000 * t)) * carrierAt(at, n);
         },
         0, 0.5 * half, 0.1, false},
        {"usb", [&](std::int64_t n) { return 6000.0 * carrierAt(at + 1'000, n); }, 0, 6000, 0.1,
         false},
        {"lsb", [&](std::int64_t n) { return 6000.0 * carrierAt(at - 1'000, n); }, 0, 6000, 0.1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Scratch scratch;
        scratch.write("rec.wav", recording(c.signal, c.noise));
        testing_support::RunResult result = scratch.runEdit(
            {"demod", "rec.wav", "--offset", "200k", "--mode", c.mode, "-o", "out.wav"});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const std::vector<double> audio = audioOf(scratch.read("out.wav"));
        ASSERT_EQ(audio.size(), 48'000u);
        Heard h = heard(audio, 1000, 48'000, c.distortion);
        EXPECT_NEAR(db(h.level / c.level), 0, c.within);
        EXPECT_NEAR(h.frequency, 1000, 0.01);
        if (c.distortion) {
            EXPECT_LT(h.thdPlusNoiseDb, -40);
        }
    }
    // The other sideband: a tone 1 kHz on the wrong side of the carrier.
    for (auto [mode, wrong] : {std::pair{"usb", at - 1'000}, {"lsb", at + 1'000}}) {
        SCOPED_TRACE(std::string(mode) + ", the other sideband");
        Scratch scratch;
        scratch.write("rec.wav",
                      recording([&](std::int64_t n) { return 6000.0 * carrierAt(wrong, n); }));
        ASSERT_EQ(
            scratch
                .runEdit({"demod", "rec.wav", "--offset", "200k", "--mode", mode, "-o", "out.wav"})
                .exitStatus,
            0);
        EXPECT_LT(db(heard(audioOf(scratch.read("out.wav")), 1000, 48'000).level / 6000), -60);
    }
}

// The file as every audio program reads it: the 44 bytes, the samples, the LIST chunk with the
// span's start and what it is; its modification time the span's stop; its line; and the same
// bytes on one thread as on every core. Without a start: no ICRD and no time set.
TEST(Demod, TheAudioFileItsListAndItsTimes) {
    Scratch scratch;
    auto tone = [](std::int64_t n) {
        return 8000.0 * carrierAt(-300'000, n) *
               std::polar(1.0, 2.0 * std::sin(2 * PI * 1000 * static_cast<double>(n) / RATE));
    };
    scratch.write("pass.wav", recording(tone));
    testing_support::RunResult result =
        scratch.runEdit({"demod", "pass.wav", "--centre", "137.2M", "--mode", "fm", "--width", "9k",
                         "--rate", "11025", "--from", "0.25", "--to", "+0.5"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output,
              testing_support::consoleText(
                  "pass.137200000Hz.fm.wav: 2026-12-22T08:00:00.250Z to 2026-12-22T08:00:00.750Z, "
                  "5513 frames, RIFF; fm, 137200000 Hz, 11025 Hz audio from 2400000 Hz\n"));
    const std::string file = scratch.read("pass.137200000Hz.fm.wav");
    const std::string icrd = "2026-12-22T08:00:00.250Z";
    const std::string icmt = "137200000 Hz fm from pass.wav";
    // Each string with its NUL, padded to an even length.
    auto entry = [](const std::string& id, const std::string& text) {
        return id + testing_support::le32(text.size() + 1) + text +
               std::string(text.size() % 2 == 0 ? 2 : 1, '\0');
    };
    std::string list = "INFO" + entry("ICRD", icrd) + entry("ICMT", icmt);
    list = "LIST" + testing_support::le32(list.size()) + list;
    const std::uint64_t data = 2 * 5513;
    const std::string header = "RIFF" + testing_support::le32(36 + data + list.size()) +
                               "WAVEfmt " + testing_support::le32(16) + testing_support::le16(1) +
                               testing_support::le16(1) + testing_support::le32(11025) +
                               testing_support::le32(22050) + testing_support::le16(2) +
                               testing_support::le16(16) + "data" + testing_support::le32(data);
    ASSERT_EQ(file.size(), 44 + data + list.size());
    EXPECT_EQ(file.substr(0, 44), header);
    EXPECT_EQ(file.substr(44 + data), list);
    const auto modified = std::chrono::file_clock::to_sys(
        std::filesystem::last_write_time(scratch.path("pass.137200000Hz.fm.wav")));
#ifdef _WIN32
    // The C++ runtime's last_write_time reads whole seconds there.
    EXPECT_EQ(std::chrono::floor<seconds>(modified), std::chrono::floor<seconds>(START + 750ms));
#else
    EXPECT_EQ(std::chrono::floor<milliseconds>(modified), START + 750ms);
#endif
    // The same bytes from one thread.
    ASSERT_EQ(scratch
                  .runEdit({"demod", "pass.wav", "--centre", "137.2M", "--mode", "fm", "--width",
                            "9k", "--rate", "11025", "--from", "0.25", "--to", "+0.5", "--threads",
                            "1", "-o", "one.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("one.wav"), file));

    // A recording without a start: the comment alone, and the file's own time.
    scratch.write("bare.wav",
                  testing_support::recorderHeader(400'000) + std::string(400'000, '\1'));
    const auto before = std::chrono::system_clock::now() - 1min;
    result = scratch.runEdit({"demod", "bare.wav", "--offset", "1k", "--mode", "am"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(result.output.starts_with(
        testing_support::consoleText("bare.channel1.am.wav: no auxi, 2400 frames, RIFF; am, "
                                     "offset 1000 Hz, 48000 Hz audio from 2000000 Hz")))
        << result.output;
    const std::string bare = scratch.read("bare.channel1.am.wav");
    EXPECT_TRUE(bare.ends_with("LIST" + testing_support::le32(44) + "INFO" +
                               entry("ICMT", "offset 1000 Hz am from bare.wav")))
        << bare.substr(bare.size() - 48);
    EXPECT_EQ(bare.find("ICRD"), std::string::npos);
    EXPECT_GT(std::chrono::file_clock::to_sys(
                  std::filesystem::last_write_time(scratch.path("bare.channel1.am.wav"))),
              before);
}

TEST(Demod, WhatIsRefusedSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
        int exitStatus;
    } cases[] = {
        {{"demod", "pass.wav", "--offset", "0", "--mode", "fm", "--rate", "14999"},
         "pass.wav: 14999 Hz cannot hold fm audio of 6250 Hz: it needs at least 15000 Hz\n",
         1},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "wfm", "--rate", "32000"},
         "pass.wav: 32000 Hz cannot hold wfm audio of 15000 Hz: it needs at least 36000 Hz\n",
         1},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "usb", "--rate", "7199"},
         "pass.wav: 7199 Hz cannot hold usb audio of 3000 Hz: it needs at least 7200 Hz\n",
         1},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "fm", "--rate", "2400001"},
         "pass.wav: 2400001 Hz is above the recording's own rate, 2400000 Hz\n",
         1},
        {{"demod", "pass.wav", "--offset", "1.195M", "--mode", "fm"},
         "pass.wav: the band of 12500 Hz at 138695000 Hz reaches past the recording's own, "
         "2400000 Hz wide\n",
         1},
        {{"demod", "bare.wav", "--centre", "137.5M", "--mode", "fm"},
         "bare.wav: --centre needs the recording's centre, and it has no binary auxi that gives "
         "one: give --offset\n",
         1},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "fm", "--from", "2"},
         "pass.wav: cannot cut from 2 to end: FROM is at or past the end; it runs from "
         "2026-12-22T08:00:00.000Z to 2026-12-22T08:00:00.100Z (0 to 0.100 s)\n",
         1},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "am", "--deviation", "3k"},
         "capwav-edit: --deviation is for fm and wfm, not am\n",
         2},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "usb", "--deemphasis", "50"},
         "capwav-edit: --deemphasis is for fm and wfm, not usb\n",
         2},
        {{"demod", "pass.wav", "--offset", "0"},
         "capwav-edit: demod needs --mode fm, wfm, am, usb or lsb\n",
         2},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "cw"},
         "capwav-edit: not a mode: cw (fm, wfm, am, usb or lsb)\n",
         2},
        {{"demod", "pass.wav", "--mode", "fm"},
         "capwav-edit: demod needs one channel: --centre FREQ or --offset HZ\n",
         2},
        {{"demod", "pass.wav", "--offset", "0", "--centre", "137.5M", "--mode", "fm"},
         "capwav-edit: demod needs one channel: --centre FREQ or --offset HZ\n",
         2},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "fm", "--gain", "auto"},
         "capwav-edit: demod takes --gain in dB\n",
         2},
        {{"demod", "pass.wav", "--offset", "0", "--mode", "fm", "--deviation", "0"},
         "capwav-edit: not a deviation in Hz: 0\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Scratch scratch;
        scratch.write("pass.wav", recording([](std::int64_t) { return 0.0; }, 0, RATE / 10));
        scratch.write("bare.wav", testing_support::recorderHeader(400) + std::string(400, '\0'));
        testing_support::RunResult result = scratch.runEdit(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.said)))
            << result.output;
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"bare.wav", "pass.wav"}));
    }
}

// Each audio frame stands for its own instant: frame k of fm and wfm (without de-emphasis) is the
// instantaneous frequency at input frame k × R ÷ RATE, so a 1 kHz tone's phase at frame 0 is the
// modulation's own; and am holds a tone just above its carrier's 30 Hz at its level.
TEST(Demod, EachAudioFrameAtItsInstantAndLowTonesKept) {
    const double half = 32767 * 0.5;
    const std::int64_t at = 200'000;
    auto fmTone = [&](double deviation) {
        return [=](std::int64_t n) {
            const double t = static_cast<double>(n) / RATE;
            return 8000.0 * carrierAt(at, n) *
                   std::polar(1.0, deviation / 1000 * std::sin(2 * PI * 1000 * t));
        };
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<std::complex<double>(std::int64_t)> signal;
        double frequency;
        double level;
    } cases[] = {
        {"fm", {"--mode", "fm"}, fmTone(3'000), 1000, 0.6 * half},
        {"wfm without de-emphasis",
         {"--mode", "wfm", "--deemphasis", "0"},
         fmTone(30'000),
         1000,
         0.4 * half},
        {"am at 40 Hz",
         {"--mode", "am"},
         [&](std::int64_t n) {
             const double t = static_cast<double>(n) / RATE;
             return 8000.0 * (1 + 0.5 * std::cos(2 * PI * 40 * t)) * carrierAt(at, n);
         },
         40,
         0.5 * half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.write("rec.wav", recording(c.signal));
        std::vector<std::string> arguments = {"demod", "rec.wav", "--offset",
                                              "200k",  "-o",      "out.wav"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        testing_support::RunResult result = scratch.runEdit(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const std::vector<double> audio = audioOf(scratch.read("out.wav"));
        const std::complex<double> tone =
            toneAt(audio, c.frequency, 48'000, audio.size() / 10, audio.size() - audio.size() / 10);
        EXPECT_NEAR(db(std::abs(tone) / c.level), 0, 0.1);
        if (c.frequency == 1000) {
            EXPECT_NEAR(std::arg(tone), 0, 0.005);  // a cosine: the deviation's own phase
        }
    }
}

// FM past a block of the channel (262,144 samples at 48 kHz) and past many of the pieces its
// phase steps are shared in: every sample of the middle as the ideal tone's, no click at any edge.
TEST(Demod, FmAudioLongerThanABlockIsTheToneSampleBySample) {
    constexpr std::uint32_t rate = 96'000;
    constexpr std::uint64_t frames = 7 * rate;  // 336,000 channel samples
    const std::int64_t at = 10'000;
    Scratch scratch;
    scratch.write("long.wav", recording(
                                  [&](std::int64_t n) {
                                      const double t = static_cast<double>(n) / rate;
                                      return 8000.0 *
                                             std::polar(1.0, 2 * PI * at * t +
                                                                 3.0 * std::sin(2 * PI * 1000 * t));
                                  },
                                  0, frames, rate));
    testing_support::RunResult result =
        scratch.runEdit({"demod", "long.wav", "--offset", "10k", "--mode", "fm", "--threads", "4",
                         "-o", "out.wav"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const std::vector<double> audio = audioOf(scratch.read("out.wav"));
    ASSERT_EQ(audio.size(), 7u * 48'000);
    const double level = 0.6 * 32767 * 0.5;
    double worst = 0;
    std::size_t where = 0;
    for (std::size_t k = 480; k + 480 < audio.size(); ++k) {
        const double ideal = level * std::cos(2 * PI * 1000 * static_cast<double>(k) / 48'000);
        if (std::abs(audio[k] - ideal) > worst) {
            worst = std::abs(audio[k] - ideal);
            where = k;
        }
    }
    // The audio filter's ripple and the rounding: a click would be thousands.
    EXPECT_LT(worst, 0.01 * level) << "at audio frame " << where;
}

// The names, lines and comments of the sidebands: the carrier asked for, not moved by the
// sideband; and demod at the recording's own rate.
TEST(Demod, SidebandsNamedByTheirCarrierAndTheRecordingsOwnRate) {
    Scratch scratch;
    scratch.write(
        "rec.wav",
        recording([](std::int64_t n) { return 6000.0 * carrierAt(201'000, n); }, 0, RATE / 10));
    for (const char* mode : {"usb", "lsb"}) {
        SCOPED_TRACE(mode);
        testing_support::RunResult result =
            scratch.runEdit({"demod", "rec.wav", "--centre", "137.7M", "--mode", mode});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const std::string name = std::string("rec.137700000Hz.") + mode + ".wav";
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(
            name + ": 2026-12-22T08:00:00.000Z to 2026-12-22T08:00:00.100Z, 4800 frames, RIFF; " +
            mode + ", 137700000 Hz, 48000 Hz audio from 2400000 Hz")))
            << result.output;
        EXPECT_NE(scratch.read(name).find(std::string("137700000 Hz ") + mode + " from rec.wav"),
                  std::string::npos);
    }
    testing_support::RunResult own = scratch.runEdit({"demod", "rec.wav", "--offset", "0", "--mode",
                                                      "fm", "--rate", "2400000", "-o", "own.wav"});
    EXPECT_EQ(own.exitStatus, 0) << own.output;
    EXPECT_EQ(audioOf(scratch.read("own.wav")).size(), RATE / 10);
}

}  // namespace
