// Every variant of every operation against its plain version, at the values where they part:
// ties, limits, not-a-number, tails of every length, calls that start anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "kernels/deinterleave.h"
#include "kernels/fir.h"
#include "kernels/frame_sums.h"
#include "kernels/rotate.h"
#include "kernels/shift.h"
#include "kernels/to_s16.h"

namespace kernels {
namespace {

// The other tests take front() as the reference to compare with, and the choosers take back() as
// the fastest, so the order of each list matters. Where no vector variant runs, both ends are the
// same plain kernel.
TEST(Kernels, EachFamilyHasItsPlainVersionFirst) {
    EXPECT_EQ(firVariants().front().name, "plain");
    EXPECT_EQ(shiftVariants().front().name, "plain");
    EXPECT_EQ(deinterleaveVariants().front().name, "plain");
    EXPECT_EQ(toS16Variants().front().name, "plain");
    EXPECT_EQ(fir(), firVariants().back().run);
    EXPECT_EQ(toS16(), toS16Variants().back().run);
}

// The plain kernel is first held against a sum in doubles, then each variant against the plain
// one, so an error shared by all of them would still show.
TEST(Kernels, EachFirAgreesWithThePlainOne) {
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
    for (std::size_t taps : {1u, 8u, 43u, 201u}) {
        std::vector<float> values;
        std::vector<std::size_t> offsets;
        for (std::size_t t = 0; t < taps; ++t) {
            values.push_back(tap(random));
            // The offsets climb by 37 and wrap at 3000: tap 81 reads from 2997 and tap 82 from 34.
            // With 201 taps the farthest offset is therefore not the last one, which is why the
            // maximum is searched for below.
            offsets.push_back((t * 37) % 3000);
        }
        const std::size_t farthest = *std::max_element(offsets.begin(), offsets.end());
        // Counts on both sides of the 16 outputs that the SSE2 loop takes at a time and of the 32
        // that the AVX2 one takes in a 32-bit build. 1 and 15 are all tail; 100 and 2048 also fill
        // the 64-output blocks of the 64-bit build.
        for (std::size_t count : {1u, 15u, 16u, 31u, 32u, 33u, 100u, 2048u}) {
            // Exactly as many samples as a kernel may read: an overrun is the sanitizer's to see.
            std::vector<float> samples(farthest + count + FIR_PADDING);
            for (float& s : samples) {
                s = value(random);
            }
            std::vector<float> plain(count);
            firVariants().front().run(values.data(), offsets.data(), taps, samples.data(),
                                      plain.data(), count);
            for (std::size_t i = 0; i < count; ++i) {
                double exact = 0;
                for (std::size_t t = 0; t < taps; ++t) {
                    exact += static_cast<double>(values[t]) * samples[offsets[t] + i];
                }
                // The tolerance grows with the taps, as each product can reach 0.05 × 32768 and
                // each adds its rounding: about 0.014 for 8 taps, 0.33 for 201. An assertion,
                // because the variants are judged by these values next.
                ASSERT_NEAR(plain[i], exact, 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
            }
            for (const FirVariant& variant : firVariants()) {
                SCOPED_TRACE(std::string(variant.name) + ": " + std::to_string(taps) + " taps, " +
                             std::to_string(count) + " outputs");
                std::vector<float> fast(count);
                variant.run(values.data(), offsets.data(), taps, samples.data(), fast.data(),
                            count);
                for (std::size_t i = 0; i < count; ++i) {
                    EXPECT_NEAR(fast[i], plain[i], 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
                }
            }
        }
    }
}

// Each shifts every sample as the plain one does, to a float's rounding, wherever a call starts:
// the samples of one call equal those of calls one sample apart.
TEST(Kernels, EachShiftAgreesWithThePlainOneWhereverACallStarts) {
    // Full-scale samples, and a table of unit phasors at unrelated angles, one for each sample: a
    // kernel that paired a sample with its neighbour's entry would be far off.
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
    // A null anchor stands for no common turn, so the exact product uses 1 in its place; both ways
    // go through all the checks below.
    for (const float* anchor : {turn, static_cast<const float*>(nullptr)}) {
        const std::complex<double> a = anchor ? phasor : 1.0;
        for (std::size_t count : {1u, 7u, 8u, 9u, 100u}) {
            std::vector<float> plain(2 * count);
            shiftVariants().front().run(iq.data(), count, anchor, table.data(), plain.data(), 0, 0);
            for (std::size_t i = 0; i < count; ++i) {
                std::complex<double> exact = std::complex<double>(iq[2 * i], iq[2 * i + 1]) * a *
                                             std::complex<double>(table[2 * i], table[2 * i + 1]);
                // A product can reach 32768 × √2, about 46341, where neighbouring floats lie 1/256
                // apart, so 0.02 allows some five of those steps.
                ASSERT_NEAR(plain[2 * i], exact.real(), 0.02) << i;
                ASSERT_NEAR(plain[2 * i + 1], exact.imag(), 0.02) << i;
            }
            for (const ShiftVariant& variant : shiftVariants()) {
                SCOPED_TRACE(std::string(variant.name) + ": " + std::to_string(count) + " samples" +
                             (anchor ? "" : ", no anchor"));
                std::vector<float> fast(2 * count);
                variant.run(iq.data(), count, anchor, table.data(), fast.data(), 0, 0);
                for (std::size_t i = 0; i < 2 * count; ++i) {
                    EXPECT_NEAR(fast[i], plain[i], 0.02) << i;
                }
                // Samples and table advance together, so each sample keeps its phasor but falls in
                // another vector lane or in the tail. Equality is exact here, unlike against the
                // plain kernel: a tail computed in another way than the full vectors would fail.
                // Steps of 3 reach every position modulo 8 when count is 100.
                for (std::size_t start = 1; start < count; start += 3) {
                    std::vector<float> later(2 * (count - start));
                    variant.run(iq.data() + 2 * start, count - start, anchor,
                                table.data() + 2 * start, later.data(), 0, 0);
                    ASSERT_TRUE(std::equal(later.begin(), later.end(), fast.begin() + 2 * start))
                        << "from " << start;
                }
                // Dealt to two rows, from any place in them: the same values, each in its row.
                for (std::size_t first : {0u, 1u, 2u, 5u}) {
                    // Room for the samples from `first` on, halved between two rows, with at least
                    // one place to spare in each. For first 5 and count 9 that is 14 / 2 + 2 = 9
                    // places, of which the last sample, 13, takes place 6 of row 1.
                    const std::size_t stride = (first + count) / 2 + 2;
                    std::vector<float> rows(4 * stride, -1);
                    variant.run(iq.data(), count, anchor, table.data(), rows.data(), stride, first);
                    for (std::size_t k = 0; k < 2 * stride; ++k) {
                        std::size_t row = k / stride;
                        std::size_t place = k % stride;
                        // Place 3 of row 1 is sample 7 of the alternation; with `first` at 5 it
                        // must hold the call's sample 2. Places before `first` or past the end
                        // must still hold the -1 they were filled with, so a stray write is
                        // caught.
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

TEST(Kernels, EachDeinterleavePutsEverySampleInItsPhasesRow) {
    // Each float is its own index, so sample s is the pair (2s, 2s + 1) and a misplaced value
    // tells where it came from. None is negative, which leaves -1 free to mark untouched places.
    std::vector<float> in(2 * 500);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>(i);
    }
    // One phase goes to the plain loop even in the AVX2 variant, two take its shuffles, and more
    // take its four-load blocks of 4 × m samples. With 5 phases a block is 20 samples, so 40 ends
    // on a block and 41 leaves one over.
    for (std::size_t m : {1u, 2u, 3u, 5u, 7u}) {
        for (std::size_t count : {1u, 7u, 8u, 9u, 40u, 41u, 499u, 500u}) {
            const std::size_t stride = (count + m - 1) / m + 3;  // rows farther apart than needed
            for (const DeinterleaveVariant& variant : deinterleaveVariants()) {
                SCOPED_TRACE(std::string(variant.name) + ": " + std::to_string(m) + " phases, " +
                             std::to_string(count) + " samples");
                std::vector<float> rows(2 * stride * m, -1);
                variant.run(in.data(), count, m, rows.data(), stride);
                for (std::size_t p = 0; p < m; ++p) {
                    for (std::size_t i = 0; i < stride; ++i) {
                        // With 41 samples in 5 phases, row 0 has a ninth sample (0 + 8 × 5 = 40)
                        // and row 1 does not (41 is past the end). With fewer samples than phases,
                        // whole rows stay at -1.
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

TEST(Kernels, EachToS16RoundsHalfAwayFromZeroAndCountsWhatItLimits) {
    struct Case {
        float value;
        float gain;
        std::int16_t sample;
        bool limited;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The range is lopsided, so 1.0 × 32768 is limited and -1.0 × 32768 fits exactly. 8388609 is
    // 2^23 + 1, where a float has no fraction bits left to round.
    const Case cases[] = {
        {0.49999997f, 1, 0, false},  // x + 0.5 would round up to 1
        {0.5f, 1, 1, false},
        {-0.5f, 1, -1, false},
        {1.5f, 1, 2, false},
        {2.5f, 1, 3, false},
        {-2.5f, 1, -3, false},
        {-0.3f, 1, 0, false},
        {-0.0f, 1, 0, false},
        {32767.49f, 1, 32767, false},
        {32767.5f, 1, 32767, true},
        {-32768.5f, 1, -32768, true},
        {-32768.49f, 1, -32768, false},
        {1e9f, 1, 32767, true},
        {-1e9f, 1, -32768, true},
        {infinity, 1, 32767, true},
        {-infinity, 1, -32768, true},
        {nan, 1, 0, true},
        {8388609.0f, 1, 32767, true},
        {0.25f, 2, 1, false},             // the gain before the rounding: a tie
        {0.5f / 32768, 32768, 1, false},  // a float capture's ties
        {-2.5f / 32768, 32768, -3, false},
        {1.0f, 32768, 32767, true},
        {-1.0f, 32768, -32768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " × " + std::to_string(c.gain));
        // Alone, and in every lane of 19 copies with every tail.
        for (std::size_t count : {1u, 19u}) {
            // 19 leaves three over after groups of 4, 8 or 16, so the same value meets both full
            // vectors and a tail.
            std::vector<float> in(count, c.value);
            for (const ToS16Variant& variant : toS16Variants()) {
                std::vector<std::int16_t> out(count);
                // All copies are alike, so either every one is limited or none is.
                EXPECT_EQ(variant.run(in.data(), count, c.gain, out.data()), c.limited ? count : 0u)
                    << variant.name;
                EXPECT_EQ(out, std::vector<std::int16_t>(count, c.sample)) << variant.name;
            }
        }
    }
}

// Every variant's sums equal the plain one's, exactly, for runs of every length around the
// vector steps and runs, at full scale (where 32 bits would overflow) and at random.
TEST(Kernels, EachFrameSumsIsExact) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> noise(2 * 3000);
    for (std::int16_t& x : noise) {
        x = static_cast<std::int16_t>(value(random));
    }
    // At 3000 frames the place-weighted sum is -32768 × 4498500, about -1.5 × 10^11, far outside
    // 32 bits.
    std::vector<std::int16_t> loud(2 * 3000, -32768);
    EXPECT_EQ(frameSumsVariants().front().name, "plain");
    for (const std::vector<std::int16_t>* iq : {&noise, &loud}) {
        // The AVX2 variant works in runs of 512 frames, eight a step. 511 is a short run with
        // seven frames left, 513 a full run and one frame, 1031 two runs and seven; 3000 ends in a
        // short run with nothing left.
        for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 511u, 512u, 513u, 1024u, 1031u, 3000u}) {
            std::int64_t plain[4];
            frameSumsVariants().front().run(iq->data(), count, plain);
            std::int64_t expected[4] = {0, 0, 0, 0};
            for (std::size_t n = 0; n < count; ++n) {
                expected[0] += (*iq)[2 * n];
                expected[1] += (*iq)[2 * n + 1];
                expected[2] += static_cast<std::int64_t>(n) * (*iq)[2 * n];
                expected[3] += static_cast<std::int64_t>(n) * (*iq)[2 * n + 1];
            }
            for (const FrameSumsVariant& variant : frameSumsVariants()) {
                SCOPED_TRACE(std::string(variant.name) + ", " + std::to_string(count) + " frames");
                // Left unset on purpose of the check: a kernel must clear the sums itself, even
                // for 0 frames.
                std::int64_t sums[4];
                variant.run(iq->data(), count, sums);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(sums[k], expected[k]) << k;
                    EXPECT_EQ(sums[k], plain[k]) << k;
                }
            }
        }
    }
}

// Every rotate variant gives the plain one's bits, lanes and samples, for counts around the
// groups of eight.
TEST(Kernels, EachRotateGivesThePlainOnesBits) {
    EXPECT_EQ(rotateVariants().front().name, "plain");
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-30000, 30000);
    std::vector<float> samples(2 * 300);
    for (float& x : samples) {
        x = value(random);
    }
    // The eight lanes start 0.1 radian apart and the step is 0.8, eight of those, so lane 0 goes
    // on from 0 to 0.8 just after lane 7's 0.7. The negative sines make the turn clockwise.
    float start[16];
    for (int j = 0; j < 8; ++j) {
        start[2 * j] = std::cos(0.1f * static_cast<float>(j));
        start[2 * j + 1] = -std::sin(0.1f * static_cast<float>(j));
    }
    const float step[2] = {std::cos(0.8f), -std::sin(0.8f)};
    for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 64u, 299u}) {
        // The kernels turn the samples in place and are handed the lanes to change, so each run
        // gets fresh copies of both.
        std::vector<float> plain = samples;
        float plainLanes[16];
        std::copy(start, start + 16, plainLanes);
        rotateVariants().front().run(plain.data(), count, plainLanes, step);
        for (const RotateVariant& variant : rotateVariants()) {
            SCOPED_TRACE(std::string(variant.name) + ", " + std::to_string(count));
            std::vector<float> turned = samples;
            float lanes[16];
            std::copy(start, start + 16, lanes);
            variant.run(turned.data(), count, lanes, step);
            // The whole buffer is compared, including the samples past `count`, so a variant that
            // turned a full group of eight at the tail would fail.
            EXPECT_EQ(turned, plain);
            // The lanes must match as well, or a later call carrying on from them would part from
            // the plain kernel.
            EXPECT_TRUE(std::equal(lanes, lanes + 16, plainLanes));
        }
    }
}

}  // namespace
}  // namespace kernels
