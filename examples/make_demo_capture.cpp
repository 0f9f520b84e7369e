// Writes the demo capture: 8 s of 16-bit I/Q at 2 Msps over noise, with a steady carrier below
// the centre, a carrier that drifts as a passing satellite's does, a burst above the centre and a
// sweep across the band. Generated at build time rather than kept in the repository.
//
//   make_demo_capture FILE
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_capture FILE\n");
        return 2;
    }
    constexpr double RATE = 2'000'000;
    constexpr double SECONDS = 8;
    constexpr auto FRAMES = static_cast<std::uint64_t>(RATE * SECONDS);
    constexpr double TWO_PI = 2 * std::numbers::pi;
    std::ofstream out(argv[1], std::ios::binary);
    std::uint32_t noise = 12345;
    auto gaussian = [&] {  // the sum of four uniforms is near enough to normal for a picture
        double sum = 0;
        for (int i = 0; i < 4; ++i) {
            noise = noise * 1664525u + 1013904223u;
            sum += static_cast<double>(noise >> 8) / (1 << 24) - 0.5;
        }
        return sum;
    };
    double steady = 0, drifting = 0, burst = 0, sweep = 0;
    std::vector<std::int16_t> block;
    block.reserve(2 * 65536);
    for (std::uint64_t n = 0; n < FRAMES; ++n) {
        double t = static_cast<double>(n) / RATE;
        steady += TWO_PI * -600'000 / RATE;
        // Doppler: fast through the middle of the pass, slow at its ends.
        drifting += TWO_PI * (150'000 - 60'000 * std::tanh((t - SECONDS / 2) * 1.2)) / RATE;
        burst += TWO_PI * 420'000 / RATE;
        sweep += TWO_PI * (-900'000 + 1'800'000 * t / SECONDS) / RATE;
        double burstOn = t > 2.5 && t < 4.0 ? 1 : 0;
        std::complex<double> sample = 30.0 * std::polar(1.0, steady) +
                                      600.0 * std::polar(1.0, drifting) +
                                      burstOn * 1500.0 * std::polar(1.0, burst) +
                                      80.0 * std::polar(1.0, sweep) +
                                      std::complex<double>(300 * gaussian(), 300 * gaussian());
        block.push_back(static_cast<std::int16_t>(std::lround(sample.real())));
        block.push_back(static_cast<std::int16_t>(std::lround(sample.imag())));
        if (block.size() == block.capacity() || n + 1 == FRAMES) {
            // Little-endian on every machine this runs on; written byte by byte all the same.
            std::vector<char> bytes;
            bytes.reserve(block.size() * 2);
            for (std::int16_t value : block) {
                auto bits = static_cast<std::uint16_t>(value);
                bytes.push_back(static_cast<char>(bits & 0xFF));
                bytes.push_back(static_cast<char>(bits >> 8));
            }
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            block.clear();
        }
    }
    return out ? 0 : 1;
}
