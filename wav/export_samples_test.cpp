/*
 * Checks the conversions at their edge values, then the converting source against them. The first
 * test feeds single samples to exportValues() and compares bytes and clip counts for all four
 * types. The second reads a span of an in-memory recording through ExportingSource and expects
 * what exportValues() gives for the same bytes, so it tests the offsets and the joins between
 * reads rather than the formulas.
 */
#include "wav/export_samples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tests/support.h"

namespace wav {
namespace {

// Each formula at its edges: the limits, the ties of the 8-bit rounding, and what lies either side.
TEST(ExportValues, EachTypeByItsFormulaAtItsEdges) {
    struct Case {
        std::int16_t s;
        float f32;
        std::int8_t s8;
        bool clipped;
    } cases[] = {
        {-32768, -1.0f, -128, false},          {-32767, -32767.0f / 32768, -128, false},
        {-129, -129.0f / 32768, -1, false},    {-128, -128.0f / 32768, -1, false},  // a tie: away
        {-127, -127.0f / 32768, 0, false},     {0, 0.0f, 0, false},
        {127, 127.0f / 32768, 0, false},       {128, 128.0f / 32768, 1, false},
        {383, 383.0f / 32768, 1, false},       {384, 384.0f / 32768, 2, false},
        {32639, 32639.0f / 32768, 127, false}, {32640, 32640.0f / 32768, 127, true},
        {32767, 32767.0f / 32768, 127, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        std::string in = testing_support::sample16(c.s);
        // Room for the widest type, cf32; the narrower ones overwrite just the front of it.
        std::vector<std::byte> out(4);
        EXPECT_EQ(exportValues(ExportType::cs16, std::as_bytes(std::span{in}), out), 0u);
        EXPECT_EQ(std::memcmp(out.data(), in.data(), 2), 0);
        EXPECT_EQ(exportValues(ExportType::cf32, std::as_bytes(std::span{in}), out), 0u);
        // Put together byte by byte, so the little-endian order of the output is checked on any
        // host.
        EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(out[0]) |
                                       static_cast<std::uint32_t>(out[1]) << 8 |
                                       static_cast<std::uint32_t>(out[2]) << 16 |
                                       static_cast<std::uint32_t>(out[3]) << 24),
                  c.f32);
        EXPECT_EQ(exportValues(ExportType::cs8, std::as_bytes(std::span{in}), out),
                  c.clipped ? 1u : 0u);
        EXPECT_EQ(static_cast<std::int8_t>(out[0]), c.s8);
        EXPECT_EQ(exportValues(ExportType::cu8, std::as_bytes(std::span{in}), out),
                  c.clipped ? 1u : 0u);
        EXPECT_EQ(static_cast<int>(out[0]), c.s8 + 128);
    }
}

// A span of a recording, read in reads of any size: the samples of that span, converted.
TEST(ExportingSource, ASpanConvertedInReadsOfAnySize) {
    std::string data;
    // A ramp from -32000 to 31984 in 4000 values, or 2000 frames. The cu8 result changes every 16
    // values, so a span begun at the wrong place shows up.
    for (int i = 0; i < 4000; ++i) {
        data += testing_support::sample16(i * 16 - 32000);
    }
    testing_support::MemorySource file(std::string(44, 'h') + data, 0, 777);
    ExportingSource source(file, 44, 100, 900, ExportType::cu8);  // frames 100 to 1000
    ASSERT_EQ(source.length(), 1800u);
    std::vector<std::byte> got;
    // An odd size ends reads in the middle of a frame: the 1800 bytes come as five reads of 333
    // and one of 135.
    std::vector<std::byte> buffer(333);
    while (true) {
        platform::Expected<std::size_t> count = source.read(buffer);
        ASSERT_TRUE(count);
        if (*count == 0) {
            break;
        }
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*count));
    }
    std::string part = data.substr(4 * 100, 4 * 900);
    std::vector<std::byte> expected(1800);
    exportValues(ExportType::cu8, std::as_bytes(std::span{part}), expected);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace wav
