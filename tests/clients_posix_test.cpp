// What capwav-edit gives out, read by the programs it is given out for. Each test skips, saying
// why, where its client is not installed (.ci/run installs them).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "tests/scratch.h"

namespace {

using testing_support::Scratch;

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Every line a command prints.
std::vector<std::string> linesOf(const std::string& command) {
    std::vector<std::string> lines;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line = buffer;
            lines.push_back(line.substr(0, line.find('\n')));
        }
        ::pclose(pipe);
    }
    return lines;
}

// The codes rtl_433's flex decoder finds in a file, as "{16}b38f".
std::vector<std::string> decodedBy433(const Scratch& scratch, const std::string& name) {
    std::vector<std::string> codes;
    for (const std::string& line :
         linesOf("cd '" + scratch.work().string() + "' && rtl_433 -r '" + name +
                 "' -X 'n=capwav,m=OOK_PWM,s=500,l=1000,r=5000' -F json 2>/dev/null")) {
        std::size_t at = line.find("\"codes\" : [\"");
        if (at != std::string::npos) {
            codes.push_back(line.substr(at + 12, line.find('"', at + 12) - at - 12));
        }
    }
    return codes;
}

// An on-off-keyed signal, as a key fob sends one (pulses of 500 µs for a 1, 1000 µs for a 0),
// three times: rtl_433 decodes the exported .cu8 and .cs16 as it does the capture they came from.
TEST(Clients, Rtl433DecodesTheExportsAsTheCapture) {
    if (!installed("rtl_433")) {
        GTEST_SKIP() << "rtl_433 is not installed (Debian's rtl-433)";
    }
    constexpr double RATE = 250'000;
    std::string capture;
    std::uint64_t n = 0;
    auto span = [&](bool on, double microseconds) {
        for (auto k = static_cast<std::uint64_t>(RATE * microseconds / 1e6); k > 0; --k, ++n) {
            double phase = 2 * std::numbers::pi * 30'000 * static_cast<double>(n) / RATE;
            capture += static_cast<char>(on ? std::lround(127.5 + 100 * std::cos(phase)) : 128);
            capture += static_cast<char>(on ? std::lround(127.5 + 100 * std::sin(phase)) : 128);
        }
    };
    span(false, 5000);
    for (int packet = 0; packet < 3; ++packet) {
        for (char bit : std::string("1011001110001111")) {
            span(true, bit == '1' ? 500 : 1000);
            span(false, bit == '1' ? 1000 : 500);
        }
        span(false, 10'000);
    }
    Scratch scratch;
    scratch.write("pass_433920000Hz_250000sps.cu8", capture);
    ASSERT_EQ(scratch
                  .runEdit({"import", "pass_433920000Hz_250000sps.cu8", "--start",
                            "2026-12-22T08:00:00Z", "-o", "pass.wav"})
                  .exitStatus,
              0);
    ASSERT_EQ(scratch.runEdit({"export", "pass.wav", "--type", "cu8"}).exitStatus, 0);
    ASSERT_EQ(scratch.runEdit({"export", "pass.wav"}).exitStatus, 0);
    const std::vector<std::string> original =
        decodedBy433(scratch, "pass_433920000Hz_250000sps.cu8");
    ASSERT_EQ(original, std::vector<std::string>(3, "{16}b38f"));
    EXPECT_EQ(decodedBy433(scratch, "pass_20261222_080000Z_433920000Hz_250000sps.cu8"), original);
    EXPECT_EQ(decodedBy433(scratch, "pass_20261222_080000Z_433920000Hz_250000sps.cs16"), original);
}

// The packets direwolf's atest decodes from an audio file: its closing count.
int decodedByAtest(const Scratch& scratch, const std::string& name) {
    int count = -1;
    for (const std::string& line :
         linesOf("cd '" + scratch.work().string() + "' && atest '" + name + "' 2>&1")) {
        if (line.find(" packets decoded in ") != std::string::npos) {
            count = std::atoi(line.c_str());
        }
    }
    return count;
}

// AFSK 1200 packets that gen_packets made, FM-modulated at ±3 kHz into a 2.4 Msps recording
// between two neighbours 25 kHz away and 20 dB stronger: demod --mode fm gives audio from which
// atest decodes every packet it decodes from gen_packets' own.
TEST(Clients, DirewolfDecodesTheDemodulatedPackets) {
    if (!installed("gen_packets") || !installed("atest")) {
        GTEST_SKIP() << "gen_packets and atest are not installed (Debian's direwolf)";
    }
    Scratch scratch;
    std::string messages;
    for (int i = 1; i <= 10; ++i) {
        messages += "N0CALL-" + std::to_string(i) + ">APRS,WIDE2-2:!4237.14NS07120.83W#packet " +
                    std::to_string(i) + "\n";
    }
    scratch.write("packets.txt", messages);
    ASSERT_EQ(std::system(("cd '" + scratch.work().string() +
                           "' && gen_packets -r 48000 -o afsk.wav packets.txt > /dev/null 2>&1")
                              .c_str()),
              0);
    const int sent = decodedByAtest(scratch, "afsk.wav");
    ASSERT_EQ(sent, 10);
    // Its samples, after the "data" chunk's header.
    const std::string afsk = scratch.read("afsk.wav");
    const std::size_t data = afsk.find("data") + 8;
    std::vector<double> audio;
    for (std::size_t at = data; at + 2 <= afsk.size(); at += 2) {
        audio.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(afsk[at]) |
                                                  static_cast<std::uint8_t>(afsk[at + 1]) << 8));
    }
    constexpr std::uint32_t RATE = 2'400'000;
    constexpr int PER_AUDIO = RATE / 48'000;
    const double peak = *std::max_element(audio.begin(), audio.end());
    std::string iq;
    iq.reserve(audio.size() * PER_AUDIO * 4);
    double phase = 0;  // the packets' carrier, 150 kHz up, in turns
    std::uint64_t n = 0;
    for (double a : audio) {
        for (int k = 0; k < PER_AUDIO; ++k, ++n) {
            phase += (150'000 + 3'000 * a / peak) / RATE;
            phase -= std::floor(phase);
            std::complex<double> z = std::polar(1000.0, 2 * std::numbers::pi * phase);
            for (double f : {125'000.0, 175'000.0}) {
                const double turn = f * static_cast<double>(n % RATE) / RATE;
                z += std::polar(10'000.0, 2 * std::numbers::pi * (turn - std::floor(turn)));
            }
            iq += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.real())));
            iq += testing_support::sample16(static_cast<std::int32_t>(std::lround(z.imag())));
        }
    }
    const auto start =
        testing_support::TimePoint{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    scratch.write("pass.wav", testing_support::capwavWave(iq, RATE, 144'650'000, start, start));
    testing_support::RunResult result = scratch.runEdit(
        {"demod", "pass.wav", "--offset", "150k", "--mode", "fm", "-o", "heard.wav"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(decodedByAtest(scratch, "heard.wav"), sent);
}

}  // namespace
