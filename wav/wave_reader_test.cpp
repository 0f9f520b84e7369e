/*
 * Checks readWave on files built in memory, both from the project's own header writer and chunk by
 * chunk in other layouts. Builder and the small body makers produce the bytes, and MemoryFile
 * serves them through a ReadAt while noting how far the reader went. That mark lets tests show
 * that the payload is left unread, even for files of several GiB that are never stored. The cases
 * cover layouts, read problems, data running past its declared size, oversized chunk claims and
 * INFO texts.
 */
#include "wav/wave_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wav/little_endian.h"
#include "wav/wave_output.h"

namespace wav {
namespace {

using namespace std::string_view_literals;

// Both times follow the field order of a Windows SYSTEMTIME, with the weekday before the day of
// the month. The stop is 2.048 seconds after the start.
const RecordingTimes PASS = {{2026, 12, 2, 22, 8, 30, 0, 0}, {2026, 12, 2, 22, 8, 30, 2, 48}};

// A file of `bytes`, `extra` zero bytes longer, that records the furthest offset read.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    // Counted in size() and served as zeros but never allocated, which is how a test can have a 5
    // GiB file.
    std::uint64_t extra = 0;
    std::uint64_t furthest = 0;
    bool failing = false;

    std::uint64_t size() const { return bytes.size() + extra; }
    // The function returned captures `this`, so the MemoryFile must stay alive and in place while
    // the reader is in use. `failing` is looked at on each call, so it can be set after
    // construction.
    ReadAt reader() {
        return [this](std::uint64_t offset,
                      std::span<std::byte> buffer) -> std::optional<std::size_t> {
            if (failing) {
                return std::nullopt;
            }
            // Clamping the offset to the size keeps the subtraction from wrapping; a read at or
            // past the end returns 0, as at the end of a real file.
            std::size_t count = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), size() - std::min(offset, size())));
            for (std::size_t i = 0; i < count; ++i) {
                buffer[i] = offset + i < bytes.size() ? std::byte{bytes[offset + i]} : std::byte{0};
            }
            // Marks the end of the range read, not its start, so it can be compared directly with
            // the payload's offset.
            furthest = std::max(furthest, offset + count);
            return count;
        };
    }
};

// Chunks written by hand, as other recorders lay them out.
struct Builder {
    ByteWriter out;
    // Writes the 12 bytes in front of the first chunk; the expected offsets in the tests start
    // from that 12.
    explicit Builder(std::string_view kind = "RIFF") {
        out.tag(kind);
        out.u32(0);  // readers walk to the end of the file whatever this says
        out.tag("WAVE");
    }
    // `size` overrides only the number written in the chunk header, so a test can declare more
    // than it stores. The body and its padding follow the real length. Returns itself so that
    // calls can be chained.
    Builder& chunk(std::string_view id, const std::vector<std::uint8_t>& body,
                   std::optional<std::uint32_t> size = {}) {
        out.tag(id);
        out.u32(size.value_or(static_cast<std::uint32_t>(body.size())));
        out.append(body);
        if (body.size() % 2) {
            out.zeros(1);
        }
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return out.bytes(); }
};

// The plain 16-byte body, without the extension size that makes capwav's own 18 bytes. The byte
// rate and block size assume 4-byte frames.
std::vector<std::uint8_t> format16(std::uint32_t rate) {
    ByteWriter body;
    body.u16(1);
    body.u16(2);
    body.u32(rate);
    body.u32(rate * 4);
    body.u16(4);
    body.u16(16);
    return body.bytes();
}

// 40 bytes in all: 16 basic ones, the extension size, and the 22 bytes it announces.
std::vector<std::uint8_t> extensibleFormat() {
    ByteWriter body;
    body.u16(0xFFFE);
    body.u16(2);
    body.u32(48000);
    body.u32(48000 * 8);
    body.u16(8);
    body.u16(32);
    // 22 is the valid bits (2), the channel mask (4) and the sub-format GUID (16).
    body.u16(22);
    body.u16(32);
    body.u32(3);
    body.u16(3);  // the sub-format GUID begins with the tag: IEEE float
    // The rest of the GUID can stay zero because the reader looks only at its first two bytes.
    body.zeros(14);
    return body.bytes();
}

// Bodies with NULs inside must be passed as "..."sv literals; a plain literal would be cut at its
// first NUL.
std::vector<std::uint8_t> text(std::string_view characters) {
    return {characters.begin(), characters.end()};
}

// Builds capwav's own body, then overwrites the second frequency at offset 60, low byte first.
// Giving the two different values shows that the reader takes the second from its own place.
std::vector<std::uint8_t> binaryAuxi(std::uint32_t frequency, std::uint32_t second) {
    ByteWriter body;
    body.append(buildAuxiInfo(PASS, frequency));
    std::vector<std::uint8_t> bytes = body.bytes();
    bytes[60] = static_cast<std::uint8_t>(second);
    bytes[61] = static_cast<std::uint8_t>(second >> 8);
    bytes[62] = static_cast<std::uint8_t>(second >> 16);
    bytes[63] = static_cast<std::uint8_t>(second >> 24);
    return bytes;
}

// The length the header declares and the number of payload bytes stored are separate, so the file
// can be whole, cut short, or a header alone.
std::vector<std::uint8_t> capwavFile(std::uint64_t length, std::size_t payloadStored) {
    std::vector<std::uint8_t> file = buildWaveHeader(length, {137'500'000, 2'000'000}, PASS);
    file.resize(file.size() + payloadStored, 0x5A);
    return file;
}

// A round trip: what buildWaveHeader was given must come back from readWave.
TEST(ReadWave, CapwavsOwnOutput) {
    MemoryFile file{capwavFile(16384, 16384)};
    WaveReport report = readWave(file.reader(), file.size());
    EXPECT_EQ(report.problem, ReadProblem::none);
    EXPECT_EQ(report.container, Container::riff);
    ASSERT_TRUE(report.format && report.auxi && report.data);
    EXPECT_EQ(report.format->formatTag, 1);
    EXPECT_EQ(report.format->channels, 2);
    EXPECT_EQ(report.format->sampleRate, 2'000'000u);
    EXPECT_EQ(report.format->bitsPerSample, 16);
    EXPECT_EQ(report.auxi->frequency, 137'500'000u);
    EXPECT_EQ(report.auxi->secondFrequency, 137'500'000u);
    ASSERT_TRUE(report.auxi->times);
    EXPECT_EQ(report.auxi->times->start, PASS.start);
    EXPECT_EQ(report.auxi->times->stop, PASS.stop);
    // 218 is 12 for the container, 26 for "fmt ", 172 for "auxi" and 8 for the data header.
    EXPECT_EQ(report.data->offset, WAVE_HEADER_SIZE);
    EXPECT_EQ(report.data->declared, 16384u);
    EXPECT_EQ(report.data->present, 16384u);
}

TEST(ReadWave, Rf64SizesComeFromDs64AndThePayloadIsNeverRead) {
    // 5 GiB does not fit in 32 bits, so the writer has to choose RF64.
    const std::uint64_t length = std::uint64_t{5} << 30;
    // Only the header is stored; `extra` stands for the whole payload, so the file is as long as
    // its header says.
    MemoryFile file{capwavFile(length, 0), length};
    WaveReport report = readWave(file.reader(), file.size());
    EXPECT_EQ(report.container, Container::rf64);
    ASSERT_TRUE(report.data);
    EXPECT_EQ(report.data->offset, RF64_HEADER_SIZE);
    EXPECT_EQ(report.data->declared, length);
    EXPECT_EQ(report.data->present, length);
    // The data fills the file to its end, so nothing is left to look for behind it, and the last
    // read is the data chunk's header.
    EXPECT_LE(file.furthest, RF64_HEADER_SIZE) << "the reader went into the payload";
}

TEST(ReadWave, OtherRecordersLayouts) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        // Each expected value is a sum over the chunks in front, at 8 header bytes plus the padded
        // body. In the first case, 12 + 24 + 24 + 172 + 8 = 240; the 3-byte "odd " chunk counts 8
        // + 3 + 1 = 12.
        std::uint64_t dataOffset;
        bool xml;
        // Empty for the XML bodies, from which no frequency is parsed.
        std::optional<std::uint32_t> secondFrequency;
        // Defaults to PCM; only the extensible case sets it, to 3, the tag in its sub-format GUID.
        std::uint16_t formatTag = 1;
    } cases[] = {
        {"a 16-byte fmt, a LIST before auxi",
         Builder()
             .chunk("fmt ", format16(250'000))
             .chunk("LIST", text("INFOISFT\4\0\0\0abc\0"sv))
             .chunk("auxi", binaryAuxi(433'920'000, 433'920'000))
             .chunk("data", std::vector<std::uint8_t>(40))
             .bytes(),
         12 + 24 + 24 + 172 + 8, false, 433'920'000},
        {"an odd-sized chunk is padded",
         Builder()
             .chunk("fmt ", format16(250'000))
             .chunk("odd ", text("abc"))
             .chunk("auxi", binaryAuxi(100, 200))
             .chunk("data", std::vector<std::uint8_t>(8))
             .bytes(),
         12 + 24 + 12 + 172 + 8, false, 200},
        {"data before auxi, and an XML auxi",
         Builder()
             .chunk("fmt ", format16(250'000))
             .chunk("data", std::vector<std::uint8_t>(8))
             .chunk("auxi",
                    text("<?xml version=\"1.0\"?><SDR><Frequency>7100000</Frequency></SDR>"))
             .bytes(),
         12 + 24 + 8, true, std::nullopt},
        {"an XML auxi behind a UTF-8 byte order mark",
         Builder()
             .chunk("fmt ", format16(250'000))
             .chunk("auxi", text("\xEF\xBB\xBF<?xml version=\"1.0\"?><SDR></SDR>"))
             .chunk("data", std::vector<std::uint8_t>(8))
             .bytes(),
         12 + 24 + 8 + 36 + 8, true, std::nullopt},
        {"an empty data chunk ends the file",
         Builder()
             .chunk("fmt ", format16(250'000))
             .chunk("auxi", binaryAuxi(100, 100))
             .chunk("data", {})
             .bytes(),
         12 + 24 + 172 + 8, false, 100},
        {"capwav's own output of an odd-length capture has no pad byte", capwavFile(16385, 16385),
         WAVE_HEADER_SIZE, false, 137'500'000},
        {"an extensible fmt of 40 bytes",
         Builder()
             .chunk("fmt ", extensibleFormat())
             .chunk("auxi", binaryAuxi(100, 100))
             .chunk("data", std::vector<std::uint8_t>(16))
             .bytes(),
         12 + 48 + 172 + 8, false, 100, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file{c.file};
        WaveReport report = readWave(file.reader(), file.size());
        EXPECT_EQ(report.problem, ReadProblem::none);
        ASSERT_TRUE(report.format && report.auxi && report.data);
        EXPECT_EQ(report.format->formatTag, c.formatTag);
        EXPECT_EQ(report.data->offset, c.dataOffset);
        // Also holds for the 16385-byte capture: the missing pad byte is not counted as missing
        // data.
        EXPECT_EQ(report.data->present, report.data->declared);
        EXPECT_EQ(report.auxi->isXml, c.xml);
        EXPECT_EQ(report.auxi->times.has_value(), !c.xml) << "XML must not be read as times";
        EXPECT_EQ(report.auxi->secondFrequency, c.secondFrequency);
    }
}

TEST(ReadWave, ProblemsAreNamed) {
    // The header declares 1000 bytes and 500 are stored. The shortfall shows in `present` against
    // `declared`.
    std::vector<std::uint8_t> truncated = capwavFile(1000, 500);
    MemoryFile shortFile{truncated};
    WaveReport report = readWave(shortFile.reader(), shortFile.size());
    ASSERT_TRUE(report.data);
    EXPECT_EQ(report.data->declared, 1000u);
    EXPECT_EQ(report.data->present, 500u);

    // Long enough at 16 bytes to pass the length check, so it is the "RIFX" tag that is refused.
    MemoryFile notWave{text("RIFX\0\0\0\0WAVEfmt "sv)};
    EXPECT_EQ(readWave(notWave.reader(), notWave.size()).problem, ReadProblem::notWave);
    // Four bytes are fewer than the 12 of a container header, so this is refused before any read.
    MemoryFile tiny{text("RIFF")};
    EXPECT_EQ(readWave(tiny.reader(), tiny.size()).problem, ReadProblem::notWave);
    // The contents are valid, so the failing reads alone account for the result.
    MemoryFile unreadable{capwavFile(8, 8)};
    unreadable.failing = true;
    EXPECT_EQ(readWave(unreadable.reader(), unreadable.size()).problem, ReadProblem::cannotRead);

    MemoryFile noAuxi{Builder()
                          .chunk("fmt ", format16(1000))
                          .chunk("data", std::vector<std::uint8_t>(4))
                          .bytes()};
    // Without "auxi" the report just leaves that member empty and still gives the data.
    report = readWave(noAuxi.reader(), noAuxi.size());
    EXPECT_FALSE(report.auxi);
    EXPECT_TRUE(report.data);
}

// The 44-byte header most recorders write: "fmt " of 16 bytes, then "data" of `declared` bytes,
// then `stored` bytes of it and `tail` after it.
MemoryFile recorderFile(std::uint32_t declared, std::uint64_t stored,
                        std::vector<std::uint8_t> tail = {}) {
    Builder file;
    file.chunk("fmt ", format16(2'000'000));
    // Written straight to `out` because chunk() would also add a body and a pad byte, while here
    // the declared size, the stored bytes and the tail must vary separately.
    file.out.tag("data");
    file.out.u32(declared);
    std::vector<std::uint8_t> bytes = file.bytes();
    // Short payloads are stored as 0x5A bytes, which pass as a chunk id but then claim a size of
    // 0x5A5A5A5A, far past the file's end. Long payloads are zeros, which fail as an id. `tail` is
    // used only with short payloads.
    if (stored < 4096) {
        bytes.resize(bytes.size() + stored, 0x5A);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return {bytes};
    }
    return {bytes, stored};  // long payloads read as zeros, as a sparse file does
}

TEST(ReadWave, DataBeyondTheDeclaredSizeIsTheRecordingsOwn) {
    const std::uint64_t GIB = std::uint64_t{1} << 30;
    // A 24-byte chunk: 8 of header and 16 of body. Builder always writes the container header
    // first, so that is cut off again below.
    std::vector<std::uint8_t> list =
        Builder("RIFF").chunk("LIST", text("INFOISFT\4\0\0\0abc\0"sv)).bytes();
    list.erase(list.begin(), list.begin() + 12);  // the chunk alone
    // After odd data the reader looks for the next chunk behind the pad byte, so the LIST must
    // start one byte later.
    std::vector<std::uint8_t> padThenList = {0};
    padThenList.insert(padThenList.end(), list.begin(), list.end());
    // The last three numbers split what the file holds: inside the declared size, past it but part
    // of the recording, and too short to be either. A 5 GiB payload wraps to a declared 1 GiB,
    // leaving 4 GiB beyond. Declaring 96 of 102 bytes leaves 6, more than one 4-byte frame, so
    // they count as beyond.
    struct Case {
        const char* what;
        MemoryFile file;
        std::uint64_t present;
        std::uint64_t beyond;
        std::uint64_t stray;
    } cases[] = {
        {"a size never written", recorderFile(0, 100), 0, 100, 0},
        {"a size that wrapped past 4 GiB", recorderFile(static_cast<std::uint32_t>(GIB), 5 * GIB),
         GIB, 4 * GIB, 0},
        {"a size capped at its largest", recorderFile(0xFFFFFFFF, 5 * GIB), 0xFFFFFFFF,
         5 * GIB - 0xFFFFFFFF, 0},
        {"a size too short by a frame and a half", recorderFile(96, 102), 96, 6, 0},
        {"a LIST chunk after the data", recorderFile(100, 100, list), 100, 0, 0},
        {"a pad byte after odd data", recorderFile(99, 99, {0}), 99, 0, 0},
        {"odd data, its pad byte and a LIST after it", recorderFile(99, 99, padThenList), 99, 0, 0},
        {"three stray bytes", recorderFile(100, 100, {1, 2, 3}), 100, 0, 3},
        {"truncated", recorderFile(1000, 100), 100, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveReport report = readWave(c.file.reader(), c.file.size());
        ASSERT_EQ(report.problem, ReadProblem::none);
        ASSERT_TRUE(report.data);
        // 12 for the container, 24 for "fmt " and 8 for the data header.
        EXPECT_EQ(report.data->offset, 44u);
        EXPECT_EQ(report.data->present, c.present);
        EXPECT_LE(report.data->present, report.data->declared);
        EXPECT_EQ(report.data->beyond, c.beyond);
        EXPECT_EQ(report.data->stray, c.stray);
        // The reader may go a little past the declared end to tell chunks from samples. The bound
        // leaves room for those headers and the LIST, yet is tiny beside the gigabytes that lie
        // beyond in the long cases.
        EXPECT_LE(c.file.furthest, 44 + report.data->declared + 17 + list.size())
            << "the reader went into the payload";
    }
}

TEST(ReadWave, HostileSizesEndTheWalk) {
    // A chunk that claims nearly 4 GiB in a small file, and an RF64 data size near 2^64.
    MemoryFile huge{Builder()
                        .chunk("fmt ", format16(1000))
                        .chunk("LIST", text("ab"), 0xFFFFFFF0)
                        .chunk("data", std::vector<std::uint8_t>(4))
                        .bytes()};
    WaveReport report = readWave(huge.reader(), huge.size());
    // What was found before the oversized chunk is kept.
    EXPECT_TRUE(report.format);
    EXPECT_FALSE(report.data) << "a chunk past the end of the file cannot be followed";

    std::vector<std::uint8_t> rf64 = capwavFile(std::uint64_t{5} << 30, 16);
    for (int i = 0; i < 8; ++i) {
        // 28 is the 12-byte container header, the 8-byte "ds64" header and the 8-byte RIFF size in
        // front of the data size.
        rf64[28 + i] = 0xFF;  // ds64's data size
    }
    MemoryFile wild{rf64};
    report = readWave(wild.reader(), wild.size());
    ASSERT_TRUE(report.data);
    // The declared size is reported as it stands while `present` is held to the 16 stored bytes.
    // Adding a pad byte to this size would wrap to 0, so the walk must stop on the size alone.
    EXPECT_EQ(report.data->declared, ~std::uint64_t{0});
    EXPECT_EQ(report.data->present, 16u);
}

// An audio file's LIST INFO texts, in order, each up to its NUL; a last text of odd size whose pad
// byte the file lacks ends the list, as does one that claims more than there is.
TEST(ReadWave, TheTextsOfAListInfoChunk) {
    MemoryFile listed{Builder()
                          .chunk("fmt ", format16(1000))
                          .chunk("data", std::vector<std::uint8_t>(4))
                          .chunk("LIST", text("INFOICRD\4\0\0\0abc\0ICMT\3\0\0\0de\0"sv))
                          .bytes()};
    // The LIST stands behind the data, so it is reached only because the bytes after the data
    // prove to be chunks up to the end of the file.
    WaveReport report = readWave(listed.reader(), listed.size());
    ASSERT_EQ(report.info.size(), 2u);
    EXPECT_EQ(report.info[0].id, "ICRD");
    EXPECT_EQ(report.info[0].text, "abc");
    EXPECT_EQ(report.info[1].id, "ICMT");
    EXPECT_EQ(report.info[1].text, "de");
    EXPECT_EQ(report.fileSize, listed.size());

    MemoryFile claims{Builder()
                          .chunk("fmt ", format16(1000))
                          .chunk("LIST", text("INFOICMT\x40\0\0\0de\0"sv))
                          .bytes()};
    // The text claims 0x40, or 64, bytes where 3 follow, so the list ends before it has any entry.
    EXPECT_TRUE(readWave(claims.reader(), claims.size()).info.empty());
    // The fuzzer's case (fuzz/corpus/wav/list-odd-end): a LIST that claims nearly 4 GiB, whose
    // one text, of odd size, ends the file without its pad byte.
    MemoryFile odd{Builder()
                       .chunk("fmt ", format16(1000))
                       .chunk("LIST", text("INFOICMT\x17\0\0\0twenty-three bytes of i"sv),
                              0xFFFFFFF0)
                       .bytes()};
    WaveReport oddReport = readWave(odd.reader(), odd.size());
    // The claim of nearly 4 GiB ends the walk but not the parsing: the body is read as far as the
    // file goes, and the text's own size of 0x17, or 23, fits in that. It has no NUL, so all 23
    // characters are kept.
    ASSERT_EQ(oddReport.info.size(), 1u);
    EXPECT_EQ(oddReport.info[0].text, "twenty-three bytes of i");
}

}  // namespace
}  // namespace wav
