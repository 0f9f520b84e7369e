#include "info/json.h"

namespace info {
namespace {

using json = nlohmann::ordered_json;

json timeOrNull(const wav::SystemTime& time) {
    std::optional<std::string> iso = wav::isoTime(time);
    return iso && time != wav::SystemTime{} ? json(*iso) : json(nullptr);
}

// Every key, null, in the order the object gives them.
json emptyObject(const std::string& path) {
    json object;
    object["file"] = path;
    for (const char* key :
         {"container", "format", "rate", "channels", "bits", "frequency", "start", "stop", "frames",
          "duration", "data_offset", "data_declared", "data_present"}) {
        object[key] = nullptr;
    }
    object["problems"] = json::array();
    object["info"] = nullptr;
    return object;
}

std::string formatName(const wav::FormatChunk& format) {
    switch (format.formatTag) {
        case 1:
            return "PCM";
        case 3:
            return "IEEE float";
        default:
            return "format tag " + std::to_string(format.formatTag);
    }
}

}  // namespace

json describeJson(const std::string& path, const wav::WaveReport& report,
                  const Description& description) {
    json object = emptyObject(path);
    object["problems"] = description.problems;
    if (report.problem != wav::ReadProblem::none) {
        return object;
    }
    object["container"] = report.container == wav::Container::rf64 ? "RF64/WAVE" : "RIFF/WAVE";
    if (report.format) {
        object["format"] = formatName(*report.format);
        object["rate"] = report.format->sampleRate;
        object["channels"] = report.format->channels;
        object["bits"] = report.format->bitsPerSample;
    }
    if (report.auxi && report.auxi->times) {
        object["frequency"] = *report.auxi->frequency;
        object["start"] = timeOrNull(report.auxi->times->start);
        object["stop"] = timeOrNull(report.auxi->times->stop);
    }
    if (description.frames) {
        object["frames"] = *description.frames;
        object["duration"] = static_cast<double>(*description.frames) /
                             static_cast<double>(report.format->sampleRate);
    }
    if (report.data) {
        object["data_offset"] = report.data->offset;
        object["data_declared"] = report.data->declared;
        object["data_present"] = report.data->there();
    }
    if (!report.info.empty()) {
        json info;
        for (const wav::InfoText& text : report.info) {
            info[text.id] = text.text;
        }
        object["info"] = info;
    }
    return object;
}

json unreadableJson(const std::string& path, const std::string& why) {
    json object = emptyObject(path);
    object["problems"] = json::array({why});
    return object;
}

}  // namespace info
