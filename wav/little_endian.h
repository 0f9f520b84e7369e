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

// Sets a 32-bit field of bytes already there.
inline void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Reads a field back from any sequence of bytes (chars or uint8_t) that holds it whole.
template <typename Bytes>
std::uint64_t littleEndianAt(const Bytes& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

template <typename Bytes>
std::uint16_t u16At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(littleEndianAt(bytes, at, 2));
}

template <typename Bytes>
std::uint32_t u32At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(littleEndianAt(bytes, at, 4));
}

template <typename Bytes>
std::uint64_t u64At(const Bytes& bytes, std::size_t at) {
    return littleEndianAt(bytes, at, 8);
}

}  // namespace wav
