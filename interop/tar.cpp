/*
 * Walks a tar archive header by header through a read callback and notes where each regular file's
 * bytes lie, stepping over the bytes themselves. A block is tested in a fixed order: compression
 * (the first block only), all zeros, checksum, size field, then room left in the archive. Extended
 * headers yield no listing entry; they leave a path or a size in local variables for the member
 * behind them, which uses and clears them. The first fault ends the walk with a message, and the
 * files found until then are not returned.
 */
#include "interop/tar.h"

#include "interop/compression.h"

#include <optional>
#include <string_view>

#include "platform/text.h"

namespace interop {
namespace {

constexpr std::uint64_t BLOCK = 512;
// A pax or long-name header's own text is read into memory; no archive of a recording needs more.
constexpr std::uint64_t LARGEST_EXTENDED_HEADER = 1024 * 1024;

// The view points into the header's bytes and must not outlive them. A field that fills its whole
// width has no NUL and comes back entire.
std::string_view field(const std::vector<std::uint8_t>& header, std::size_t at, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(header.data()) + at, size);
    std::size_t end = text.find('\0');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// An octal number padded with spaces or NULs, or a base-256 one (its first byte's top bit set).
std::optional<std::uint64_t> number(const std::vector<std::uint8_t>& header, std::size_t at,
                                    std::size_t size) {
    if (header[at] & 0x80) {
        std::uint64_t value = header[at] & 0x7F;
        for (std::size_t i = at + 1; i < at + size; ++i) {
            // One of the top eight bits set would be shifted out by the next step, so the number
            // is refused first. Size 1300 ends in the bytes 5 and 20: 5 * 256 + 20.
            if (value >> 56) {
                return std::nullopt;
            }
            value = value << 8 | header[i];
        }
        return value;
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (std::size_t i = at; i < at + size; ++i) {
        char c = static_cast<char>(header[i]);
        if (c >= '0' && c <= '7') {
            if (value >> 60) {
                return std::nullopt;
            }
            value = value * 8 + static_cast<std::uint64_t>(c - '0');
            digits = true;
        } else if (c == ' ' || c == '\0') {
            // Padding before the digits is skipped, and padding after them ends the number. A
            // field of padding alone therefore reads as 0, not as an error.
            if (digits) {
                break;
            }
        } else {
            return std::nullopt;
        }
    }
    return value;
}

bool checksumHolds(const std::vector<std::uint8_t>& header) {
    std::optional<std::uint64_t> stated = number(header, 148, 8);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < BLOCK; ++i) {
        // The checksum was summed with its own eight bytes taken as spaces, so they are counted
        // that way here whatever they now hold.
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    }
    return stated && *stated == sum;
}

bool allZero(const std::vector<std::uint8_t>& header) {
    for (std::uint8_t byte : header) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

// The records of a pax header, "LENGTH KEY=VALUE\n" each: the path and size it gives.
// A size is kept as a flag and a number: GCC 12 takes an optional one here for uninitialised.
bool readPax(std::string_view text, std::optional<std::string>& path, bool& sized,
             std::uint64_t& size) {
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        if (space == std::string_view::npos || space == 0 || space > 20) {
            return false;
        }
        std::uint64_t length = 0;
        for (char c : text.substr(0, space)) {
            if (!platform::isAsciiDigit(c)) {
                return false;
            }
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // LENGTH covers the whole record: its own digits, the space and the newline. "12 path=abc"
        // and its newline make 12 bytes; the space is at 2, so the record below is 12 - 2 - 2 = 8
        // bytes, "path=abc". The first test keeps that subtraction from going below zero.
        if (length <= space + 1 || length > text.size() || text[length - 1] != '\n') {
            return false;
        }
        std::string_view record = text.substr(space + 1, length - space - 2);
        std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        std::string_view key = record.substr(0, equals);
        std::string_view value = record.substr(equals + 1);
        // Other keys are passed over, and of a repeated key the last one counts.
        if (key == "path") {
            path = std::string(value);
        } else if (key == "size") {
            std::uint64_t bytes = 0;
            // Nineteen digits stay below 2^64, so the sum below cannot overflow.
            if (value.empty() || value.size() > 19) {
                return false;
            }
            for (char c : value) {
                if (!platform::isAsciiDigit(c)) {
                    return false;
                }
                bytes = bytes * 10 + static_cast<std::uint64_t>(c - '0');
            }
            size = bytes;
            sized = true;
        }
        text.remove_prefix(length);
    }
    return true;
}

TarListing problem(std::string why) {
    return platform::unexpected(std::move(why));
}

}  // namespace

TarListing listTar(const wav::ReadAt& readAt, std::uint64_t archiveSize) {
    std::vector<TarMember> listing;
    std::optional<std::string> nextPath;
    bool sized = false;  // the next member's size from a pax header
    std::uint64_t nextSize = 0;
    for (std::uint64_t at = 0; at + BLOCK <= archiveSize;) {
        std::optional<std::vector<std::uint8_t>> header = wav::readBytes(readAt, at, BLOCK);
        if (!header) {
            return problem("the archive could not be read");
        }
        // Asked before the checksum, which would call a compressed file "not a tar archive".
        if (at == 0 && compressionOf(std::string_view(reinterpret_cast<const char*>(header->data()),
                                                      header->size()))) {
            return problem("the archive is compressed: unpack it first");
        }
        // This has to come before the checksum: a zero block states 0 but sums to 8 * 32 = 256,
        // and would pass for a damaged header.
        if (allZero(*header)) {
            return listing;  // the end of the archive
        }
        if (!checksumHolds(*header)) {
            return problem(at == 0 ? "not a tar archive"
                                   : "a header of the archive is damaged at byte " +
                                         std::to_string(at));
        }
        std::optional<std::uint64_t> stated = number(*header, 124, 12);
        if (!stated) {
            return problem("a member's size cannot be read at byte " + std::to_string(at));
        }
        std::uint64_t size = sized ? nextSize : *stated;
        std::uint64_t data = at + BLOCK;
        // The loop's condition keeps `data` within the archive, so the subtraction cannot wrap,
        // while data + size could with a huge claimed size.
        if (size > archiveSize - data) {
            return problem("a member claims more bytes than the archive holds");
        }
        char type = static_cast<char>((*header)[156]);
        if (type == 'x' || type == 'L') {
            if (size > LARGEST_EXTENDED_HEADER) {
                return problem("an extended header of the archive is too large");
            }
            std::optional<std::vector<std::uint8_t>> text =
                wav::readBytes(readAt, data, static_cast<std::size_t>(size));
            if (!text) {
                return problem("the archive could not be read");
            }
            std::string_view body(reinterpret_cast<const char*>(text->data()), text->size());
            if (type == 'L') {
                nextPath = std::string(body.substr(0, body.find('\0')));
            } else if (!readPax(body, nextPath, sized, nextSize)) {
                return problem("a pax header of the archive is damaged");
            }
            // Data fills whole blocks: 1300 bytes take (1300 + 511) / 512 = 3 of them, 1536 bytes.
            // The `continue` then skips the clearing below, so that the path and size reach the
            // next member.
            at = data + (size + BLOCK - 1) / BLOCK * BLOCK;
            continue;
        }
        if (type == '0' || type == '\0' || type == '7') {
            std::string name = nextPath.value_or("");
            if (!nextPath) {
                std::string_view prefix = field(*header, 345, 155);
                std::string_view magic = field(*header, 257, 6);
                // The prefix field belongs to ustar; without that magic the name field is used
                // alone.
                if (magic.starts_with("ustar") && !prefix.empty()) {
                    name = std::string(prefix) + "/";
                }
                name += std::string(field(*header, 0, 100));
            }
            listing.push_back({name, data, size});
        }
        // Folders, links, global headers and the rest hold nothing to read.
        nextPath.reset();
        // Cleared for skipped members too, or a folder's pax size would pass to the file after it.
        // `nextSize` may keep its old value, as it is read only when the flag is set.
        sized = false;
        at = data + (size + BLOCK - 1) / BLOCK * BLOCK;
    }
    return listing;
}

}  // namespace interop
