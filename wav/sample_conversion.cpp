/*
 * Turns captures of many sample types into little-endian 16-bit samples, and lets a capture be
 * read as though it already held them. convertSamples picks the arithmetic for a format: widening
 * for 8-bit input, a kernel for 32-bit floats, and a formula applied sample by sample for wider
 * integers and doubles. ConvertingSource's read and readAt differ in how they fetch capture bytes
 * and share convertInto, which arranges the buffers, converts and adds to clipped_. Lengths and
 * offsets are translated between the two sides by the format's width; signed16 passes through
 * unchanged, an odd last byte included.
 */
#include "wav/sample_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "kernels/to_s16.h"
#include "platform/text.h"

namespace wav {
namespace {

// Input wider than 8 bits is read through a buffer of its own, no larger than this.
constexpr std::size_t WIDE_INPUT_SIZE = 256 * 1024;

// Reads until `in` is full or the input ends: the count, or why nothing could be read.
template <typename ReadSome>
platform::Expected<std::size_t> readFully(std::span<std::byte> in, ReadSome readSome) {
    // A read may give less than was asked before the input has ended, so the loop asks again for
    // the rest and takes a count of 0 as the end. convertInto relies on this: a total shorter than
    // `in` means the capture is over, so a sample is not split between two reads in mid-capture.
    std::size_t filled = 0;
    while (filled < in.size()) {
        platform::Expected<std::size_t> count = readSome(in.subspan(filled));
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            break;
        }
        filled += *count;
    }
    return filled;
}

// The bytes may stand at any address, so they are copied out instead of being read through an
// integer pointer, which would need alignment.
std::uint32_t loadBits(const std::byte* bytes) {
    std::uint32_t bits;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, bytes, 4);
    } else {
        bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    return bits;
}

void storeSample(std::byte* bytes, std::int16_t sample) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &sample, 2);
    } else {
        auto bits = static_cast<std::uint16_t>(sample);
        bytes[0] = static_cast<std::byte>(bits & 0xFF);
        bytes[1] = static_cast<std::byte>(bits >> 8);
    }
}

// 8-bit samples into the high byte of 16-bit ones. Each chunk is taken out of `in` before its
// samples are written, so `in` may be the upper half of `out`: a chunk's output never reaches
// input not yet taken.
void widen(std::span<const std::byte> in, std::span<std::byte> out, std::uint8_t flip) {
    // With 128 samples, `out` is 256 bytes and `in` its bytes 128 to 255. The first chunk takes
    // 128 to 191 and writes 0 to 127; the second takes 192 to 255 before it writes 128 to 255.
    // Writing straight from `in` within a chunk would overwrite samples still to come.
    constexpr std::size_t CHUNK = 64;
    for (std::size_t first = 0; first < in.size(); first += CHUNK) {
        std::size_t count = std::min(CHUNK, in.size() - first);
        std::array<std::uint8_t, CHUNK> taken;
        for (std::size_t i = 0; i < count; ++i) {
            taken[i] = static_cast<std::uint8_t>(in[first + i]);
        }
        std::byte* to = out.data() + 2 * first;
        for (std::size_t i = 0; i < count; ++i) {
            to[2 * i] = std::byte{0};
            to[2 * i + 1] = static_cast<std::byte>(taken[i] ^ flip);
        }
    }
}

// The other kinds, one sample at a time: rarer than 8-bit and float captures, and each a single
// formula. `Load` reads one sample's bytes as the unsigned integer it holds.
std::uint64_t loadLittle(const std::byte* bytes, std::size_t count) {
    // Goes from the last byte down, so the most significant enters first: 01 02 03 gives 0x030201.
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8 | static_cast<std::uint64_t>(bytes[i]);
    }
    return value;
}

// The first byte is the most significant: 01 02 03 gives 0x010203.
std::uint64_t loadBig(const std::byte* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8 | static_cast<std::uint64_t>(bytes[i]);
    }
    return value;
}

// round(v / 2^shift), half away from zero, limited to 32767 where it reaches 32768; whether it
// was limited, as a float's limit counts.
bool narrowed(std::int64_t v, int shift, std::int16_t& sample) {
    // At shift 8, 384 is 1.5 steps: (384 + 128) >> 8 = 2. A negative value is rounded as its
    // magnitude, so -384 gives -2, where shifting it directly would round towards minus infinity.
    // The 24-bit maximum 8388607 reaches 32768 and is limited; the minimum -8388608 gives exactly
    // -32768, so no lower limit is needed.
    std::int64_t half = std::int64_t{1} << (shift - 1);
    std::int64_t rounded = v >= 0 ? (v + half) >> shift : -((-v + half) >> shift);
    sample = static_cast<std::int16_t>(std::min<std::int64_t>(rounded, 32767));
    return rounded > 32767;
}

// round(x * 32768), limited; NaN 0. Whether it was limited or NaN.
bool fromDouble(double x, std::int16_t& sample) {
    // NaN must be taken out first: the clamp below would let it through, and converting it to an
    // integer is undefined.
    if (std::isnan(x)) {
        sample = 0;
        return true;
    }
    double rounded = std::round(x * 32768.0);
    sample = static_cast<std::int16_t>(std::clamp(rounded, -32768.0, 32767.0));
    // Judged on the rounded value before the clamp: 1.0 gives 32768 and counts as limited, -1.0
    // gives -32768 and does not. Infinities are limited and counted too.
    return rounded > 32767.0 || rounded < -32768.0;
}

// `convert` takes one sample's bytes, sets the 16-bit sample and returns whether it was limited.
// Bytes at the end too few for a sample are ignored, and `out` needs 2 bytes for each whole one.
template <typename Convert>
std::uint64_t oneByOne(std::span<const std::byte> in, std::span<std::byte> out, std::size_t width,
                       Convert convert) {
    std::uint64_t clipped = 0;
    std::size_t samples = in.size() / width;
    for (std::size_t i = 0; i < samples; ++i) {
        std::int16_t sample = 0;
        clipped += convert(in.data() + width * i, sample) ? 1 : 0;
        storeSample(out.data() + 2 * i, sample);
    }
    return clipped;
}

// Declared ahead because the big-endian version hands its turned bytes to this one.
std::uint64_t fromFloats(std::span<const std::byte> in, std::span<std::byte> out);

// Big-endian floats turned about in steps, then converted as little-endian ones are.
std::uint64_t fromBigEndianFloats(std::span<const std::byte> in, std::span<std::byte> out) {
    constexpr std::size_t STEP = 256;
    std::array<std::byte, 4 * STEP> turned;
    std::uint64_t clipped = 0;
    for (std::size_t first = 0; first + 4 <= in.size(); first += 4 * STEP) {
        std::size_t count = std::min(STEP, (in.size() - first) / 4);
        for (std::size_t i = 0; i < 4 * count; ++i) {
            // Reverses the bytes within each group of four: i = 0, 1, 2, 3 take bytes 3, 2, 1, 0
            // and i = 4 takes byte 7.
            turned[i] = in[first + (i & ~std::size_t{3}) + 3 - (i & 3)];
        }
        // Four bytes in become two out, so the output offset is half the input's: the step at byte
        // 1024 writes from byte 512.
        clipped += fromFloats(std::span{turned}.first(4 * count), out.subspan(first / 2));
    }
    return clipped;
}

std::uint64_t fromFloats(std::span<const std::byte> in, std::span<std::byte> out) {
    // round(x × 32768), half away from zero, limited; NaN 0: the kernel's rounding at that gain.
    const std::size_t samples = in.size() / 4;
    if constexpr (std::endian::native == std::endian::little) {
        // Here the host's floats and samples have the file's byte order, so the kernel works
        // directly on the caller's buffers, and its return value is the clipped count.
        return kernels::toS16()(reinterpret_cast<const float*>(in.data()), samples, 32768.0f,
                                reinterpret_cast<std::int16_t*>(out.data()));
    }
    // A big-endian processor: the little-endian floats and samples turned about in steps.
    constexpr std::size_t STEP = 256;
    std::array<float, STEP> values;
    std::array<std::int16_t, STEP> rounded;
    std::uint64_t clipped = 0;
    for (std::size_t first = 0; first < samples; first += STEP) {
        std::size_t count = std::min(STEP, samples - first);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = std::bit_cast<float>(loadBits(in.data() + 4 * (first + i)));
        }
        clipped += kernels::toS16()(values.data(), count, 32768.0f, rounded.data());
        for (std::size_t i = 0; i < count; ++i) {
            storeSample(out.data() + 2 * (first + i), rounded[i]);
        }
    }
    return clipped;
}

}  // namespace

void storeSamples(const std::int16_t* samples, std::size_t count, std::byte* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, samples, 2 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            storeSample(bytes + 2 * i, samples[i]);
        }
    }
}

std::string_view conversionName(SampleFormat format) {
    return sampleTypeOf(format).conversion;
}

std::size_t bytesPerSample(SampleFormat format) {
    return sampleTypeOf(format).bytes;
}

// The text after the last dot decides, in any case of letters: "a.b.CU8" is looked up as "cu8". A
// name without a dot, or with an ending no type lists, is taken as signed16. The first type in the
// table that lists the ending wins.
SampleFormat formatForExtension(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return SampleFormat::signed16;
    }
    const std::string extension = platform::asciiLower(fileName.substr(dot + 1));
    for (const SampleType& type : sampleTypes()) {
        if (std::find(type.captureEndings.begin(), type.captureEndings.end(), extension) !=
            type.captureEndings.end()) {
            return type.format;
        }
    }
    return SampleFormat::signed16;
}

std::uint64_t convertedLength(SampleFormat format, std::uint64_t captureLength) {
    if (format == SampleFormat::signed16) {
        return captureLength;  // copied as it stands, an odd byte too
    }
    // Divides first, so that a partial sample at the end gives nothing: 10 bytes of float32 are 2
    // whole samples and become 4 bytes.
    return captureLength / bytesPerSample(format) * 2;
}

std::uint64_t convertSamples(SampleFormat format, std::span<const std::byte> in,
                             std::span<std::byte> out) {
    constexpr std::int64_t TWO_TO_31 = std::int64_t{1} << 31;
    // Flipping the sign bit and then subtracting its weight extends the sign without a branch: at
    // 24 bits, 0xFFFFFF becomes 0x7FFFFF, less 0x800000 is -1.
    auto signExtended = [](std::uint64_t v, int bits) {
        std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        return static_cast<std::int64_t>((v ^ sign)) - static_cast<std::int64_t>(sign);
    };
    switch (format) {
        case SampleFormat::unsigned8:
            widen(in, out, 0x80);  // v - 128 in two's complement is v with its top bit flipped
            return 0;
        case SampleFormat::signed8:
            widen(in, out, 0);
            return 0;
        case SampleFormat::float32:
            return fromFloats(in, out);
        case SampleFormat::float32be:
            return fromBigEndianFloats(in, out);
        case SampleFormat::signed16:
            std::copy(in.begin(), in.end(), out.begin());
            return 0;
        case SampleFormat::signed16be:
            return oneByOne(in, out, 2, [](const std::byte* b, std::int16_t& s) {
                s = static_cast<std::int16_t>(loadBig(b, 2));
                return false;
            });
        case SampleFormat::unsigned16:
        case SampleFormat::unsigned16be: {
            bool big = format == SampleFormat::unsigned16be;
            return oneByOne(in, out, 2, [big](const std::byte* b, std::int16_t& s) {
                // Flipping the top bit subtracts 32768 in two's complement: 0 becomes -32768 and
                // 0x8000 becomes 0.
                s = static_cast<std::int16_t>((big ? loadBig(b, 2) : loadLittle(b, 2)) ^ 0x8000);
                return false;
            });
        }
        case SampleFormat::signed24:
            return oneByOne(in, out, 3, [&](const std::byte* b, std::int16_t& s) {
                return narrowed(signExtended(loadLittle(b, 3), 24), 8, s);
            });
        case SampleFormat::signed32:
        case SampleFormat::signed32be:
        case SampleFormat::unsigned32:
        case SampleFormat::unsigned32be: {
            bool big = format == SampleFormat::signed32be || format == SampleFormat::unsigned32be;
            bool isUnsigned =
                format == SampleFormat::unsigned32 || format == SampleFormat::unsigned32be;
            return oneByOne(in, out, 4, [&](const std::byte* b, std::int16_t& s) {
                std::uint64_t v = big ? loadBig(b, 4) : loadLittle(b, 4);
                // Both kinds are brought to a signed range centred on 0 before the rounding, so
                // unsigned 0 becomes -2147483648 and then -32768.
                return narrowed(
                    isUnsigned ? static_cast<std::int64_t>(v) - TWO_TO_31 : signExtended(v, 32), 16,
                    s);
            });
        }
        case SampleFormat::float64:
        case SampleFormat::float64be: {
            bool big = format == SampleFormat::float64be;
            return oneByOne(in, out, 8, [big](const std::byte* b, std::int16_t& s) {
                return fromDouble(std::bit_cast<double>(big ? loadBig(b, 8) : loadLittle(b, 8)), s);
            });
        }
    }
    return 0;
}

// The capture's length is taken once, here; length(), captureBytesBehind() and leftOut() all work
// from that figure.
ConvertingSource::ConvertingSource(platform::Source& capture, SampleFormat format)
    : capture_(capture), format_(format), captureLength_(capture.length()) {}

std::optional<std::uint64_t> ConvertingSource::length() const {
    if (!captureLength_) {
        return std::nullopt;
    }
    return convertedLength(format_, *captureLength_);
}

// Fills `out` with converted samples taken from wherever `readInput` reads, and returns the bytes
// written. A result short of the whole samples `out` can hold means the capture has ended. An odd
// last byte of `out` is left unused.
template <typename ReadInput>
platform::Expected<std::size_t> ConvertingSource::convertInto(std::span<std::byte> out,
                                                              ReadInput readInput) {
    std::size_t samples = out.size() / 2;
    if (format_ == SampleFormat::signed16) {
        // No conversion is needed, so the capture is read straight into the caller's buffer.
        return readFully(out.first(samples * 2), readInput);
    }
    if (bytesPerSample(format_) == 1) {
        // The capture's bytes go into the upper half, and are widened from there.
        std::span<std::byte> in = out.subspan(samples, samples);
        platform::Expected<std::size_t> got = readFully(in, readInput);
        if (got) {
            clipped_ += convertSamples(format_, in.first(*got), out);
            *got *= 2;
        }
        return got;
    }
    const std::size_t width = bytesPerSample(format_);
    if (input_.empty()) {
        // Rounded down to whole samples so that a full buffer never ends inside one: at width 3,
        // 262144 becomes 262143.
        input_.resize(WIDE_INPUT_SIZE / width * width);  // once: every read after reuses it
    }
    std::size_t done = 0;
    while (done < samples) {
        // Asks for no more than the samples still missing, so nothing is taken from the capture
        // that `out` has no room for.
        std::span<std::byte> in =
            std::span{input_}.first(std::min(input_.size(), (samples - done) * width));
        platform::Expected<std::size_t> got = readFully(in, readInput);
        if (!got) {
            return got.error();
        }
        // Less than a full `in` happens at the capture's end, where the bytes of a partial sample
        // are dropped; leftOut() tells how many.
        std::size_t whole = *got / width;
        clipped_ += convertSamples(format_, in.first(whole * width), out.subspan(2 * done));
        done += whole;
        if (*got < in.size()) {
            break;  // the capture ended
        }
    }
    return done * 2;
}

platform::Expected<std::size_t> ConvertingSource::read(std::span<std::byte> buffer) {
    return convertInto(buffer, [&](std::span<std::byte> in) { return capture_.read(in); });
}

// Offsets are those of the converted samples. A sample starts at an even offset, and an odd one
// gives 0 bytes.
platform::Expected<std::size_t> ConvertingSource::readAt(std::uint64_t offset,
                                                         std::span<std::byte> buffer) {
    if (offset % 2 != 0) {
        return std::size_t{0};
    }
    // Offset 100 is sample 50, which in a float32 capture begins at byte 200.
    std::uint64_t from = offset / 2 * inputBytesPerSample();
    return convertInto(buffer, [&](std::span<std::byte> in) {
        platform::Expected<std::size_t> count = capture_.readAt(from, in);
        // readFully may call this several times for one buffer, so the position moves on by what
        // was read; a failed read leaves it.
        from += count.value_or(0);
        return count;
    });
}

std::uint64_t ConvertingSource::captureBytesBehind(std::uint64_t copied) const {
    std::uint64_t captureLength = captureLength_.value_or(0);
    // At the end the whole capture counts as passed, with any partial sample that gave no output:
    // for 10 bytes of float32, 2 bytes copied stand for 4 and 4 bytes copied for all 10. With an
    // unknown length the answer is 0.
    if (copied >= convertedLength(format_, captureLength)) {
        return captureLength;
    }
    return copied / 2 * inputBytesPerSample();
}

// A signed16 capture is copied to its last byte, so nothing is left out. Otherwise it is the
// remainder after whole samples, 2 for 10 bytes of float32, and 0 where the length is unknown.
std::uint64_t ConvertingSource::leftOut() const {
    return format_ == SampleFormat::signed16 ? 0
                                             : captureLength_.value_or(0) % inputBytesPerSample();
}

}  // namespace wav
