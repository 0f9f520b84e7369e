// An ordinary audio file, as decoders and players read it: mono 16-bit PCM with the plain 44-byte
// header ("RIFF", "WAVE", a 16-byte "fmt ", "data" at byte 36, the samples from byte 44), then a
// "LIST" "INFO" chunk after the samples with the recording's start and what it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wav {

inline constexpr std::size_t AUDIO_HEADER_SIZE = 44;
// The most samples a 32-bit RIFF holds with the 44 bytes in front and a LIST of `trailing` after.
std::uint64_t mostAudioFrames(std::uint64_t trailing);

// The 44 bytes in front of `frames` samples at `rate`, whose RIFF size also counts the `trailing`
// bytes after them.
std::vector<std::uint8_t> audioHeader(std::uint32_t rate, std::uint64_t frames,
                                      std::uint64_t trailing);

// "LIST", its size, "INFO", then ICRD (`created`, where there is one) and ICMT (`comment`), each
// string ending in its NUL and padded to an even length.
std::vector<std::uint8_t> listInfoChunk(const std::optional<std::string>& created,
                                        const std::string& comment);

}  // namespace wav
