/*
 * Builds the header bytes that go before a member's data. A name or size that ustar's fields
 * cannot hold goes into pax records, which are placed with their own header block ahead of the
 * member's. The caller writes the data and its padding.
 */
#include "interop/tar_write.h"

#include <cstring>

namespace interop {
namespace {

// ustar's largest octal size, 11 digits: 8 GiB less a byte.
constexpr std::uint64_t LARGEST_OCTAL = (std::uint64_t{1} << 33) - 1;

void putOctal(std::vector<std::uint8_t>& block, std::size_t at, std::size_t width,
              std::uint64_t value) {
    // width - 1 digits and a NUL.
    for (std::size_t i = width - 1; i-- > 0;) {
        // Digits are filled from the right: 1300 in a width of 12 becomes 00000002424.
        block[at + i] = static_cast<std::uint8_t>('0' + (value & 7));
        value >>= 3;
    }
    block[at + width - 1] = 0;
}

// A text as long as its field gets no NUL; a shorter one relies on the block being zeroed already.
void putText(std::vector<std::uint8_t>& block, std::size_t at, const std::string& text,
             std::size_t width) {
    std::memcpy(block.data() + at, text.data(), std::min(text.size(), width));
}

std::vector<std::uint8_t> ustarBlock(const std::string& name, std::uint64_t size, char type,
                                     std::uint64_t mtime) {
    std::vector<std::uint8_t> block(TAR_BLOCK, 0);
    putText(block, 0, name, 100);
    putOctal(block, 100, 8, type == '5' ? 0755 : 0644);
    putOctal(block, 108, 8, 0);
    putOctal(block, 116, 8, 0);
    // Too large a size is written as 0, and the pax record carries the real one.
    putOctal(block, 124, 12, size <= LARGEST_OCTAL ? size : 0);
    putOctal(block, 136, 12, mtime);
    std::memset(block.data() + 148, ' ', 8);  // the checksum counts its own field as spaces
    block[156] = static_cast<std::uint8_t>(type);
    putText(block, 257,
            std::string("ustar\0"
                        "00",
                        8),
            8);
    unsigned sum = 0;
    for (std::uint8_t byte : block) {
        sum += byte;
    }
    putOctal(block, 148, 7, sum);  // six digits, a NUL, and the space that stays
    return block;
}

// "LENGTH KEY=VALUE\n", LENGTH counting itself.
std::string paxRecord(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + 1;
    // A longer LENGTH can itself add a digit: a body of 98 bytes starts at 99, and settles at 101
    // with three digits.
    while (std::to_string(length).size() + body.size() != length) {
        ++length;
    }
    return std::to_string(length) + body;
}

}  // namespace

std::vector<std::uint8_t> tarMemberHeader(const std::string& name, std::uint64_t size, char type,
                                          std::uint64_t mtime) {
    std::string records;
    if (name.size() > 100) {
        records += paxRecord("path", name);
    }
    if (size > LARGEST_OCTAL) {
        records += paxRecord("size", std::to_string(size));
    }
    std::vector<std::uint8_t> header;
    if (!records.empty()) {
        header = ustarBlock("PaxHeader", records.size(), 'x', mtime);
        header.insert(header.end(), records.begin(), records.end());
        // Without this padding the member's own block would not start on a block boundary.
        header.resize(header.size() + tarPadding(records.size()), 0);
    }
    std::vector<std::uint8_t> member = ustarBlock(name.substr(0, 100), size, type, mtime);
    header.insert(header.end(), member.begin(), member.end());
    return header;
}

std::uint64_t tarPadding(std::uint64_t size) {
    // The outer remainder turns a full block into none: 1300 gives 236, 1024 gives 0.
    return (TAR_BLOCK - size % TAR_BLOCK) % TAR_BLOCK;
}

}  // namespace interop
