// capwav-edit import, run in scratch folders: each kind of input, and the recording it makes laid
// out here field by field from the input's samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "platform/sha512.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::le16;
using testing_support::le32;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;

// The half second matters: names that carry whole seconds only, such as 140533, must give START -
// 500ms, while metadata, an auxi or an option can give START itself.
const Instant START = Instant{sys_days{2024y / 3 / 21}} + 14h + 5min + 33s + 500ms;

// The stop time of a recording, in whole milliseconds rounded down. 1000 frames at 48000 Hz give
// 1000000 / 48000 = 20 ms, so a start of 33.500 ends at 33.520. A few frames at a high rate come
// to 0 ms, which is why many cases below expect the same start and stop. The rate must not be 0.
Instant after(Instant start, std::uint64_t frames, std::uint32_t rate) {
    return start + milliseconds{frames * 1000 / rate};
}

std::string floats(const std::vector<float>& values) {
    return testing_support::floatBytes(values);
}

// round(x * 32768), half away from zero, limited; NaN 0: the rule in its plainest form.
std::string fromFloats(const std::vector<float>& values) {
    std::string samples;
    for (float x : values) {
        // NaN is sorted out first because lround has no defined result for it. The widening to
        // double keeps the product exact, so ties stay ties: 0.5f / 32768 becomes 0.5 and rounds
        // to 1, and -0.5f / 32768 rounds to -1.
        long rounded = std::isnan(x) ? 0 : std::lround(static_cast<double>(x) * 32768);
        // The limit is applied after rounding and while the value is still a long: 1.0 gives
        // 32768, one more than 16 bits hold, and becomes 32767. Narrowing first would wrap it to a
        // negative sample.
        samples += testing_support::sample16(
            static_cast<std::int32_t>(std::clamp(rounded, -32768L, 32767L)));
    }
    return samples;
}

const std::string DATA16 = testing_support::capturePattern(4000, 5);  // 1000 frames
// Three I/Q frames chosen for the edges of the conversion. 0.5 and 2.5 steps must give 1 and 3,
// where rounding half to even would give 0 and 2. Of the six values just 1.0 goes past the range,
// hence "1 sample clipped" in the cases that use this; -1.0 lands on -32768 and is not clipped.
const std::vector<float> FLOATS = {0.5f / 32768, -0.5f / 32768, 1.0f, -1.0f, 0.25f, 2.5f / 32768};

// A WAV of `format` ("fmt " body) and an optional "auxi" body over `data`.
std::string wave(const std::string& format, const std::string& auxi, const std::string& data) {
    // Chunk bodies are joined without the pad byte RIFF wants after an odd length, so `format`,
    // `auxi` and `data` must have even sizes.
    std::string chunks = "fmt " + le32(format.size()) + format;
    // With an empty `auxi` the chunk is left out altogether rather than written with size 0, so
    // the file tells neither a start nor a centre frequency.
    if (!auxi.empty()) {
        chunks += "auxi" + le32(auxi.size()) + auxi;
    }
    // The RIFF size counts what follows it: 4 for "WAVE", the chunks so far, 8 for the data
    // chunk's own header, and the data. With a 16-byte format, no auxi and 256 bytes of data that
    // is 4 + 24 + 8 + 256 = 292.
    return "RIFF" + le32(4 + chunks.size() + 8 + data.size()) + "WAVE" + chunks + "data" +
           le32(data.size()) + data;
}

// Gives the 16-byte "fmt " body that plain PCM uses; STAMP_FORMAT appends to it to make the longer
// extensible form.
std::string pcmFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t bits) {
    // The block is the size of one frame in bytes: 2 channels of 8 bits give 2, 2 of 32 bits give
    // 8. The product is computed as int, so it is cast back to the field's 16 bits. The byte rate
    // below is derived from it, 96000 * 8 = 768000 for STAMP_FORMAT.
    std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

// capwav's 164-byte auxi body, with a byte of a recorder's own at offset 100.
std::string auxiBody(Instant start, Instant stop, std::uint32_t frequency, char own) {
    // The parts add up to 164: two times of 16 bytes, the frequency at offset 32, 24 zero bytes,
    // the frequency again at offset 60, and 100 zero bytes from offset 64 on. A part that changes
    // its length moves all that follow.
    std::string body = testing_support::systemTimeBytes(start) +
                       testing_support::systemTimeBytes(stop) + le32(frequency) +
                       std::string(24, '\0') + le32(frequency) + std::string(100, '\0');
    // Offset 100 lies in the zero tail, clear of the times and both frequencies, so the mark
    // changes none of the values the import reads from the body.
    body[100] = own;
    return body;
}

// One run of the program in a fresh folder: the inputs to lay out, the command line, and what must
// come of it. The test body is the same for all cases, so a new behaviour needs just a new row in
// the table.
struct ImportCase {
    const char* what;
    // Called by the test once its scratch folder exists. Whatever it writes counts as input and
    // must be found unchanged after the run, including a file that merely stands in the way of an
    // output.
    std::function<void(const Scratch&)> make;
    std::vector<std::string> arguments;
    // Compared as the whole output, except where exitStatus is 2: there it is just the beginning.
    std::string console;
    // Left empty when the import is refused, which then means that no new file may appear.
    std::vector<std::pair<std::string, std::string>> files;  // the outputs, whole
    // 0 when the recording is written, 1 when an input or output is refused, 2 when the command
    // line itself cannot be understood.
    int exitStatus = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ImportCase. Without it a failing case would be shown as raw bytes instead of by its description.
void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.what;
}

// Several cases edit this text by searching it, so its shape is relied on: the first '}' closes
// "global", the last '[' opens the empty annotations list, and "ci16_le" and "137.5e6" occur once.
// Keep these true when adding fields.
const std::string META = R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 48000,
    "core:version": "1.2.0"}, "captures": [{"core:sample_start": 0, "core:frequency": 137.5e6,
    "core:datetime": "2024-03-21T14:05:33.500Z"}], "annotations": []})";

// Differs from META in what it asks of the reader: 32-bit floats, so a frame has 8 bytes, a count
// of trailing bytes that are not samples, a time with one decimal, and an annotation that the
// console line must count.
const std::string FLOAT_META = R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 8000,
    "core:trailing_bytes": 4}, "captures": [{"core:sample_start": 0, "core:frequency": 145800000,
    "core:datetime": "2024-03-21T14:05:33.5Z"}], "annotations": [{"core:sample_start": 1}]})";

// Gives the digest as hexadecimal text, the form in which the cases put it into core:sha512.
std::string sha512Of(const std::string& bytes) {
    platform::Sha512 digest;
    digest.update(std::as_bytes(std::span{bytes}));
    return digest.hex();
}

// The metadata with a core:sha512 of other data.
std::string wrongSha512(const std::string& meta) {
    // The field is slipped in before the first '}', which closes "global" as long as that object
    // holds no nested one. The digest is well formed but belongs to other bytes, so the failure
    // comes from the comparison and not from reading the field.
    return meta.substr(0, meta.find('}')) + R"(, "core:sha512": ")" + sha512Of("other data") +
           "\"" + meta.substr(meta.find('}'));
}

// Builds a tar with a folder entry (type '5'), then the pair inside it. The metadata's own header
// says just "rec.sigmf-meta"; the pax record before it overrides that with "rec/rec.sigmf-meta". A
// reader that ignored pax records would see the two members in different folders.
std::string archive(const std::string& meta, const std::string& data) {
    testing_support::TarWriter tar;
    tar.member("rec", "", '5');
    tar.pax(testing_support::paxRecord("path", "rec/rec.sigmf-meta"));
    tar.member("rec.sigmf-meta", meta);
    tar.member("rec/rec.sigmf-data", data);
    return tar.end();
}

// The extensible form of the format: the 16 bytes of pcmFormat, then the count 22 for the bytes
// that follow it (2 of valid bits, 4 of channel mask, 16 of subformat), 40 in all. The subformat
// needs its explicit length 16, since a string made from the bare literal would end at its first
// zero byte, after one character.
const std::string STAMP_FORMAT =
    pcmFormat(0xFFFE, 2, 96000, 32) + le16(22) + le16(32) + le32(3) +
    std::string("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);

// The expected files are computed while the table is initialised, from START, DATA16, FLOATS and
// the metadata texts. Constants of one source file are initialised from top to bottom, so these
// must stay above the table; the `make` functions run later, within the test.
const ImportCase IMPORT_CASES[] = {
    {"a SigMF pair, by its metadata: the data copied as it stands",
     [](const Scratch& s) {
         // ci16_le is already the sample layout of the output, so the expected payload is DATA16
         // itself with no conversion applied.
         s.write("rec.sigmf-meta", META);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the file\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 137'500'000, START, after(START, 1000, 48000))}}},
    {"a .sigmf archive of floats, read in place",
     [](const Scratch& s) {
         // The archive holds 24 bytes of floats and 8 more. FLOAT_META declares the last 4 to be
         // trailing bytes, which go unmentioned; of the 28 that remain, three frames take 24, and
         // the 4 left are half a frame, which the console line reports.
         s.write("rec.sigmf", archive(FLOAT_META, floats(FLOATS) + std::string(4 + 4, '\x7F')));
     },
     {"import", "rec.sigmf"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 3 frames, RIFF; 145800000 Hz, "
     "8000 Hz, frequency, rate and start from the file, 1 sample clipped, the last 4 bytes left out: less than a "
     "frame, 1 annotation not carried\n",
     {{"rec.wav",
       testing_support::capwavWave(fromFloats(FLOATS), 8000, 145'800'000, START, START)}}},
    {"a recorder's 8-bit WAV named in local time, its zone given",
     [](const Scratch& s) {
         // All 256 values a byte can have, in order, so the whole conversion table is covered by
         // 128 frames.
         std::string bytes;
         for (int v = 0; v < 256; ++v) {
             bytes += static_cast<char>(v);
         }
         // The WAV has no auxi, so frequency and start can come from the name alone. The input
         // already ends in .wav, which is why the default output is named .imported.wav.
         s.write("baseband_100000000Hz_14-05-33_21-03-2024.wav",
                 wave(pcmFormat(1, 2, 250000, 8), "", bytes));
     },
     {"import", "baseband_100000000Hz_14-05-33_21-03-2024.wav", "--utc-offset", "+01:00"},
     "baseband_100000000Hz_14-05-33_21-03-2024.imported.wav: 2024-03-21T13:05:33.000Z to "
     "2024-03-21T13:05:33.000Z, 128 frames, RIFF; 100000000 Hz, 250000 Hz, frequency and start from the name (local time, "
     "UTC+01:00), rate from the file\n",
     {{"baseband_100000000Hz_14-05-33_21-03-2024.imported.wav",
       [] {
           // Unsigned 8-bit samples are centred on 128 and scaled by 256: 0 gives -32768, 128
           // gives 0 and 255 gives 32512. The top of the 16-bit range is not reached, and nothing
           // counts as clipped.
           std::string samples;
           for (int v = 0; v < 256; ++v) {
               samples += testing_support::sample16((v - 128) * 256);
           }
           // The name says 14:05:33 in a zone one hour ahead of UTC, so the recording starts at
           // 13:05:33 UTC, with no fraction because the name has none.
           Instant start = Instant{sys_days{2024y / 3 / 21}} + 13h + 5min + 33s;
           return testing_support::capwavWave(samples, 250000, 100'000'000, start, start);
       }()}}},
    {"an extensible float WAV whose auxi keeps its own bytes",
     [](const Scratch& s) {
         // The auxi supplies start and frequency, the format chunk the rate, so no option is
         // needed. The 'Z' is a byte the import has no field for and must carry over.
         s.write("stamp.wav",
                 wave(STAMP_FORMAT, auxiBody(START, START, 7'086'000, 'Z'), floats(FLOATS)));
     },
     {"import", "stamp.wav", "-o", "out.wav"},
     "out.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 3 frames, RIFF; 7086000 Hz, "
     "96000 Hz, frequency, rate and start from the file, 1 sample clipped\n",
     {{"out.wav",
       [] {
           // capwavWave lays out a header without foreign bytes, so the one kept from the input is
           // set afterwards.
           std::string file =
               testing_support::capwavWave(fromFloats(FLOATS), 96000, 7'086'000, START, START);
           // The auxi body begins at offset 46 of the expected file, so byte 100 of the body,
           // where auxiBody put its mark, is byte 146 of the file.
           file[46 + 100] = 'Z';
           return file;
       }()}}},
    {"a raw capture named by its recorder: floats, its start, frequency and rate",
     [](const Scratch& s) {
         // The content is bare samples, so everything comes from the name, even that they are
         // floats: 24 bytes give 3 frames, where 16-bit samples would give 6.
         s.write("gqrx_20240321_140533_100000000_2400000_fc.raw", floats(FLOATS));
     },
     {"import", "gqrx_20240321_140533_100000000_2400000_fc.raw"},
     "gqrx_20240321_140533_100000000_2400000_fc.raw.wav: 2024-03-21T14:05:33.000Z to "
     "2024-03-21T14:05:33.000Z, 3 frames, RIFF; 100000000 Hz, 2400000 Hz, frequency, rate and start from the name, "
     "1 sample clipped\n",
     {{"gqrx_20240321_140533_100000000_2400000_fc.raw.wav",
       testing_support::capwavWave(fromFloats(FLOATS), 2'400'000, 100'000'000, START - 500ms,
                                   START - 500ms)}}},
    {"the option before the name",
     [](const Scratch& s) { s.write("g001_433.92M_250k.cu8", std::string(8, '\x80')); },
     {"import", "--freq", "100M", "g001_433.92M_250k.cu8", "--start",
      "2024-03-21T15:05:33.5+01:00"},
     "g001_433.92M_250k.cu8.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 4 frames, "
     "RIFF; 100000000 Hz, 250000 Hz, frequency and start from the option, rate from the name\n",
     {{"g001_433.92M_250k.cu8.wav",
       testing_support::capwavWave(std::string(16, '\0'), 250'000, 100'000'000, START, START)}}},
    {"the option, the file and the name, each for one value",
     [](const Scratch& s) {
         // Sources disagree on purpose to show their order. The option's 96k wins over the file's
         // 48000, the file's frequency wins over the 7086kHz in the name, and the start, which
         // neither gives, falls to the name. The fraction in 7074000.4 is dropped, as the auxi
         // holds whole hertz.
         s.write("HDSDR_20170821_180000Z_7086kHz.sigmf-meta",
                 R"({"global": {"core:datatype": "ci16_be", "core:sample_rate": 48000},
                     "captures": [{"core:sample_start": 0, "core:frequency": 7074000.4}]})");
         s.write("HDSDR_20170821_180000Z_7086kHz.sigmf-data", std::string("\x12\x34\xFF\xFE", 4));
     },
     {"import", "HDSDR_20170821_180000Z_7086kHz.sigmf-data", "--rate", "96k"},
     "HDSDR_20170821_180000Z_7086kHz.wav: 2017-08-21T18:00:00.000Z to 2017-08-21T18:00:00.000Z, "
     "1 frame, RIFF; 7074000 Hz, 96000 Hz, frequency from the file, rate from the option, start from the name\n",
     {{"HDSDR_20170821_180000Z_7086kHz.wav",
       testing_support::capwavWave(std::string("\x34\x12\xFE\xFF", 4), 96000, 7'074'000,
                                   Instant{sys_days{2017y / 8 / 21}} + 18h,
                                   Instant{sys_days{2017y / 8 / 21}} + 18h)}}},
    {"captures at two frequencies: two parts, each at its own",
     [](const Scratch& s) {
         // At 1000 Hz a frame lasts 1 ms, so offsets in frames and times can be compared directly.
         // The second capture has no datetime; its start must be derived from the first, 600
         // frames later, which is START + 600ms.
         s.write("rec.sigmf-meta",
                 R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1000},
                     "captures": [{"core:sample_start": 0, "core:frequency": 137.5e6,
                                   "core:datetime": "2024-03-21T14:05:33.500Z"},
                                  {"core:sample_start": 600, "core:frequency": 145.8e6}]})");
         // The split at frame 600 falls at byte 600 * 4 = 2400, the offset at which the expected
         // parts are cut from DATA16.
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.part1.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:34.100Z, 600 frames, RIFF; "
     "137500000 Hz, 1000 Hz, frequency, rate and start from the file\n"
     "rec.part2.wav: 2024-03-21T14:05:34.100Z to 2024-03-21T14:05:34.500Z, 400 frames, RIFF; "
     "145800000 Hz, 1000 Hz, frequency, rate and start from the file\n",
     {{"rec.part1.wav", testing_support::capwavWave(DATA16.substr(0, 2400), 1000, 137'500'000,
                                                    START, START + 600ms)},
      {"rec.part2.wav", testing_support::capwavWave(DATA16.substr(2400), 1000, 145'800'000,
                                                    START + 600ms, START + 1000ms)}}},
    {"metadata of some tens of KiB: 400 annotations",
     [](const Scratch& s) {
         std::string annotations;
         for (int i = 0; i < 400; ++i) {
             // The separator goes before each entry but the first, because JSON allows no trailing
             // comma.
             annotations += std::string(i == 0 ? "" : ", ") + R"({"core:sample_start": )" +
                            std::to_string(i) + R"(, "core:comment": "a burst of a beacon here, )" +
                            "seen by its decoder and kept for later study" + R"("})";
         }
         // Cuts META just before the '[' of its empty annotations list and writes a filled list in
         // its place, then closes the list and the outer object.
         std::string meta = META.substr(0, META.rfind('[')) + "[" + annotations + "]}";
         // Guards the case itself: were the comment text or the count cut down, the run would
         // still succeed but no longer exercise long metadata.
         EXPECT_GT(meta.size(), 32u * 1024);
         s.write("rec.sigmf-meta", meta);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the file, 400 annotations not carried\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 137'500'000, START, after(START, 1000, 48000))}}},
    // Names as users keep them.
    {"two M tokens: the reading a recording can have",
     [](const Scratch& s) { s.write("rtl_2.4M_100.1M.cu8", std::string(8, '\x80')); },
     {"import", "rtl_2.4M_100.1M.cu8", "--start", "2024-03-21T14:05:33.5Z"},
     "rtl_2.4M_100.1M.cu8.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 4 frames, "
     "RIFF; 100100000 Hz, 2400000 Hz, frequency and rate from the name, start from the option\n",
     {{"rtl_2.4M_100.1M.cu8.wav",
       testing_support::capwavWave(std::string(16, '\0'), 2'400'000, 100'100'000, START, START)}}},
    {"a copy of a gqrx recording stays floats",
     [](const Scratch& s) {
         // The copy's " (1)" and the upper-case extension must not hide the recorder's name. Read
         // as 16-bit samples, the 24 bytes would make 6 frames instead of the 3 expected.
         s.write("gqrx_20240321_140533_100000000_2400000_fc (1).RAW", floats(FLOATS));
     },
     {"import", "gqrx_20240321_140533_100000000_2400000_fc (1).RAW", "-o", "out.wav"},
     "out.wav: 2024-03-21T14:05:33.000Z to 2024-03-21T14:05:33.000Z, 3 frames, RIFF; 100000000 "
     "Hz, 2400000 Hz, frequency, rate and start from the name, 1 sample clipped\n",
     {{"out.wav", testing_support::capwavWave(fromFloats(FLOATS), 2'400'000, 100'000'000,
                                              START - 500ms, START - 500ms)}}},
    {"SatDump's name of an 8-bit capture, with a word of the user's",
     [](const Scratch& s) {
         // This name carries milliseconds, 33-500, so the start is START itself and not the whole
         // second before it.
         s.write("2024-03-21_14-05-33-500_250000SPS_137100000Hz_noaa.cu8", std::string(8, '\x81'));
     },
     {"import", "2024-03-21_14-05-33-500_250000SPS_137100000Hz_noaa.cu8", "-o", "out.wav"},
     "out.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 4 frames, RIFF; 137100000 "
     "Hz, 250000 Hz, frequency, rate and start from the name\n",
     {{"out.wav", testing_support::capwavWave(
                      [] {
                          std::string samples;
                          for (int i = 0; i < 8; ++i) {
                              // Byte 0x81 is 129, one step above the centre, which gives (129 -
                              // 128) * 256 = 256. Eight bytes make eight samples, or 4 frames.
                              samples += testing_support::sample16(256);
                          }
                          return samples;
                      }(),
                      250'000, 137'100'000, START, START)}}},
    {"a raw capture whose kind no name tells",
     [](const Scratch& s) { s.write("capture.iq", DATA16.substr(0, 8)); },
     {"import", "capture.iq", "--freq", "137.5M", "--rate", "48k", "--start",
      "2024-03-21T14:05:33.5Z"},
     "capture.iq.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.500Z, 2 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the option, samples read as cs16: "
     "give --type if they are not\n",
     {{"capture.iq.wav",
       testing_support::capwavWave(DATA16.substr(0, 8), 48000, 137'500'000, START, START)}}},
    // SigMF as recorders and converters write it.
    {"the recorder's count jumps: samples lost, a part after them",
     [](const Scratch& s) {
         // The recorder's count moves on by 6600 - 5000 = 1600 while 600 samples are stored, so
         // 1000 were lost. Part 2 therefore starts at START + 1600ms, not 600ms. It has no
         // frequency of its own and keeps the 137.5 MHz of the capture before it.
         s.write("rec.sigmf-meta",
                 R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1000},
                     "captures": [{"core:sample_start": 0, "core:global_index": 5000,
                                   "core:frequency": 137.5e6,
                                   "core:datetime": "2024-03-21T14:05:33.500Z"},
                                  {"core:sample_start": 600, "core:global_index": 6600}]})");
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.part1.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:34.100Z, 600 frames, RIFF; "
     "137500000 Hz, 1000 Hz, frequency, rate and start from the file\n"
     "rec.part2.wav: 2024-03-21T14:05:35.100Z to 2024-03-21T14:05:35.500Z, 400 frames, RIFF; "
     "137500000 Hz, 1000 Hz, frequency, rate and start from the file, 1000 samples lost before "
     "part 2\n",
     {{"rec.part1.wav", testing_support::capwavWave(DATA16.substr(0, 2400), 1000, 137'500'000,
                                                    START, START + 600ms)},
      {"rec.part2.wav", testing_support::capwavWave(DATA16.substr(2400), 1000, 137'500'000,
                                                    START + 1600ms, START + 2000ms)}}},
    {"a sha512 that holds, and the fields the auxi cannot carry",
     [](const Scratch& s) {
         // META is cut before the '}' that closes "global", and the rest of the metadata is
         // written out anew after the added fields. The digest is of the very bytes stored as
         // data, so the import goes on; the console then names core:author and counts the two
         // annotations.
         s.write("rec.sigmf-meta",
                 META.substr(0, META.find('}')) + R"(, "core:author": "a station",
                     "core:sha512": ")" + sha512Of(DATA16) + R"("}, "captures": [
                     {"core:sample_start": 0, "core:frequency": 137.5e6,
                      "core:datetime": "2024-03-21T14:05:33.500Z"}],
                     "annotations": [{"core:sample_start": 1}, {"core:sample_start": 2}]})");
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the file, core:author and 2 "
     "annotations not carried\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 137'500'000, START, after(START, 1000, 48000))}}},
    {"a sha512 that does not hold, not checked",
     [](const Scratch& s) {
         // The same input is refused further down without --no-verify; here it must import with
         // the same output as an untouched pair.
         s.write("rec.sigmf-meta", wrongSha512(META));
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta", "--no-verify"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the file\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 137'500'000, START, after(START, 1000, 48000))}}},
    {"two real channels named as I and Q",
     [](const Scratch& s) {
         std::string meta = META;
         // The replacement ends in an open string that takes over the closing quote after ci16_le.
         // The result reads "ri16_le", "core:num_channels": 2, "x": "", which is still valid JSON;
         // the key "x" is there to absorb that quote.
         meta.replace(meta.find("ci16_le"), 7, "ri16_le\", \"core:num_channels\": 2, \"x\": \"");
         s.write("rec.sigmf-meta", meta);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta", "--type", "ci16_le"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "137500000 Hz, 48000 Hz, frequency, rate and start from the file\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 137'500'000, START, after(START, 1000, 48000))}}},
    {"a frequency past 32 bits, the one to record given",
     [](const Scratch& s) {
         std::string meta = META;
         // 10489.5e6 is 10489500000, above the 4294967295 that 32 bits hold. The value given by
         // --freq is recorded in its place, so the size of the file's own number no longer stops
         // the import.
         meta.replace(meta.find("137.5e6"), 7, "10489.5e6");
         s.write("rec.sigmf-meta", meta);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta", "--freq", "739.5M"},
     "rec.wav: 2024-03-21T14:05:33.500Z to 2024-03-21T14:05:33.520Z, 1000 frames, RIFF; "
     "739500000 Hz, 48000 Hz, frequency from the option, rate and start from the file\n",
     {{"rec.wav",
       testing_support::capwavWave(DATA16, 48000, 739'500'000, START, after(START, 1000, 48000))}}},
    // Refused before anything is written.
    {"a default name that would replace the user's file",
     [](const Scratch& s) {
         s.write("rec.sigmf-meta", META);
         s.write("rec.sigmf-data", DATA16);
         // This file is part of the snapshot taken before the run, so the test also proves that
         // its content survives the refusal.
         s.write("rec.wav", "the user's own recording");
     },
     {"import", "rec.sigmf-meta"},
     "rec.wav exists; give -o rec.wav to replace it\n",
     {},
     1},
    {"two M tokens that could each be either",
     [](const Scratch& s) { s.write("rtl_30M_20M.cu8", std::string(8, '\x80')); },
     {"import", "rtl_30M_20M.cu8", "--start", "2024-03-21T14:05:33.5Z"},
     "rtl_30M_20M.cu8: in its name, 30M and 20M could each be the frequency or the rate: give "
     "--freq and --rate\n",
     {},
     1},
    {"a sha512 that does not hold",
     [](const Scratch& s) {
         // The counterpart of the --no-verify case above: checking is the default, and a mismatch
         // must leave no rec.wav behind.
         s.write("rec.sigmf-meta", wrongSha512(META));
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.wav: not written: the data's sha512 does not match its metadata: the data has changed\n",
     {},
     1},
    {"two real channels not named",
     [](const Scratch& s) {
         std::string meta = META;
         meta.replace(meta.find("ci16_le"), 7, "ri16_le\", \"core:num_channels\": 2, \"x\": \"");
         s.write("rec.sigmf-meta", meta);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.sigmf-meta: global.core:datatype ri16_le has 2 real channels: give --type ci16_le if "
     "they are I and Q\n",
     {},
     1},
    {"a frequency past 32 bits",
     [](const Scratch& s) {
         std::string meta = META;
         // With no --freq to replace it, the oversized frequency is refused rather than cut to its
         // low 32 bits, and the message gives its place in the metadata and its full value.
         meta.replace(meta.find("137.5e6"), 7, "10489.5e6");
         s.write("rec.sigmf-meta", meta);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.sigmf-meta: captures[0].core:frequency 10489500000 Hz does not fit the auxi's 32 bits; "
     "give the frequency to record with --freq\n",
     {},
     1},
    {"SigMF data packed with xz",
     [](const Scratch& s) {
         s.write("rec.sigmf-meta", META);
         // The literal is split because a hex escape takes all hex digits after it, so "\xFD7"
         // would be read as one character. The length 8 is given because the signature ends in
         // zero bytes, which would otherwise be dropped.
         s.write("rec.sigmf-data", std::string("\xFD" "7zXZ\0\0\0", 8) + DATA16);
     },
     {"import", "rec.sigmf-meta"},
     "rec.sigmf-data: compressed (xz): unpack it first\n",
     {},
     1},
    {"a raw capture packed with zstd, whatever its name",
     [](const Scratch& s) { s.write("g001_433.92M_250k.cu8", "\x28\xB5\x2F\xFD" + DATA16); },
     {"import", "g001_433.92M_250k.cu8"},
     "g001_433.92M_250k.cu8: compressed (zstd): unpack it first\n",
     {},
     1},
    {"a SigMF archive packed with gzip",
     [](const Scratch& s) { s.write("rec.sigmf.gz", "\x1F\x8B\x08" + DATA16); },
     {"import", "rec.sigmf.gz"},
     "rec.sigmf.gz: a SigMF archive compressed (gzip): unpack it first\n",
     {},
     1},
    {"a SigMF collection",
     [](const Scratch& s) { s.write("pass.sigmf-collection", "{}"); },
     {"import", "pass.sigmf-collection"},
     "pass.sigmf-collection: a SigMF collection, which names recordings of its own: import each "
     "of its .sigmf-meta files\n",
     {},
     1},
    // What is refused says why, and leaves nothing.
    {"one channel is not I/Q",
     [](const Scratch& s) { s.write("mono.wav", wave(pcmFormat(1, 1, 8000, 16), "", "abcd")); },
     {"import", "mono.wav"},
     "mono.wav: it has 1 channel, which is not I/Q\n",
     {},
     1},
    {"no rate anywhere",
     [](const Scratch& s) { s.write("capture.dat", "abcd"); },
     {"import", "capture.dat", "--freq", "137.5M"},
     "capture.dat: no sample rate in the file or its name: give it with --rate\n",
     {},
     1},
    {"no frequency anywhere",
     [](const Scratch& s) { s.write("capture.dat", "abcd"); },
     {"import", "capture.dat", "--rate", "2M"},
     "capture.dat: no centre frequency in the file or its name: give it with --freq\n",
     {},
     1},
    {"a type for a file that gives its own",
     [](const Scratch& s) { s.write("stamp.wav", wave(STAMP_FORMAT, "", floats(FLOATS))); },
     {"import", "stamp.wav", "--type", "cu8"},
     "stamp.wav: --type is for a raw capture, and this file gives its own samples\n",
     {},
     1},
    {"an offset for a start that is no local time",
     [](const Scratch& s) { s.write("gqrx_20240321_140533_100000000_2400000_fc.raw", "12345678"); },
     {"import", "gqrx_20240321_140533_100000000_2400000_fc.raw", "--utc-offset", "-05:00"},
     "gqrx_20240321_140533_100000000_2400000_fc.raw: --utc-offset is for a local time read from "
     "a name, and its start is not one\n",
     {},
     1},
    {"a compressed archive",
     [](const Scratch& s) { s.write("rec.sigmf", "\x1f\x8b\x08" + std::string(2000, '\0')); },
     {"import", "rec.sigmf"},
     "rec.sigmf: the archive is compressed: unpack it first\n",
     {},
     1},
    {"an archive of two recordings",
     [](const Scratch& s) {
         // Two complete pairs, so neither can be preferred. The message lists the metadata members
         // in the order in which they are added here.
         testing_support::TarWriter tar;
         for (const char* name : {"a", "b"}) {
             tar.member(std::string(name) + ".sigmf-meta", META);
             tar.member(std::string(name) + ".sigmf-data", DATA16);
         }
         s.write("two.sigmf", tar.end());
     },
     {"import", "two.sigmf"},
     "two.sigmf: it holds 2 recordings (a.sigmf-meta, b.sigmf-meta): unpack it and import each\n",
     {},
     1},
    {"a dataset named outside the metadata's folder",
     [](const Scratch& s) {
         // No data file is written at all: the expected message is about where the name points,
         // not about a file that cannot be found.
         s.write("rec.sigmf-meta", R"({"global": {"core:datatype": "ci16_le", "core:dataset":
             "../elsewhere.raw"}, "captures": [{"core:sample_start": 0}]})");
     },
     {"import", "rec.sigmf-meta"},
     "rec.sigmf-meta: global.core:dataset must name a file beside the metadata\n",
     {},
     1},
    {"an output over the metadata",
     [](const Scratch& s) {
         // The command names the data file, yet the metadata beside it is an input too. Giving -o
         // normally allows a file to be replaced, but not one the import reads from.
         s.write("rec.sigmf-meta", META);
         s.write("rec.sigmf-data", DATA16);
     },
     {"import", "rec.sigmf-data", "-o", "rec.sigmf-meta"},
     "rec.sigmf-meta: not written: the name leads to an input\n",
     {},
     1},
    {"a frequency with a unit of the wrong case",
     [](const Scratch& s) { s.write("capture.dat", "abcd"); },
     {"import", "capture.dat", "--freq", "5m"},
     "capwav-edit: not a frequency of 1 to 4294967295 Hz: 5m\n",
     {},
     2},
};

// Empty, as it just binds the parameter type. The cases are registered under "Cases/Import", so
// the plain TEST(Import, ...) tests further down form a suite of their own and do not use this
// class.
class Import : public testing::TestWithParam<ImportCase> {};

TEST_P(Import, PrintsAndWritesExactly) {
    const ImportCase& c = GetParam();
    Scratch scratch;
    c.make(scratch);
    // Must come after `make` and before the run: taken later, it would record an input the program
    // had damaged as if it were the original.
    const Scratch::Files inputs = scratch.files();
    testing_support::RunResult result = scratch.runEdit(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // For a wrong command line just the beginning is compared, so text that follows the message
    // does not matter; in the other cases a single extra character fails the test.
    if (c.exitStatus == 2) {
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.console)))
            << result.output;
    } else {
        EXPECT_EQ(result.output, testing_support::consoleText(c.console));
    }
    // Checked for refused cases as well, where c.files is empty and the folder must hold the
    // inputs as they were.
    scratch.expectHolds(inputs, c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, Import, testing::ValuesIn(IMPORT_CASES),
                         [](const testing::TestParamInfo<ImportCase>& info) {
                             // Test names may not contain spaces or punctuation, so `what` cannot
                             // serve and the index is used. A row inserted in the middle renumbers
                             // those after it, which matters to anyone who filters by case number.
                             return "case" + std::to_string(info.index);
                         });

}  // namespace

namespace {

// Samples may begin with any bytes: with --type the import goes on, and says what they looked like.
TEST(Import, RawSamplesThatLookCompressedAreTakenByTheirType) {
    Scratch scratch;
    // Starts with the same four bytes that make the table's zstd case fail; here --type cu8
    // decides. The 4 + 20 = 24 bytes are all taken as samples, 2 per frame, which gives the 12
    // frames expected.
    scratch.write("g001_433.92M_250k.cu8", "\x28\xB5\x2F\xFD" + std::string(20, '\x80'));
    testing_support::RunResult result = scratch.runEdit(
        {"import", "g001_433.92M_250k.cu8", "--type", "cu8", "--start", "2026-12-22T08:00:00Z"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(
        result.output,
        testing_support::consoleText(
            "g001_433.92M_250k.cu8.wav: 2026-12-22T08:00:00.000Z to 2026-12-22T08:00:00.000Z, "
            "12 frames, RIFF; 433920000 Hz, 250000 Hz, frequency and rate from the name, "
            "start from the option, taken as --type says, though its first bytes look like "
            "zstd data\n"));
    EXPECT_TRUE(scratch.exists("g001_433.92M_250k.cu8.wav"));
}

}  // namespace

namespace {

// Several files in one run, each to its default name and on its own, one that fails not stopping
// the others; --dry-run says the lines and writes nothing; --name=value as GNU programs take it.
TEST(Import, SeveralFilesAndADryRun) {
    Scratch scratch;
    // At 1 kHz and 4 bytes a frame, 4000 bytes last 1 s and 8000 bytes 2 s, so the two lines
    // differ in stop time and frame count and cannot be mistaken for each other.
    scratch.write("a.cs16", std::string(4000, '\1'));
    scratch.write("b.cs16", std::string(8000, '\2'));
    // Both spellings are mixed on purpose: --freq=137.5M in one argument, the others with the
    // value as the next argument.
    const std::vector<std::string> options = {"--freq=137.5M", "--rate", "1k", "--start",
                                              "2026-12-22T08:00:00Z"};
    // These lines serve both runs below, which ties the dry run to saying exactly what the real
    // one says.
    const std::string a =
        "a.cs16.wav: 2026-12-22T08:00:00.000Z to 2026-12-22T08:00:01.000Z, "
        "1000 frames, RIFF; 137500000 Hz, 1000 Hz, frequency, rate and start "
        "from the option\n";
    const std::string b =
        "b.cs16.wav: 2026-12-22T08:00:00.000Z to 2026-12-22T08:00:02.000Z, "
        "2000 frames, RIFF; 137500000 Hz, 1000 Hz, frequency, rate and start "
        "from the option\n";
    // The missing file stands between the two good ones, so the line for b can appear only if the
    // run went on after the failure.
    std::vector<std::string> dry = {"import", "a.cs16", "missing.cs16", "b.cs16", "--dry-run"};
    dry.insert(dry.end(), options.begin(), options.end());
    testing_support::RunResult planned = scratch.runEdit(dry);
    // One failed file is enough for status 1, even though the other two were planned without
    // trouble.
    EXPECT_EQ(planned.exitStatus, 1);
    EXPECT_TRUE(planned.output.starts_with(testing_support::consoleText(a))) << planned.output;
    EXPECT_TRUE(planned.output.ends_with(testing_support::consoleText(b))) << planned.output;
    // Just the start of the message is looked for, since the reason after it is the system's own
    // wording and differs between platforms.
    EXPECT_NE(planned.output.find("missing.cs16: cannot be read: "), std::string::npos);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"a.cs16", "b.cs16"}));

    // The missing file is left out this time, so status 0 and the two lines alone are expected.
    std::vector<std::string> real = {"import", "a.cs16", "b.cs16"};
    real.insert(real.end(), options.begin(), options.end());
    testing_support::RunResult done = scratch.runEdit(real);
    EXPECT_EQ(done.exitStatus, 0);
    EXPECT_EQ(done.output, testing_support::consoleText(a + b));
    // The lists are compared in order, and the exact match also shows that no temporary file stays
    // beside the outputs.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"a.cs16", "a.cs16.wav", "b.cs16", "b.cs16.wav"}));
}

}  // namespace
