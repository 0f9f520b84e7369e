// Times each variant of each inner loop on this processor, over buffers that stay in the cache:
// the ratios show what a vector version buys, and which one runs.
//
//   build/default/bench/capwav_kernel_bench [seconds a variant, default 0.5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "kernels/deinterleave.h"
#include "kernels/fir.h"
#include "kernels/shift.h"
#include "kernels/to_s16.h"

namespace {

// Runs `work` (which handles `items` values) for about `seconds`: values a second.
double rate(const std::function<void()>& work, double items, double seconds) {
    using Clock = std::chrono::steady_clock;
    work();  // warm
    std::uint64_t rounds = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    // The clock is read after each round, so the last one may overrun the time asked for.
    while (elapsed < seconds) {
        work();
        ++rounds;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Divides by the time really taken, not the time asked for: 1,000 rounds of 32,768 items in
    // 0.5 s give about 65.5 million a second.
    return items * static_cast<double>(rounds) / elapsed;
}

// Prints the speed and its ratio to the family's base: 2e9 a second against a base of 5e8 shows as
// 2000.0 M/s and 4.00x.
void report(std::string_view family, std::string_view name, double perSecond, double plain) {
    std::printf("%-13s %-9s %10.1f M/s  %5.2fx plain\n", std::string(family).c_str(),
                std::string(name).c_str(), perSecond / 1e6, perSecond / plain);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    constexpr std::size_t N = 16384;
    // A fixed seed gives each run the same data.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-30000.0f, 30000.0f);
    std::vector<float> floats(2 * N + kernels::FIR_PADDING + 4096);
    for (float& x : floats) {
        x = value(random);
    }
    std::vector<std::int16_t> iq(2 * N);
    for (std::int16_t& x : iq) {
        // The cast drops the fraction; ±30000 fits in 16 bits.
        x = static_cast<std::int16_t>(value(random));
    }
    std::vector<float> out(4 * N + 64);
    std::vector<std::int16_t> samples(2 * N);

    // A half-band's 10 non-zero taps at a stage of two phases.
    std::vector<float> taps(10, 0.1f);
    std::vector<std::size_t> offsets;
    for (std::size_t t = 0; t < taps.size(); ++t) {
        offsets.push_back(2 * t);
    }
    double plain = 0;
    for (const kernels::FirVariant& v : kernels::firVariants()) {
        // The unit is one tap applied to one float: 2 × 16,384 × 10 = 327,680 a round.
        double r = rate(
            [&] {
                v.run(taps.data(), offsets.data(), taps.size(), floats.data(), out.data(), 2 * N);
            },
            2.0 * N * taps.size(), seconds);
        // Zero marks a base not yet set, so the first variant listed becomes the base and shows
        // 1.00x.
        plain = plain == 0 ? r : plain;
        report("fir (taps)", v.name, r, plain);
    }
    std::vector<float> table(2 * N, 0.7071f);
    plain = 0;
    for (const kernels::ShiftVariant& v : kernels::shiftVariants()) {
        // Counts I/Q pairs, N a round, where to_s16 below counts single floats, 2N a round;
        // compare ratios, not speeds, across families.
        double r =
            rate([&] { v.run(iq.data(), N, nullptr, table.data(), out.data(), 0, 0); }, N, seconds);
        plain = plain == 0 ? r : plain;
        report("shift", v.name, r, plain);
    }
    plain = 0;
    for (const kernels::DeinterleaveVariant& v : kernels::deinterleaveVariants()) {
        // Deals N pairs into two phases of 8,192, whose starts lie 8,200 pairs apart in the
        // output.
        double r = rate([&] { v.run(floats.data(), N, 2, out.data(), N / 2 + 8); }, N, seconds);
        plain = plain == 0 ? r : plain;
        report("deinterleave", v.name, r, plain);
    }
    plain = 0;
    for (const kernels::ToS16Variant& v : kernels::toS16Variants()) {
        double r =
            rate([&] { v.run(floats.data(), 2 * N, 1.0f, samples.data()); }, 2.0 * N, seconds);
        plain = plain == 0 ? r : plain;
        report("to_s16", v.name, r, plain);
    }
    return 0;
}
