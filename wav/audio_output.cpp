/*
 * Builds the bytes that go around mono 16-bit samples: the header in front and the LIST chunk
 * behind. The chunk's length is needed first, as `trailing`: it lowers the number of frames that
 * fit and is counted in the header's RIFF size.
 */
#include "wav/audio_output.h"

#include <limits>
#include <string_view>

#include "wav/little_endian.h"

namespace wav {
namespace {

void infoString(ByteWriter& out, std::string_view id, const std::string& text) {
    out.tag(id);
    out.u32(static_cast<std::uint32_t>(text.size() + 1));  // with its NUL
    out.append(std::vector<std::uint8_t>(text.begin(), text.end()));
    // The size above leaves out the pad: "ab" states 3 and gets two zeros, "abc" states 4 and gets
    // one.
    out.zeros((text.size() + 1) % 2 == 0 ? 1 : 2);  // the NUL, and the pad to an even length
}

}  // namespace

std::uint64_t mostAudioFrames(std::uint64_t trailing) {
    // The RIFF size, 36 + data + trailing, within 32 bits.
    return (std::numeric_limits<std::uint32_t>::max() - 36 - trailing) / 2;
}

std::vector<std::uint8_t> audioHeader(std::uint32_t rate, std::uint64_t frames,
                                      std::uint64_t trailing) {
    const std::uint64_t data = 2 * frames;
    ByteWriter out;
    out.tag("RIFF");
    // Fits 32 bits only while `frames` stays within mostAudioFrames(trailing).
    out.u32(static_cast<std::uint32_t>(36 + data + trailing));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(1);  // PCM
    out.u16(1);  // mono
    out.u32(rate);
    out.u32(2 * rate);  // bytes a second
    out.u16(2);         // bytes a frame
    out.u16(16);
    out.tag("data");
    out.u32(static_cast<std::uint32_t>(data));
    return out.bytes();
}

std::vector<std::uint8_t> listInfoChunk(const std::optional<std::string>& created,
                                        const std::string& comment) {
    ByteWriter body;
    body.tag("INFO");
    if (created) {
        infoString(body, "ICRD", *created);
    }
    infoString(body, "ICMT", comment);
    ByteWriter out;
    out.tag("LIST");
    out.u32(static_cast<std::uint32_t>(body.size()));
    out.append(body.bytes());
    return out.bytes();
}

}  // namespace wav
