// Header bytes are written field by field in little-endian order, never by dumping a struct, so
// the layout is the same on every compiler and host.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace wav {

class ByteWriter {
public:
    void tag(std::string_view fourCharacters) {
        for (char c : fourCharacters.substr(0, 4)) {
            bytes_.push_back(static_cast<std::uint8_t>(c));
        }
    }
    void u16(std::uint16_t value) { put(value, 2); }
    void u32(std::uint32_t value) { put(value, 4); }
    void u64(std::uint64_t value) { put(value, 8); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void append(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void put(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace wav
