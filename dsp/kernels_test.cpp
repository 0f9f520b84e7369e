/*
 * Checks the kernels at three levels: the plain FIR and shift against double-precision sums, the
 * other variants against the plain ones within a float's rounding, and the deal and the 16-bit
 * conversion against exact expected values. Sample counts sit on and beside multiples of eight,
 * sixteen and thirty-two, so that both whole blocks and leftovers run. Output rows are filled with
 * -1 beforehand, which exposes a write outside a sample's proper place. The random generators have
 * fixed seeds, so a failure repeats.
 */
#include "dsp/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>

namespace dsp {
namespace {

TEST(Kernels, EachFirAgreesWithThePlainOne) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
    // Room for the farthest read: an offset below 3000 plus 2048 outputs stays well inside 8000,
    // with FIR_PADDING more at the end.
    std::vector<float> samples(8000 + FIR_PADDING);
    for (float& s : samples) {
        s = value(random);
    }
    ASSERT_EQ(availableKernels().front().name, "plain");
    for (std::size_t taps : {1u, 8u, 43u, 201u}) {
        std::vector<float> values;
        std::vector<std::size_t> offsets;
        for (std::size_t t = 0; t < taps; ++t) {
            values.push_back(tap(random));
            // Offsets scatter and fall back instead of rising steadily: tap 81 reads from 2997 and
            // tap 82 from 34. A kernel must therefore take each tap's offset as given, aligned or
            // not.
            offsets.push_back((t * 37) % 3000);
        }
        for (std::size_t count : {1u, 15u, 16u, 31u, 32u, 33u, 100u, 2048u}) {
            std::vector<float> plain(count);
            plainKernel().fir(values.data(), offsets.data(), taps, samples.data(), plain.data(),
                              count);
            // The plain kernel is itself checked first, against a sum in double, as the other
            // variants are then judged by its output.
            for (std::size_t i = 0; i < count; ++i) {
                double exact = 0;
                for (std::size_t t = 0; t < taps; ++t) {
                    exact += static_cast<double>(values[t]) * samples[offsets[t] + i];
                }
                // The tolerance grows with the number of taps, as rounding error can: about 0.33
                // for 201 taps at full scale.
                ASSERT_NEAR(plain[i], exact, 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
            }
            for (const Kernel& kernel : availableKernels()) {
                SCOPED_TRACE(std::string(kernel.name) + ": " + std::to_string(taps) + " taps, " +
                             std::to_string(count) + " outputs");
                std::vector<float> fast(count);
                kernel.fir(values.data(), offsets.data(), taps, samples.data(), fast.data(), count);
                for (std::size_t i = 0; i < count; ++i) {
                    EXPECT_NEAR(fast[i], plain[i], 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
                }
            }
        }
    }
}

// Each shift turns every sample as the plain one does, to a float's rounding, wherever a call
// starts: the samples of one call equal those of calls one sample apart.
TEST(Kernels, EachShiftAgreesWithThePlainOneWhereverACallStarts) {
    std::mt19937 random(4);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    std::vector<std::int16_t> iq(2 * 100);
    for (std::int16_t& x : iq) {
        x = static_cast<std::int16_t>(value(random));
    }
    std::vector<float> table;
    for (std::size_t i = 0; i < 100; ++i) {
        std::complex<double> entry = std::polar(1.0, angle(random));
        table.push_back(static_cast<float>(entry.real()));
        table.push_back(static_cast<float>(entry.imag()));
    }
    const std::complex<double> phasor = std::polar(1.0, 2.5);
    const float turn[2] = {static_cast<float>(phasor.real()), static_cast<float>(phasor.imag())};
    // A null anchor means no extra turn, so the expected value then multiplies by 1 and only the
    // table turns the samples.
    for (const float* anchor : {turn, static_cast<const float*>(nullptr)}) {
        const std::complex<double> a = anchor ? phasor : 1.0;
        for (std::size_t count : {1u, 7u, 8u, 9u, 100u}) {
            std::vector<float> plain(2 * count);
            plainKernel().shift(iq.data(), count, anchor, table.data(), plain.data(), 0, 0);
            for (std::size_t i = 0; i < count; ++i) {
                std::complex<double> exact = std::complex<double>(iq[2 * i], iq[2 * i + 1]) * a *
                                             std::complex<double>(table[2 * i], table[2 * i + 1]);
                // Outputs can reach about 46341, where neighbouring floats are 1/256 apart, so
                // 0.02 allows some five steps of rounding.
                ASSERT_NEAR(plain[2 * i], exact.real(), 0.02) << i;
                ASSERT_NEAR(plain[2 * i + 1], exact.imag(), 0.02) << i;
            }
            for (const Kernel& kernel : availableKernels()) {
                SCOPED_TRACE(std::string(kernel.name) + ": " + std::to_string(count) + " samples" +
                             (anchor ? "" : ", no anchor"));
                std::vector<float> fast(2 * count);
                kernel.shift(iq.data(), count, anchor, table.data(), fast.data(), 0, 0);
                for (std::size_t i = 0; i < 2 * count; ++i) {
                    EXPECT_NEAR(fast[i], plain[i], 0.02) << i;
                }
                // Starts of 1, 4, 7 and so on move each sample to another place within a block, so
                // block code and leftover code both meet it.
                for (std::size_t start = 1; start < count; start += 3) {
                    std::vector<float> later(2 * (count - start));
                    kernel.shift(iq.data() + 2 * start, count - start, anchor,
                                 table.data() + 2 * start, later.data(), 0, 0);
                    // Equality here is exact, unlike the tolerance above: a variant whose leftover
                    // loop rounded differently from its block loop would fail, and a channel's
                    // output would depend on how its input was cut into calls.
                    ASSERT_TRUE(std::equal(later.begin(), later.end(), fast.begin() + 2 * start))
                        << "from " << start;
                }
                // Dealt to two rows, from any place in them: the same values, each in its row.
                for (std::size_t first : {0u, 1u, 2u, 5u}) {
                    // Each row has at least one place to spare past the last dealt sample, so an
                    // overrun shows up as a lost -1.
                    const std::size_t stride = (first + count) / 2 + 2;
                    std::vector<float> rows(4 * stride, -1);
                    kernel.shift(iq.data(), count, anchor, table.data(), rows.data(), stride,
                                 first);
                    for (std::size_t k = 0; k < 2 * stride; ++k) {
                        std::size_t row = k / stride;
                        std::size_t place = k % stride;
                        // Inverts the dealing: even positions go to row 0 and odd ones to row 1.
                        // With `first` 5, sample 0 has position 5 and lands in row 1 at place 2,
                        // and the places before it must keep their -1.
                        std::size_t j = 2 * place + row;  // the sample there, from `first` on
                        bool dealt = j >= first && j < first + count;
                        for (std::size_t part = 0; part < 2; ++part) {
                            ASSERT_EQ(rows[2 * k + part], dealt ? fast[2 * (j - first) + part] : -1)
                                << "row " << row << ", place " << place << ", from " << first;
                        }
                    }
                }
            }
        }
    }
}

TEST(Kernels, EachDealPutsEverySampleInItsPhasesRow) {
    std::vector<float> in(2 * 500);
    // Each float is its own index, exact in a float and never -1, so a misplaced value tells where
    // it came from.
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>(i);
    }
    for (std::size_t m : {1u, 2u, 3u, 5u, 7u}) {
        for (std::size_t count : {1u, 7u, 8u, 9u, 40u, 41u, 499u, 500u}) {
            const std::size_t stride = (count + m - 1) / m + 3;  // rows farther apart than needed
            for (const Kernel& kernel : availableKernels()) {
                SCOPED_TRACE(std::string(kernel.name) + ": " + std::to_string(m) + " phases, " +
                             std::to_string(count) + " samples");
                std::vector<float> rows(2 * stride * m, -1);
                kernel.deal(in.data(), count, m, rows.data(), stride);
                for (std::size_t p = 0; p < m; ++p) {
                    for (std::size_t i = 0; i < stride; ++i) {
                        // Row p takes every m-th sample from p on: with m = 3, sample 7 is in row
                        // 1 at place 2. When count is not a multiple of m the later rows are one
                        // shorter, and their tails must stay -1.
                        bool dealt = p + i * m < count;
                        float re = dealt ? in[2 * (p + i * m)] : -1;
                        float im = dealt ? in[2 * (p + i * m) + 1] : -1;
                        ASSERT_EQ(rows[2 * (p * stride + i)], re) << "row " << p << ", " << i;
                        ASSERT_EQ(rows[2 * (p * stride + i) + 1], im) << "row " << p << ", " << i;
                    }
                }
            }
        }
    }
}

TEST(Kernels, EachRoundsHalfAwayFromZeroAndCountsWhatItLimits) {
    struct Case {
        float value;
        std::int16_t sample;
        bool limited;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.49999997f, 0, false},  // x + 0.5 would round up to 1
        {0.5f, 1, false},
        {-0.5f, -1, false},
        {1.5f, 2, false},
        {2.5f, 3, false},
        {-2.5f, -3, false},
        {-0.3f, 0, false},
        {32767.49f, 32767, false},
        {32767.5f, 32767, true},
        {-32768.5f, -32768, true},
        {-32768.49f, -32768, false},
        {1e9f, 32767, true},
        {-1e9f, -32768, true},
        {infinity, 32767, true},
        {-infinity, -32768, true},
        {nan, 0, true},
        {8388609.0f, 32767, true},
    };
    // The cases, then each again in every lane and at every tail length.
    std::vector<float> in;
    // Seventeen cases is one more than a multiple of eight, so each copy moves every case on by
    // one lane; nine copies take each through all eight lanes of a block of eight. Reordering the
    // cases is harmless, but adding one changes this.
    for (int copy = 0; copy < 9; ++copy) {
        for (const Case& c : cases) {
            in.push_back(c.value);
        }
    }
    for (const Kernel& kernel : availableKernels()) {
        for (std::size_t count : {std::size(cases), in.size()}) {
            SCOPED_TRACE(std::string(kernel.name) + ": " + std::to_string(count) + " values");
            std::vector<std::int16_t> out(count);
            std::uint64_t limited = kernel.samples(in.data(), count, 1.0f, out.data());
            std::uint64_t expected = 0;
            for (std::size_t i = 0; i < count; ++i) {
                // Both lengths are whole multiples of the case list, so the index wraps back to
                // the case that filled this place.
                const Case& c = cases[i % std::size(cases)];
                ASSERT_EQ(out[i], c.sample) << c.value << " at " << i;
                // Adds one for each limited case, NaN included, so the returned count is checked
                // as well as the samples.
                expected += c.limited;
            }
            EXPECT_EQ(limited, expected);
        }
    }
    // The gain is applied before rounding: 0.25 × 2 is a tie.
    std::vector<float> quarter(19, 0.25f);
    for (const Kernel& kernel : availableKernels()) {
        std::vector<std::int16_t> out(quarter.size());
        // Nineteen values leave three after two blocks of eight, so the gain must reach the
        // leftovers too. A result of 0 would mean that the value was rounded before it was scaled.
        EXPECT_EQ(kernel.samples(quarter.data(), quarter.size(), 2.0f, out.data()), 0u);
        EXPECT_EQ(out, std::vector<std::int16_t>(quarter.size(), 1)) << kernel.name;
    }
}

}  // namespace
}  // namespace dsp
