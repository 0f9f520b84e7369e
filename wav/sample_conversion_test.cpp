#include "wav/sample_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "tests/support.h"

namespace wav {
namespace {

// A capture in memory that hands out a few bytes a read, so that conversions meet reads that
// end inside a float.
using testing_support::MemorySource;

using testing_support::floatBytes;
using testing_support::sample16;

// Everything the converting source gives, read in `chunk`-byte requests.
std::string readAll(ConvertingSource& source, std::size_t chunk) {
    std::string out;
    std::vector<std::byte> buffer(chunk);
    while (platform::Expected<std::size_t> count = source.read(buffer)) {
        if (*count == 0) {
            break;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), *count);
    }
    return out;
}

TEST(ConvertingSource, EveryEightBitValueBecomesItsSixteenBitSample) {
    std::string every;
    for (int v = 0; v < 256; ++v) {
        every += static_cast<char>(v);
    }
    every += '\x7F';  // an odd length: the last I has no Q
    for (SampleFormat format : {SampleFormat::unsigned8, SampleFormat::signed8}) {
        SCOPED_TRACE(conversionName(format));
        std::string expected;
        for (unsigned char v : every) {
            expected +=
                sample16(format == SampleFormat::unsigned8 ? (v - 128) * 256
                                                           : static_cast<std::int8_t>(v) * 256);
        }
        for (std::size_t chunk : {std::size_t{2}, std::size_t{30}, std::size_t{1 << 20}}) {
            MemorySource capture(every, 0, 7);
            ConvertingSource converted(capture, format);
            EXPECT_EQ(converted.length(), 2 * every.size());
            EXPECT_TRUE(testing_support::sameBytes(readAll(converted, chunk), expected)) << chunk;
            EXPECT_EQ(converted.clipped(), 0u);
            EXPECT_EQ(converted.leftOut(), 0u);
        }
    }
}

TEST(ConvertingSource, FloatsRoundHalfAwayFromZeroAndClip) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        std::int32_t sample;
        bool clipped;
    } cases[] = {
        {1.0f, 32767, true},  // +1.0 is a step past the largest sample
        {-1.0f, -32768, false},
        {std::nextafter(1.0f, 0.0f), 32767, true},  // 32767.998 rounds to 32768
        {32767.5f / 32768, 32767, true},            // rounds to 32768
        {32767.49f / 32768, 32767, false},
        {std::nextafter(-1.0f, -2.0f), -32768, false},  // rounds to -32768 still
        {-32768.5f / 32768, -32768, true},
        {inf, 32767, true},
        {-inf, -32768, true},
        {std::numeric_limits<float>::quiet_NaN(), 0, true},
        {0.0f, 0, false},
        {-0.0f, 0, false},
        {1.0f / 65536, 1, false},  // a tie: half away from zero
        {-1.0f / 65536, -1, false},
        {3.0f / 65536, 2, false},
        {1234.0f / 32768, 1234, false},
        {0.49999997f / 32768, 0, false},
        {7.0f, 32767, true},
    };
    std::vector<float> values;
    std::string expected;
    std::uint64_t clipped = 0;
    for (const Case& c : cases) {
        values.push_back(c.x);
        expected += sample16(c.sample);
        clipped += c.clipped ? 1 : 0;
        if (std::isfinite(c.x) && !c.clipped) {
            // The rule stated in the simplest way there is.
            EXPECT_EQ(std::lround(static_cast<double>(c.x) * 32768), c.sample) << c.x;
        }
    }
    // Alone, each goes the way of the last few samples of a read; together, most go eight at a
    // time where the processor has vectors for it.
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string one = floatBytes({values[i]});
        std::vector<std::byte> sample(2);
        EXPECT_EQ(convertSamples(SampleFormat::float32, std::as_bytes(std::span{one}), sample),
                  cases[i].clipped ? 1u : 0u)
            << values[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sample.data()), 2),
                  sample16(cases[i].sample))
            << values[i];
    }
    for (std::size_t tail : {0, 3}) {
        SCOPED_TRACE(tail);
        std::string bytes = floatBytes(values) + std::string(tail, '\x55');
        MemorySource capture(bytes, 0, 5);  // reads end inside floats
        ConvertingSource converted(capture, SampleFormat::float32);
        EXPECT_EQ(converted.length(), expected.size());
        EXPECT_TRUE(testing_support::sameBytes(readAll(converted, 6), expected));
        EXPECT_EQ(converted.clipped(), clipped);
        EXPECT_EQ(converted.leftOut(), tail);
        EXPECT_EQ(converted.captureBytesBehind(expected.size()), bytes.size());
        EXPECT_EQ(converted.captureBytesBehind(4), 8u);
    }
}

// Ties at +-(k + 0.5) / 32768 go away from zero, not to the even neighbour, also where eight
// samples are converted at a time: one call of twelve, so that the first eight go that way where
// the processor has it and the last four one by one.
TEST(ConvertingSource, TiesGoAwayFromZeroEightAtATime) {
    const float ties[] = {0.5f, -0.5f, 2.5f, -2.5f};
    const std::int32_t rounded[] = {1, -1, 3, -3};
    std::vector<float> values;
    std::string expected;
    for (int copy = 0; copy < 3; ++copy) {
        for (std::size_t i = 0; i < 4; ++i) {
            values.push_back(ties[i] / 32768);
            expected += sample16(rounded[i]);
        }
    }
    std::string bytes = floatBytes(values);
    std::vector<std::byte> out(expected.size());
    EXPECT_EQ(convertSamples(SampleFormat::float32, std::as_bytes(std::span{bytes}), out), 0u);
    EXPECT_TRUE(testing_support::sameBytes(
        std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), expected));
}

TEST(ConvertingSource, AFloatCopyOfSixteenBitSamplesComesBackExactly) {
    std::vector<float> values;
    std::string expected;
    for (std::int32_t n = -32768; n <= 32767; ++n) {
        values.push_back(static_cast<float>(n) / 32768);
        expected += sample16(n);
    }
    MemorySource capture(floatBytes(values), 0, 1 << 20);
    ConvertingSource converted(capture, SampleFormat::float32);
    EXPECT_TRUE(testing_support::sameBytes(readAll(converted, 1 << 20), expected));
    EXPECT_EQ(converted.clipped(), 0u);
    // Read by offset too, from a sample in the middle.
    std::vector<std::byte> two(2);
    ASSERT_EQ(converted.readAt(2 * 32768 + 2, two).value_or(0), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(two.data()), 2), sample16(1));
}

// `value`'s low `width` bytes in the order given.
std::string bytesOf(std::uint64_t value, std::size_t width, bool bigEndian) {
    std::string bytes;
    for (std::size_t i = 0; i < width; ++i) {
        std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes += static_cast<char>(value >> shift);
    }
    return bytes;
}

// Each of the wider kinds by its own formula, at its extremes and its ties, in both byte orders;
// read through the converting source in reads that end inside a sample, too.
TEST(ConvertingSource, EveryKindBecomesSixteenBitsByItsFormula) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SampleFormat little;
        std::optional<SampleFormat> big;  // the same kind, big-endian
        std::size_t width;
        std::uint64_t value;  // the sample's bits
        std::int32_t sample;
        bool clipped;
    } cases[] = {
        {SampleFormat::signed16, SampleFormat::signed16be, 2, 0x0102, 0x0102, false},
        {SampleFormat::signed16, SampleFormat::signed16be, 2, 0x8000, -32768, false},
        {SampleFormat::signed16, SampleFormat::signed16be, 2, 0xFFFF, -1, false},
        {SampleFormat::unsigned16, SampleFormat::unsigned16be, 2, 0, -32768, false},
        {SampleFormat::unsigned16, SampleFormat::unsigned16be, 2, 0x8001, 1, false},
        {SampleFormat::unsigned16, SampleFormat::unsigned16be, 2, 0xFFFF, 32767, false},
        {SampleFormat::signed24, {}, 3, 0x7FFFFF, 32767, true},  // 32767.996 is limited
        {SampleFormat::signed24, {}, 3, 0x800000, -32768, false},
        {SampleFormat::signed24, {}, 3, 128, 1, false},  // ties away from zero
        {SampleFormat::signed24, {}, 3, 0x1000000 - 128, -1, false},
        {SampleFormat::signed24, {}, 3, 127, 0, false},
        {SampleFormat::signed24, {}, 3, 640, 3, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 0x7FFFFFFF, 32767, true},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 0x80000000, -32768, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 32768, 1, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 0x100000000 - 32768, -1, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 32767, 0, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 163840, 3, false},
        {SampleFormat::signed32, SampleFormat::signed32be, 4, 0x100000000 - 163840, -3, false},
        {SampleFormat::unsigned32, SampleFormat::unsigned32be, 4, 0, -32768, false},
        {SampleFormat::unsigned32, SampleFormat::unsigned32be, 4, 0x80000000, 0, false},
        {SampleFormat::unsigned32, SampleFormat::unsigned32be, 4, 0x80008000, 1, false},
        {SampleFormat::unsigned32, SampleFormat::unsigned32be, 4, 0xFFFFFFFF, 32767, true},
        {SampleFormat::float32, SampleFormat::float32be, 4, std::bit_cast<std::uint32_t>(1.0f),
         32767, true},
        {SampleFormat::float32, SampleFormat::float32be, 4,
         std::bit_cast<std::uint32_t>(-2.5f / 32768), -3, false},
        {SampleFormat::float64, SampleFormat::float64be, 8, std::bit_cast<std::uint64_t>(1.0),
         32767, true},
        {SampleFormat::float64, SampleFormat::float64be, 8, std::bit_cast<std::uint64_t>(-1.0),
         -32768, false},
        {SampleFormat::float64, SampleFormat::float64be, 8,
         std::bit_cast<std::uint64_t>(2.5 / 32768), 3, false},
        {SampleFormat::float64, SampleFormat::float64be, 8,
         std::bit_cast<std::uint64_t>(-0.5 / 32768), -1, false},
        {SampleFormat::float64, SampleFormat::float64be, 8,
         std::bit_cast<std::uint64_t>(32767.49 / 32768), 32767, false},
        {SampleFormat::float64, SampleFormat::float64be, 8,
         std::bit_cast<std::uint64_t>(-32768.5 / 32768), -32768, true},
        {SampleFormat::float64, SampleFormat::float64be, 8, std::bit_cast<std::uint64_t>(nan), 0,
         true},
        {SampleFormat::float64, SampleFormat::float64be, 8, std::bit_cast<std::uint64_t>(-inf),
         -32768, true},
    };
    std::map<SampleFormat, std::pair<std::string, std::string>> streams;  // bytes, samples
    for (const Case& c : cases) {
        for (bool big : {false, true}) {
            if (big && !c.big) {
                continue;
            }
            SampleFormat format = big ? *c.big : c.little;
            SCOPED_TRACE(std::string(conversionName(format)) + " " + std::to_string(c.value));
            ASSERT_EQ(bytesPerSample(format), c.width);
            std::string in = bytesOf(c.value, c.width, big);
            std::vector<std::byte> out(2);
            EXPECT_EQ(convertSamples(format, std::as_bytes(std::span{in}), out),
                      c.clipped ? 1u : 0u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 2),
                      sample16(c.sample));
            streams[format].first += in;
            streams[format].second += sample16(c.sample);
        }
    }
    streams.erase(SampleFormat::signed16);  // copied as it stands, an odd byte too
    for (const auto& [format, stream] : streams) {
        SCOPED_TRACE(conversionName(format));
        MemorySource capture(stream.first + "\x01", 0, 5);  // and a byte short of a sample
        ConvertingSource converted(capture, format);
        EXPECT_EQ(converted.length(), stream.second.size());
        EXPECT_TRUE(testing_support::sameBytes(readAll(converted, 6), stream.second));
        EXPECT_EQ(converted.leftOut(), 1u);
    }
}

// A long run of samples of every kind, in both byte orders, converted in one call and through
// the source in large reads: each sample lands where it would alone. A kind converted in steps
// or lanes shows a step written to the wrong place.
TEST(ConvertingSource, ARunOfManySamplesLandsSampleBySample) {
    constexpr std::size_t SAMPLES = 1500;
    const SampleFormat formats[] = {
        SampleFormat::unsigned8,    SampleFormat::signed8,    SampleFormat::float32,
        SampleFormat::float32be,    SampleFormat::signed16be, SampleFormat::unsigned16,
        SampleFormat::unsigned16be, SampleFormat::signed24,   SampleFormat::signed32,
        SampleFormat::signed32be,   SampleFormat::unsigned32, SampleFormat::unsigned32be,
        SampleFormat::float64,      SampleFormat::float64be,
    };
    for (SampleFormat format : formats) {
        SCOPED_TRACE(conversionName(format));
        const std::size_t width = bytesPerSample(format);
        const bool big = format == SampleFormat::float32be || format == SampleFormat::signed16be ||
                         format == SampleFormat::unsigned16be ||
                         format == SampleFormat::signed32be ||
                         format == SampleFormat::unsigned32be || format == SampleFormat::float64be;
        const bool isFloat = format == SampleFormat::float32 || format == SampleFormat::float32be;
        const bool isDouble = format == SampleFormat::float64 || format == SampleFormat::float64be;
        std::uint64_t state = 12345;
        std::string in;
        std::string expected;
        std::uint64_t clippedAlone = 0;
        for (std::size_t i = 0; i < SAMPLES; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            std::uint64_t bits = state >> 11;
            // Floats within +-1.25 full scale, so that most are not limited.
            double x = (static_cast<double>(bits % 2000001) - 1000000) / 800000.0;
            std::uint64_t value = isFloat    ? std::bit_cast<std::uint32_t>(static_cast<float>(x))
                                  : isDouble ? std::bit_cast<std::uint64_t>(x)
                                             : bits;
            std::string sample = bytesOf(value, width, big);
            std::vector<std::byte> alone(2);
            clippedAlone += convertSamples(format, std::as_bytes(std::span{sample}), alone);
            in += sample;
            expected.append(reinterpret_cast<const char*>(alone.data()), 2);
        }
        std::vector<std::byte> out(2 * SAMPLES);
        EXPECT_EQ(convertSamples(format, std::as_bytes(std::span{in}), out), clippedAlone);
        EXPECT_TRUE(testing_support::sameBytes(
            std::string(reinterpret_cast<const char*>(out.data()), out.size()), expected));
        MemorySource capture(in);
        ConvertingSource converted(capture, format);
        EXPECT_TRUE(testing_support::sameBytes(readAll(converted, 2 * SAMPLES), expected));
        EXPECT_EQ(converted.clipped(), clippedAlone);
    }
}

TEST(ConvertedLength, EightBitDoublesFloatHalvesInWholeSamples) {
    struct Case {
        SampleFormat format;
        std::uint64_t capture;
        std::uint64_t payload;
    } cases[] = {
        {SampleFormat::signed16, 1001, 1001},
        {SampleFormat::unsigned8, 1001, 2002},
        {SampleFormat::signed8, std::uint64_t{2} << 30, std::uint64_t{4} << 30},
        {SampleFormat::float32, 1003, 500},
        {SampleFormat::float32, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertedLength(c.format, c.capture), c.payload) << c.capture;
    }
}

}  // namespace
}  // namespace wav
