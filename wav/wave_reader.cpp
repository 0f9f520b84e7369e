/*
 * Walks the chunks of a RIFF or RF64 WAVE file by offset and gathers its format, "auxi" block,
 * INFO texts and data extent into one WaveReport. readWave drives the walk: it reads an 8-byte
 * chunk header, fetches a bounded piece of each body it knows through readBytes and hands that
 * piece to a parser. The parsers work on that piece alone, never on the file. A "ds64" chunk
 * counts only if it comes before "data", whose size it may replace. When bytes follow the data,
 * chunksRunToTheEnd decides whether they are further chunks or more samples.
 */
#include "wav/wave_reader.h"

#include "wav/auxi.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "wav/little_endian.h"

namespace wav {
namespace {

constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
// In an RF64 file this value in the data chunk's 32-bit size field sends the reader to "ds64"; in
// a RIFF file it is an ordinary size.
constexpr std::uint32_t SIZE_IN_DS64 = 0xFFFFFFFF;
// A file of more chunks than this is not a recording; the walk stops there.
constexpr int MAX_CHUNKS = 4096;
// The most of a "LIST" body looked at: an audio file's few texts.
constexpr std::size_t LIST_READ = 4096;
// The most of an "auxi" body looked at: enough for the binary layout and to tell XML.
constexpr std::size_t AUXI_READ = 256;

struct Ds64 {
    std::uint64_t dataSize = 0;
};

// The view points into `bytes`, so it must not outlive the vector, and `at + 4` must not pass its
// end.
std::string_view tagOf(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

// The body must hold at least 16 bytes, which readWave checks. The byte rate at offset 8 is
// skipped; bodyOffset and size are left for the caller to fill in.
FormatChunk parseFormat(const std::vector<std::uint8_t>& body) {
    FormatChunk format;
    format.formatTag = u16At(body, 0);
    format.channels = u16At(body, 2);
    format.sampleRate = u32At(body, 4);
    format.blockAlign = u16At(body, 12);
    format.bitsPerSample = u16At(body, 14);
    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format GUID.
    if (format.formatTag == WAVE_FORMAT_EXTENSIBLE && body.size() >= 40) {
        format.extensible = true;
        // Offset 24 is the 16 basic bytes, then the extension size (2), the valid bits (2) and the
        // channel mask (4).
        format.formatTag = u16At(body, 24);
    }
    return format;
}

// Reads eight 16-bit words, so the caller must make sure that 16 bytes are there from `at`.
SystemTime systemTimeAt(const std::vector<std::uint8_t>& body, std::size_t at) {
    return {u16At(body, at),     u16At(body, at + 2),  u16At(body, at + 4),  u16At(body, at + 6),
            u16At(body, at + 8), u16At(body, at + 10), u16At(body, at + 12), u16At(body, at + 14)};
}

bool looksLikeXml(const std::vector<std::uint8_t>& body) {
    auto first = std::find_if(body.begin(), body.end(), [](std::uint8_t byte) {
        return byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n';
    });
    // A UTF-8 byte order mark may stand before the '<'.
    if (body.end() - first >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
        first += 3;
    }
    // An empty or all-blank body leaves `first` at the end, which must be ruled out before it is
    // dereferenced.
    return first != body.end() && *first == '<';
}

AuxiChunk parseAuxi(const std::vector<std::uint8_t>& body, std::uint32_t size,
                    std::uint64_t bodyOffset) {
    AuxiChunk auxi;
    // The size the header declares, which may be more than the bytes handed in, since those are
    // capped at AUXI_READ.
    auxi.size = size;
    auxi.bodyOffset = bodyOffset;
    // Told apart before any binary field is read: XML text is often long enough to pass the length
    // checks below, and its characters would come out as times and frequencies.
    if (looksLikeXml(body)) {
        auxi.isXml = true;
        return auxi;
    }
    if (body.size() >= AUXI_TIMES_SIZE) {
        auxi.times =
            RecordingTimes{systemTimeAt(body, AUXI_START_AT), systemTimeAt(body, AUXI_STOP_AT)};
        auxi.frequency = u32At(body, AUXI_FREQUENCY_AT);
    }
    // Checked on its own, so a body that ends before this field loses only this field.
    if (body.size() >= AUXI_SECOND_FREQUENCY_AT + 4) {
        auxi.secondFrequency = u32At(body, AUXI_SECOND_FREQUENCY_AT);
    }
    return auxi;
}

// Zero bytes fail here at once. Samples can pass by chance: four bytes of 0x5A read as "ZZZZ", and
// then only the size check in chunksRunToTheEnd turns them down.
bool isChunkId(const std::vector<std::uint8_t>& header) {
    return std::all_of(header.begin(), header.begin() + 4,
                       [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Whether the bytes from `offset` are chunks, one after another, to the very end of the file.
std::optional<bool> chunksRunToTheEnd(const ReadAt& readAt, std::uint64_t offset,
                                      std::uint64_t fileSize) {
    for (int chunks = 0; chunks < MAX_CHUNKS; ++chunks) {
        // Landing exactly on the end is the only success. The offset never passes fileSize, as the
        // caller starts within the file and each step is clamped, so the subtractions below cannot
        // wrap.
        if (offset == fileSize) {
            return true;
        }
        if (fileSize - offset < 8) {
            return false;
        }
        std::optional<std::vector<std::uint8_t>> header = readBytes(readAt, offset, 8);
        if (!header) {
            return std::nullopt;
        }
        std::uint64_t size = u32At(*header, 4);
        if (!isChunkId(*header) || size > fileSize - offset - 8) {
            return false;
        }
        // A last chunk of odd size may lack its pad byte.
        offset = std::min(offset + 8 + size + (size & 1), fileSize);
    }
    // A run still unfinished after MAX_CHUNKS headers counts as no chunks.
    return false;
}

// The texts of a "LIST" chunk's body of type "INFO": id, size, words ending in NUL, padded.
std::vector<InfoText> infoTexts(const std::vector<std::uint8_t>& body) {
    std::vector<InfoText> texts;
    if (body.size() < 4 || tagOf(body, 0) != "INFO") {
        return texts;
    }
    for (std::size_t at = 4; at + 8 <= body.size();) {
        std::uint64_t size = u32At(body, at + 4);
        const std::string_view id = tagOf(body, at);
        // The first entry with an unprintable id or a size past the body ends the list; the texts
        // before it are kept. The loop condition guarantees that `body.size() - at - 8` does not
        // wrap.
        if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }) ||
            size > body.size() - at - 8) {
            break;
        }
        std::string text(body.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         body.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
        // Cuts at the first NUL, so "abc\0" of size 4 gives "abc"; without a NUL, find gives npos
        // and the whole text stays.
        text = text.substr(0, text.find('\0'));
        texts.push_back({std::string(id), text});
        // May step one past the body when the last pad byte is not in it: a 3-byte text at 16 in a
        // 27-byte body moves `at` to 28, and the loop ends.
        at += 8 + size + (size & 1);
    }
    return texts;
}

}  // namespace

// The returned function holds a reference, so `source` must outlive it. The reason for a failed
// read is dropped; callers see only that there was one.
ReadAt readerOf(platform::Source& source) {
    return
        [&source](std::uint64_t offset, std::span<std::byte> buffer) -> std::optional<std::size_t> {
            platform::Expected<std::size_t> count = source.readAt(offset, buffer);
            return count ? std::optional<std::size_t>(*count) : std::nullopt;
        };
}

std::optional<std::vector<std::uint8_t>> readBytes(const ReadAt& readAt, std::uint64_t offset,
                                                   std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    // A read may return less than asked, so this repeats until the buffer is full. A count of zero
    // before that means the file ended, and is treated like an error.
    while (filled < count) {
        auto span = std::as_writable_bytes(std::span{bytes}).subspan(filled);
        std::optional<std::size_t> got = readAt(offset + filled, span);
        if (!got || *got == 0) {
            return std::nullopt;
        }
        filled += *got;
    }
    return bytes;
}

// An extensible format passes too when its sub-format tag is 1, because parseFormat has already
// put that tag in formatTag. Four bytes a frame is two channels of two bytes.
bool isComplexInt16(const FormatChunk& format) {
    return format.formatTag == 1 && format.channels == 2 && format.bitsPerSample == 16 &&
           format.blockAlign == 4;
}

// The first usable chunk of each kind wins. On a read error the report keeps what was found so
// far, with cannotRead set.
WaveReport readWave(const ReadAt& readAt, std::uint64_t fileSize) {
    WaveReport report;
    report.fileSize = fileSize;
    if (fileSize < 12) {
        report.problem = ReadProblem::notWave;
        return report;
    }
    std::optional<std::vector<std::uint8_t>> head = readBytes(readAt, 0, 12);
    if (!head) {
        report.problem = ReadProblem::cannotRead;
        return report;
    }
    std::string_view kind = tagOf(*head, 0);
    if ((kind != "RIFF" && kind != "RF64") || tagOf(*head, 8) != "WAVE") {
        report.problem = ReadProblem::notWave;
        return report;
    }
    report.container = kind == "RF64" ? Container::rf64 : Container::riff;

    std::optional<Ds64> ds64;
    std::uint64_t offset = 12;
    // The offset never exceeds fileSize: it starts at 12 in a file of at least 12 bytes, and the
    // end of the loop moves it only within the file.
    for (int chunks = 0; chunks < MAX_CHUNKS && fileSize - offset >= 8; ++chunks) {
        std::optional<std::vector<std::uint8_t>> header = readBytes(readAt, offset, 8);
        if (!header) {
            report.problem = ReadProblem::cannotRead;
            return report;
        }
        std::string_view id = tagOf(*header, 0);
        std::uint64_t size = u32At(*header, 4);
        std::uint64_t body = offset + 8;
        std::uint64_t available = fileSize - body;
        // Reads only what the file holds, and never more than a small fixed amount.
        auto readBody = [&](std::size_t most) {
            return readBytes(
                readAt, body,
                static_cast<std::size_t>(std::min<std::uint64_t>({size, available, most})));
        };
        if (id == "ds64" && report.container == Container::rf64 && !ds64) {
            std::optional<std::vector<std::uint8_t>> bytes = readBody(28);
            if (!bytes) {
                report.problem = ReadProblem::cannotRead;
                return report;
            }
            // The data size is the second 64-bit field, at offset 8, so 16 bytes are enough; a
            // shorter body leaves `ds64` empty.
            if (bytes->size() >= 16) {
                ds64 = Ds64{u64At(*bytes, 8)};
            }
        } else if (id == "fmt " && !report.format && size >= 16) {
            std::optional<std::vector<std::uint8_t>> bytes = readBody(40);
            if (!bytes) {
                report.problem = ReadProblem::cannotRead;
                return report;
            }
            // The chunk may declare 16 bytes while the file ends sooner; the format then stays
            // empty.
            if (bytes->size() >= 16) {
                report.format = parseFormat(*bytes);
                report.format->bodyOffset = body;
                report.format->size = static_cast<std::uint32_t>(size);
            }
        } else if (id == "auxi" && !report.auxi) {
            std::optional<std::vector<std::uint8_t>> bytes = readBody(AUXI_READ);
            if (!bytes) {
                report.problem = ReadProblem::cannotRead;
                return report;
            }
            report.auxi = parseAuxi(*bytes, static_cast<std::uint32_t>(size), body);
        } else if (id == "LIST" && report.info.empty()) {
            // A LIST that yields no texts leaves the list empty, so a later LIST is still looked
            // at.
            std::optional<std::vector<std::uint8_t>> bytes = readBody(LIST_READ);
            if (!bytes) {
                report.problem = ReadProblem::cannotRead;
                return report;
            }
            report.info = infoTexts(*bytes);
        } else if (id == "data" && !report.data) {
            if (report.container == Container::rf64 && size == SIZE_IN_DS64 && ds64) {
                // Replaces `size` itself, so that the checks and the step to the next chunk below
                // use the 64-bit size too.
                size = ds64->dataSize;
            }
            report.data = DataChunk{body, size, std::min(size, available)};
            if (size < available) {
                // What follows the declared end: a pad byte, further chunks, or the rest of a
                // recording whose header fell short of it.
                std::uint64_t after = available - size;
                // One byte after odd-sized data is its pad byte and needs no look. `after` is
                // above zero here, so even-sized data always goes to the chunk check.
                std::optional<bool> chunks =
                    after == (size & 1)
                        ? true
                        : chunksRunToTheEnd(readAt, body + size + (size & 1), fileSize);
                if (!chunks) {
                    report.problem = ReadProblem::cannotRead;
                    return report;
                }
                if (!*chunks) {
                    // Less than a frame and less than a chunk header is stray; anything longer
                    // belongs to the recording. With 4-byte frames, 3 bytes are stray and 6 are
                    // beyond. Four is assumed when no usable format came before the data.
                    std::uint64_t frame = report.format && report.format->blockAlign > 0
                                              ? report.format->blockAlign
                                              : 4;
                    (after < 8 && after < frame ? report.data->stray : report.data->beyond) = after;
                    break;  // the rest is samples: no chunk headers to look for in it
                }
            }
        }
        // The next chunk follows the padded body; a body that runs past the end ends the walk.
        if (size > available || size + (size & 1) > available) {
            // `size` is compared alone first because adding the pad could wrap: a size of 2^64 - 1
            // plus 1 is 0. The second test ends the walk after odd data without a pad byte, where
            // 16385 bytes available are fewer than 16386.
            break;
        }
        offset = body + size + (size & 1);
    }
    return report;
}

}  // namespace wav
