// What capwav-edit gives out, read by the programs it is given out for. Each test skips, saying
// why, where its client is not installed (.ci/run installs them).
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
