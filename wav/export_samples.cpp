#include "wav/export_samples.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace wav {
namespace {

std::int16_t valueAt(const std::byte* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0]) |
                                     static_cast<std::uint16_t>(bytes[1]) << 8);
}

// round(s ÷ 256) half away from zero; whether it was limited to 127 (-32768 ÷ 256 is -128
// exactly).
bool toEightBits(std::int16_t s, std::int8_t& out) {
    int magnitude = (std::abs(static_cast<int>(s)) + 128) >> 8;
    int rounded = s < 0 ? -magnitude : magnitude;
    out = static_cast<std::int8_t>(std::clamp(rounded, -128, 127));
    return rounded > 127;
}

// The reads of the recording go in steps of this many values.
constexpr std::size_t STEP_VALUES = 128 * 1024;

}  // namespace

std::string_view exportTypeName(ExportType type) {
    switch (type) {
        case ExportType::cs16:
            return "cs16";
        case ExportType::cf32:
            return "cf32";
        case ExportType::cs8:
            return "cs8";
        case ExportType::cu8:
            return "cu8";
    }
    return "";
}

std::size_t exportedBytesPerValue(ExportType type) {
    switch (type) {
        case ExportType::cs16:
            return 2;
        case ExportType::cf32:
            return 4;
        case ExportType::cs8:
        case ExportType::cu8:
            return 1;
    }
    return 2;
}

std::uint64_t exportValues(ExportType type, std::span<const std::byte> in,
                           std::span<std::byte> out) {
    const std::size_t count = in.size() / 2;
    std::uint64_t clipped = 0;
    switch (type) {
        case ExportType::cs16:
            std::copy(in.begin(), in.begin() + 2 * count, out.begin());
            break;
        case ExportType::cf32:
            for (std::size_t i = 0; i < count; ++i) {
                float x = static_cast<float>(valueAt(in.data() + 2 * i)) / 32768.0f;
                auto bits = std::bit_cast<std::uint32_t>(x);
                for (int b = 0; b < 4; ++b) {
                    out[4 * i + b] = static_cast<std::byte>(bits >> (8 * b));
                }
            }
            break;
        case ExportType::cs8:
        case ExportType::cu8: {
            const int lift = type == ExportType::cu8 ? 128 : 0;
            for (std::size_t i = 0; i < count; ++i) {
                std::int8_t v = 0;
                clipped += toEightBits(valueAt(in.data() + 2 * i), v) ? 1 : 0;
                out[i] = static_cast<std::byte>(static_cast<std::uint8_t>(v + lift));
            }
            break;
        }
    }
    return clipped;
}

ExportingSource::ExportingSource(platform::Source& recording, std::uint64_t dataOffset,
                                 std::uint64_t first, std::uint64_t frames, ExportType type)
    : recording_(recording), begin_(dataOffset + 4 * first), values_(2 * frames), type_(type) {}

std::optional<std::uint64_t> ExportingSource::length() const {
    return values_ * exportedBytesPerValue(type_);
}

platform::Expected<std::size_t> ExportingSource::read(std::span<std::byte> buffer) {
    const std::size_t width = exportedBytesPerValue(type_);
    std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>({buffer.size() / width, values_ - done_, STEP_VALUES}));
    if (wanted == 0) {
        return std::size_t{0};
    }
    in_.resize(2 * wanted);
    std::size_t got = 0;
    while (got < in_.size()) {
        platform::Expected<std::size_t> count =
            recording_.readAt(begin_ + 2 * done_ + got, std::span{in_}.subspan(got));
        if (!count) {
            return count;
        }
        if (*count == 0) {
            return platform::Failure{platform::Failure::Kind::endedEarly};
        }
        got += *count;
    }
    clipped_ += exportValues(type_, in_, buffer);
    done_ += wanted;
    return wanted * width;
}

platform::Expected<std::size_t> ExportingSource::readAt(std::uint64_t, std::span<std::byte>) {
    return platform::Failure{platform::Failure::Kind::readInOrder};
}

platform::Status ExportingSource::seek(std::uint64_t offset) {
    if (offset != 0) {
        return platform::Failure{platform::Failure::Kind::readInOrder};
    }
    done_ = 0;
    return {};
}

}  // namespace wav
