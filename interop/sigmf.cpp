/*
 * Converts between SigMF metadata, which is JSON, and the program's own structures. Reading checks
 * the global object first and then the captures in order, and stops at the first field it can't
 * accept with a text that names the problem. Writing has two forms: one describes a WAV file in
 * place, by telling readers which bytes around the samples to skip, and the other describes a data
 * file that needs no such skipping. The functions share no state, and the datatype names that
 * reading accepts come from the table in wav::sampleTypes().
 */
#include "interop/sigmf.h"

#include <array>
#include <cmath>
#include <utility>

namespace interop {
namespace {

using json = nlohmann::json;

// A whole number of at least 0 below 2^53, whether JSON wrote it with digits alone or not.
std::optional<std::uint64_t> wholeNumber(const json& value) {
    // The parser stores digits without a minus sign as unsigned. A negative integer such as -1 has
    // a third, signed type, matches neither branch and gives nothing.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // The range is tested before the cast, because casting a double that doesn't fit is
        // undefined. Below 2^53 the cast is exact: 1e3 gives 1000, while 1.5 fails the floor test.
        if (number >= 0 && number < 9007199254740992.0 && std::floor(number) == number) {
            return static_cast<std::uint64_t>(number);
        }
    }
    return std::nullopt;
}

SigmfRead refused(std::string problem) {
    return platform::unexpected(std::move(problem));
}

}  // namespace

std::optional<wav::SampleFormat> sigmfDatatype(std::string_view name) {
    for (const wav::SampleType& type : wav::sampleTypes()) {
        // Types without a SigMF name are passed over; otherwise an empty datatype would match the
        // first of them. The match is exact, letter case included.
        if (!type.sigmf.empty() && type.sigmf == name) {
            return type.format;
        }
    }
    return std::nullopt;
}

// A real datatype is known by its complex twin: "ri16_le" counts because "ci16_le" is in the
// table. The test for 'r' comes first and also keeps substr(1) away from an empty name, where it
// would throw.
bool isRealSigmfDatatype(std::string_view name) {
    return name.starts_with('r') && sigmfDatatype(std::string("c") + std::string(name.substr(1)));
}

SigmfRead readSigmfMetadata(std::string_view text) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value, which
    // the next check catches.
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return refused("its metadata is not valid JSON");
    }
    auto global = document.find("global");
    if (global == document.end() || !global->is_object()) {
        return refused("its metadata has no global object");
    }
    SigmfMetadata metadata;
    auto datatype = global->find("core:datatype");
    if (datatype == global->end() || !datatype->is_string()) {
        return refused("its metadata has no global.core:datatype");
    }
    metadata.datatype = datatype->get<std::string>();
    // A file that doesn't give the number of channels has one.
    std::optional<std::uint64_t> channels = 1;
    if (auto given = global->find("core:num_channels"); given != global->end()) {
        channels = wholeNumber(*given);
        if (!channels) {
            return refused("global.core:num_channels is not a whole number");
        }
    }
    if (isRealSigmfDatatype(metadata.datatype)) {
        if (*channels != 2) {
            return refused("global.core:datatype " + metadata.datatype + " is real, not I/Q");
        }
        metadata.twoRealChannels = true;
        // The optional can be dereferenced unchecked, since isRealSigmfDatatype has just found
        // this same name.
        metadata.format = *sigmfDatatype("c" + metadata.datatype.substr(1));
        channels = 1;
    }
    std::optional<wav::SampleFormat> format =
        metadata.twoRealChannels ? metadata.format : sigmfDatatype(metadata.datatype);
    if (!format) {
        return refused("global.core:datatype " + metadata.datatype + " is not a SigMF datatype");
    }
    metadata.format = *format;
    if (auto rate = global->find("core:sample_rate"); rate != global->end()) {
        if (!rate->is_number()) {
            return refused("global.core:sample_rate is not a number");
        }
        metadata.sampleRate = rate->get<double>();
    }
    // This comes after the datatype is settled, because only then does the count mean channels of
    // I/Q. A count of 0 is refused too.
    if (*channels != 1) {
        return refused("global.core:num_channels is " + std::to_string(*channels) +
                       ": only one channel of I/Q is read");
    }
    // Only the names of the fields that are present are kept, whatever their values are.
    for (const char* field : {"core:author", "core:description", "core:geolocation", "core:hw",
                              "core:license", "core:collection"}) {
        if (global->contains(field)) {
            metadata.notCarried.emplace_back(field);
        }
    }
    // Only the type is checked here; the hash is neither measured nor compared with the data.
    if (auto sha = global->find("core:sha512"); sha != global->end()) {
        if (!sha->is_string()) {
            return refused("global.core:sha512 is not a string");
        }
        metadata.sha512 = sha->get<std::string>();
    }
    if (auto trailing = global->find("core:trailing_bytes"); trailing != global->end()) {
        std::optional<std::uint64_t> bytes = wholeNumber(*trailing);
        if (!bytes) {
            return refused("global.core:trailing_bytes is not a whole number");
        }
        metadata.trailingBytes = *bytes;
    }
    if (auto dataset = global->find("core:dataset"); dataset != global->end()) {
        if (!dataset->is_string()) {
            return refused("global.core:dataset is not a string");
        }
        metadata.dataset = dataset->get<std::string>();
    }
    auto captures = document.find("captures");
    if (captures == document.end() || !captures->is_array() || captures->empty()) {
        return refused("its metadata has no captures");
    }
    for (std::size_t i = 0; i < captures->size(); ++i) {
        const json& entry = (*captures)[i];
        std::string where = "captures[" + std::to_string(i) + "].";
        if (!entry.is_object()) {
            // Drops the dot that where ends in, giving "captures[0] is not an object".
            return refused(where.substr(0, where.size() - 1) + " is not an object");
        }
        SigmfCapture capture;
        auto start = entry.find("core:sample_start");
        std::optional<std::uint64_t> first =
            start == entry.end() ? std::nullopt : wholeNumber(*start);
        if (!first) {
            return refused(where + "core:sample_start is missing or not a whole number");
        }
        capture.sampleStart = *first;
        // Starts must strictly rise, so 0, 1000, 1000 is refused at the third. The first capture
        // may start at any sample.
        if (!metadata.captures.empty() &&
            capture.sampleStart <= metadata.captures.back().sampleStart) {
            return refused(where + "core:sample_start is not after the capture before it");
        }
        if (auto frequency = entry.find("core:frequency"); frequency != entry.end()) {
            if (!frequency->is_number()) {
                return refused(where + "core:frequency is not a number");
            }
            capture.frequency = frequency->get<double>();
        }
        if (auto datetime = entry.find("core:datetime"); datetime != entry.end()) {
            // A value that isn't a string and a string that can't be parsed end in the same
            // refusal.
            std::optional<wav::Milliseconds> instant =
                datetime->is_string() ? wav::parseIsoTime(datetime->get<std::string>())
                                      : std::nullopt;
            if (!instant) {
                return refused(where + "core:datetime is not an RFC 3339 time");
            }
            capture.datetime = instant;
        }
        if (auto header = entry.find("core:header_bytes"); header != entry.end()) {
            std::optional<std::uint64_t> bytes = wholeNumber(*header);
            if (!bytes) {
                return refused(where + "core:header_bytes is not a whole number");
            }
            capture.headerBytes = *bytes;
        }
        if (auto index = entry.find("core:global_index"); index != entry.end()) {
            capture.globalIndex = wholeNumber(*index);
            if (!capture.globalIndex) {
                return refused(where + "core:global_index is not a whole number");
            }
        }
        metadata.captures.push_back(capture);
    }
    // Annotations are counted, not read; their contents aren't checked.
    if (auto annotations = document.find("annotations"); annotations != document.end()) {
        if (!annotations->is_array()) {
            return refused("annotations is not an array");
        }
        metadata.annotations = annotations->size();
    }
    return metadata;
}

// Gives metadata that uses the WAV file itself as the dataset. It refuses a report with a problem,
// without data, or with samples other than 16-bit stereo PCM.
SigmfMeta sigmfFor(const wav::WaveReport& report, const std::string& datasetName) {
    if (report.problem != wav::ReadProblem::none || !report.data) {
        return platform::unexpected(std::string("no data to describe"));
    }
    if (!report.format || !wav::isComplexInt16(*report.format)) {
        return platform::unexpected(
            std::string("only 16-bit 2-channel PCM (ci16_le) is described"));
    }
    // An ordered_json keeps the keys in the order they are set here, where plain json would sort
    // them.
    nlohmann::ordered_json global;
    global["core:datatype"] = "ci16_le";
    global["core:sample_rate"] = report.format->sampleRate;
    global["core:version"] = "1.2.0";
    global["core:dataset"] = datasetName;
    // What follows the whole frames (a chunk after the data, a part of a frame) is skipped by
    // SigMF's readers only where it is named.
    const std::uint64_t frames = report.data->there() / 4;
    const std::uint64_t end = report.data->offset + 4 * frames;
    // Without this test the unsigned subtraction would wrap for a file that is shorter than the
    // computed end.
    if (report.fileSize > end) {
        global["core:trailing_bytes"] = report.fileSize - end;
    }
    nlohmann::ordered_json capture;
    capture["core:sample_start"] = 0;
    // The data offset counts everything before the first sample, so a reader skips the WAV header
    // and any chunks in front of the data.
    capture["core:header_bytes"] = report.data->offset;
    if (report.auxi && report.auxi->frequency) {
        capture["core:frequency"] = *report.auxi->frequency;
    }
    if (report.auxi && report.auxi->times) {
        // A start that can't be written as text leaves the field out rather than failing the whole
        // description.
        if (std::optional<std::string> start = wav::isoTime(report.auxi->times->start)) {
            capture["core:datetime"] = *start;
        }
    }
    nlohmann::ordered_json meta;
    meta["global"] = global;
    meta["captures"] = nlohmann::ordered_json::array({capture});
    // An explicit empty array is needed: a default value would be null, which readSigmfMetadata
    // refuses for annotations.
    meta["annotations"] = nlohmann::ordered_json::array();
    return meta;
}

// Names no header or trailing bytes, so the data file must hold samples from its first byte to its
// last. The caller supplies the hash of that file.
std::string sigmfRecordingText(const SigmfRecording& recording) {
    nlohmann::ordered_json global;
    global["core:datatype"] = recording.datatype;
    global["core:sample_rate"] = recording.sampleRate;
    global["core:version"] = "1.2.0";
    global["core:num_channels"] = 1;
    global["core:recorder"] = recording.recorder;
    global["core:sha512"] = recording.sha512;
    nlohmann::ordered_json capture;
    capture["core:sample_start"] = 0;
    // Tests whether a frequency is present, not its value, so 0 Hz is written as well.
    if (recording.frequency) {
        capture["core:frequency"] = *recording.frequency;
    }
    if (recording.start) {
        capture["core:datetime"] = wav::isoTime(*recording.start);
    }
    nlohmann::ordered_json meta;
    meta["global"] = global;
    meta["captures"] = nlohmann::ordered_json::array({capture});
    meta["annotations"] = nlohmann::ordered_json::array();
    // By default dump throws on a string that isn't valid UTF-8, so the recorder and datatype
    // texts must be.
    return meta.dump(2) + "\n";
}

}  // namespace interop
