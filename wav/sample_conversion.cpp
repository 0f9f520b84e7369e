#include "wav/sample_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wav {
namespace {

constexpr std::uint32_t SIGN = 0x80000000;
constexpr std::uint32_t INFINITE = 0x7F800000;  // larger magnitudes are NaN
const std::uint32_t UNDER_HALF = std::bit_cast<std::uint32_t>(std::nextafter(0.5f, 0.0f));

// Float input is read through a buffer of its own, no larger than this.
constexpr std::size_t FLOAT_INPUT_SIZE = 256 * 1024;

// Reads until `in` is full or the input ends: the count, or why nothing could be read.
template <typename ReadSome>
platform::Expected<std::size_t> readFully(std::span<std::byte> in, ReadSome readSome) {
    std::size_t filled = 0;
    while (filled < in.size()) {
        platform::Expected<std::size_t> count = readSome(in.subspan(filled));
        if (!count) {
            return count.failure();
        }
        if (*count == 0) {
            break;
        }
        filled += *count;
    }
    return filled;
}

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

// Rounds half away from zero, as std::lround does, by adding just under a half with the sample's
// sign and truncating: exact for every float (a true half still rounds up to the next whole
// number, anything less does not). Limited in float before the truncation, so the conversion to
// an integer never overflows. No call and no branch per sample.
std::uint32_t fromFloatsOneByOne(const std::byte* in, std::byte* out, std::size_t samples) {
    std::uint32_t clipped = 0;  // 32 bits, like the lanes; a call converts far fewer samples
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint32_t bits = loadBits(in + 4 * i);
        // A bare comparison: written as a choice of 1 or 0, GCC 12 made a branch of it.
        std::uint32_t nan = (bits & ~SIGN) > INFINITE;
        bits &= nan - 1;  // NaN becomes +0
        float scaled = std::bit_cast<float>(bits) * 32768.0f;
        float rounding = scaled + std::bit_cast<float>((bits & SIGN) | UNDER_HALF);
        clipped += nan | (rounding >= 32768.0f) | (rounding <= -32769.0f);
        float limited = std::min(std::max(rounding, -32768.0f), 32767.0f);
        storeSample(out + 2 * i, static_cast<std::int16_t>(static_cast<std::int32_t>(limited)));
    }
    return clipped;
}

#if defined(__SSE2__)
// The same steps eight samples at a time. The compiler vectorises the loop above by itself, but
// narrows to 16 bits with a dozen shuffles where one saturating pack does: this is 2.7 times as
// fast, and the difference shows against the speed of the disk.
std::uint32_t fromFloatsEightAtATime(const std::byte* in, std::byte* out, std::size_t blocks) {
    const __m128i sign = _mm_set1_epi32(static_cast<int>(SIGN));
    const __m128i infinite = _mm_set1_epi32(static_cast<int>(INFINITE));
    const __m128i underHalf = _mm_set1_epi32(static_cast<int>(UNDER_HALF));
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    const __m128 clipsAbove = _mm_set1_ps(32768.0f);
    const __m128 clipsBelow = _mm_set1_ps(-32769.0f);
    __m128i clipped = _mm_setzero_si128();
    for (std::size_t block = 0; block < blocks; ++block) {
        __m128i halves[2];
        for (int half = 0; half < 2; ++half) {
            __m128i bits =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32 * block + 16 * half));
            __m128i nan = _mm_cmpgt_epi32(_mm_andnot_si128(sign, bits), infinite);
            bits = _mm_andnot_si128(nan, bits);
            __m128 scaled = _mm_mul_ps(_mm_castsi128_ps(bits), scale);
            __m128 rounding = _mm_add_ps(
                scaled, _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, sign), underHalf)));
            __m128 clips =
                _mm_or_ps(_mm_cmpge_ps(rounding, clipsAbove), _mm_cmple_ps(rounding, clipsBelow));
            clipped = _mm_sub_epi32(clipped, _mm_or_si128(_mm_castps_si128(clips), nan));
            halves[half] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(rounding, lowest), highest));
        }
        // Little-endian 16-bit samples, as the file wants them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * block),
                         _mm_packs_epi32(halves[0], halves[1]));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clipped);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
#endif

std::uint64_t fromFloats(std::span<const std::byte> in, std::span<std::byte> out) {
    std::size_t samples = in.size() / 4;
    std::size_t done = 0;
    std::uint64_t clipped = 0;
#if defined(__SSE2__)
    clipped += fromFloatsEightAtATime(in.data(), out.data(), samples / 8);
    done = samples / 8 * 8;
#endif
    return clipped +
           fromFloatsOneByOne(in.data() + 4 * done, out.data() + 2 * done, samples - done);
}

}  // namespace

std::string_view conversionName(SampleFormat format) {
    switch (format) {
        case SampleFormat::unsigned8:
            return "unsigned 8-bit";
        case SampleFormat::signed8:
            return "signed 8-bit";
        case SampleFormat::float32:
            return "32-bit float";
        case SampleFormat::signed16:
            break;
    }
    return "";
}

std::uint64_t convertedLength(SampleFormat format, std::uint64_t captureLength) {
    switch (format) {
        case SampleFormat::unsigned8:
        case SampleFormat::signed8:
            return 2 * captureLength;
        case SampleFormat::float32:
            return captureLength / 4 * 2;
        case SampleFormat::signed16:
            break;
    }
    return captureLength;
}

std::uint64_t convertSamples(SampleFormat format, std::span<const std::byte> in,
                             std::span<std::byte> out) {
    switch (format) {
        case SampleFormat::unsigned8:
            widen(in, out, 0x80);  // v - 128 in two's complement is v with its top bit flipped
            return 0;
        case SampleFormat::signed8:
            widen(in, out, 0);
            return 0;
        case SampleFormat::float32:
            return fromFloats(in, out);
        case SampleFormat::signed16:
            std::copy(in.begin(), in.end(), out.begin());
            break;
    }
    return 0;
}

ConvertingSource::ConvertingSource(platform::Source& capture, SampleFormat format)
    : capture_(capture), format_(format), captureLength_(capture.length()) {}

std::optional<std::uint64_t> ConvertingSource::length() const {
    if (!captureLength_) {
        return std::nullopt;
    }
    return convertedLength(format_, *captureLength_);
}

template <typename ReadInput>
platform::Expected<std::size_t> ConvertingSource::convertInto(std::span<std::byte> out,
                                                              ReadInput readInput) {
    std::size_t samples = out.size() / 2;
    if (format_ == SampleFormat::signed16) {
        return readFully(out.first(samples * 2), readInput);
    }
    if (format_ != SampleFormat::float32) {
        // The capture's bytes go into the upper half, and are widened from there.
        std::span<std::byte> in = out.subspan(samples, samples);
        platform::Expected<std::size_t> got = readFully(in, readInput);
        if (got) {
            clipped_ += convertSamples(format_, in.first(*got), out);
            *got *= 2;
        }
        return got;
    }
    if (floats_.empty()) {
        floats_.resize(FLOAT_INPUT_SIZE);  // once: every read after reuses it
    }
    std::size_t done = 0;
    while (done < samples) {
        std::span<std::byte> in =
            std::span{floats_}.first(std::min(floats_.size(), (samples - done) * 4));
        platform::Expected<std::size_t> got = readFully(in, readInput);
        if (!got) {
            return got.failure();
        }
        std::size_t whole = *got / 4;
        clipped_ += convertSamples(format_, in.first(whole * 4), out.subspan(2 * done));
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

platform::Expected<std::size_t> ConvertingSource::readAt(std::uint64_t offset,
                                                         std::span<std::byte> buffer) {
    if (offset % 2 != 0) {
        return std::size_t{0};
    }
    std::uint64_t from = offset / 2 * inputBytesPerSample();
    return convertInto(buffer, [&](std::span<std::byte> in) {
        platform::Expected<std::size_t> count = capture_.readAt(from, in);
        from += count.value_or(0);
        return count;
    });
}

std::uint64_t ConvertingSource::captureBytesBehind(std::uint64_t copied) const {
    std::uint64_t captureLength = captureLength_.value_or(0);
    if (copied >= convertedLength(format_, captureLength)) {
        return captureLength;
    }
    return copied / 2 * inputBytesPerSample();
}

std::uint64_t ConvertingSource::leftOut() const {
    return format_ == SampleFormat::float32 ? captureLength_.value_or(0) % 4 : 0;
}

}  // namespace wav
