/*
 * Finds a compressed format in two ways, by a file's first bytes or by the ending of its name,
 * both from one table. The first matching row decides, and nothing is unpacked here.
 */
#include "interop/compression.h"

#include <array>
#include <utility>

#include "platform/text.h"

namespace interop {
namespace {

// Each format's magic bytes, and the ending of its files.
struct Format {
    std::string_view name;
    std::string_view magic;
    std::string_view ending;
};

// The lengths are given because xz's magic ends in a zero byte, where a view built from the
// literal alone would stop. Its literal is in two parts so that the 7 is not read as part of the
// \xFD escape.
constexpr std::array<Format, 5> FORMATS = {{
    {"gzip", std::string_view("\x1F\x8B\x08", 3), ".gz"},
    {"xz",
     std::string_view("\xFD"
                      "7zXZ\x00",
                      6),
     ".xz"},
    {"zstd", std::string_view("\x28\xB5\x2F\xFD", 4), ".zst"},
    {"bzip2", std::string_view("BZh", 3), ".bz2"},
    {"zip", std::string_view("PK\x03\x04", 4), ".zip"},
}};

}  // namespace

std::optional<std::string_view> compressionOf(std::string_view start) {
    for (const Format& format : FORMATS) {
        if (!start.starts_with(format.magic)) {
            continue;
        }
        // bzip2's block size follows its magic: a digit 1 to 9.
        if (format.name == "bzip2" && (start.size() < 4 || start[3] < '1' || start[3] > '9')) {
            continue;
        }
        return format.name;
    }
    return std::nullopt;
}

std::optional<std::string_view> compressionNamed(std::string_view fileName) {
    std::string lowered = platform::asciiLower(fileName);
    for (const Format& format : FORMATS) {
        if (lowered.ends_with(format.ending)) {
            return format.name;
        }
    }
    return std::nullopt;
}

}  // namespace interop
