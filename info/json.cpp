/*
 * Builds the JSON objects from a parsed report, its Description and the measured levels; nothing
 * is read from a file here. A file's object starts in emptyObject with its full set of keys, and
 * describeJson overwrites those it has values for, so a key stays in place whether or not it has a
 * value. Level figures come through shown and rowsShown, the same rounding and row choice that the
 * text relies on.
 */
#include "info/json.h"

namespace info {
namespace {

using json = nlohmann::ordered_json;

// An unset time and an invalid one both become null here, though the text block tells them apart.
json timeOrNull(const wav::SystemTime& time) {
    std::optional<std::string> iso = wav::isoTime(time);
    return iso && time != wav::SystemTime{} ? json(*iso) : json(nullptr);
}

// Every key, null, in the order the object gives them.
json emptyObject(const std::string& path) {
    // ordered_json keeps keys in order of insertion, and a later assignment to an existing key
    // leaves its place alone. The list below therefore fixes the output order.
    json object;
    object["file"] = path;
    for (const char* key :
         {"container", "format", "rate", "channels", "bits", "frequency", "start", "stop", "frames",
          "duration", "data_offset", "data_declared", "data_present"}) {
        object[key] = nullptr;
    }
    // An empty array and not null, so that a script can loop over it without a test.
    object["problems"] = json::array();
    object["info"] = nullptr;
    return object;
}

// Seconds from the start, and the instant where the recording gives its start.
json secondsFrom(std::uint64_t frame, std::uint32_t rate) {
    return static_cast<double>(frame) / static_cast<double>(rate);
}
json instantOf(std::uint64_t frame, const LevelsMeasured& measured) {
    if (!measured.start) {
        return nullptr;
    }
    return wav::isoTime(wav::instantAfterFrames(*measured.start, frame, measured.rate));
}

json figuresJson(const Levels& levels) {
    const LevelsShown figures = shown(levels);
    json object;
    // Silence has no level in dBFS, and JSON has no number for minus infinity, so null stands for
    // it.
    object["peak_dbfs"] = figures.peakDbfs ? json(*figures.peakDbfs) : json(nullptr);
    object["rms_dbfs"] = figures.rmsDbfs ? json(*figures.rmsDbfs) : json(nullptr);
    object["dc_i"] = figures.dcI;
    object["dc_q"] = figures.dcQ;
    object["clipped"] = levels.clipped;
    return object;
}

}  // namespace

json levelsJson(const LevelsMeasured& measured) {
    json object = figuresJson(measured.whole);
    const std::optional<std::uint64_t> first = measured.whole.firstClipped;
    object["first_clipped"] = first ? secondsFrom(*first, measured.rate) : json(nullptr);
    object["first_clipped_time"] = first ? instantOf(*first, measured) : json(nullptr);
    object["every"] = measured.everySeconds;
    object["rows"] = json::array();
    // rowsShown leaves out an interval that reads the same as the row before, so a row holds until
    // the next one's at.
    for (const LevelsRow& row : rowsShown(measured)) {
        json shownRow;
        shownRow["at"] = secondsFrom(row.at, measured.rate);
        shownRow["time"] = instantOf(row.at, measured);
        // Merged in after at and time, so that those two keys lead the row.
        shownRow.update(figuresJson(row.figures));
        object["rows"].push_back(shownRow);
    }
    return object;
}

json describeJson(const std::string& path, const wav::WaveReport& report,
                  const Description& description) {
    json object = emptyObject(path);
    // Copied before the early return, so that an unreadable file still says why.
    object["problems"] = description.problems;
    if (report.problem != wav::ReadProblem::none) {
        return object;
    }
    object["container"] = containerName(report.container);
    if (report.format) {
        object["format"] = formatName(report.format->formatTag);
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
        // The format is dereferenced without a test because describeWave sets frames only where it
        // saw a format with a non-zero rate. The description must therefore come from this same
        // report.
        object["duration"] = static_cast<double>(*description.frames) /
                             static_cast<double>(report.format->sampleRate);
    }
    if (report.data) {
        object["data_offset"] = report.data->offset;
        object["data_declared"] = report.data->declared;
        // The bytes really there, as the text reports them for an outgrown recording, so this can
        // exceed data_declared.
        object["data_present"] = report.data->there();
    }
    if (!report.info.empty()) {
        json info;
        for (const wav::InfoText& text : report.info) {
            // Keys are the raw ids, such as ICMT, not the text block's words. Where an id occurs
            // twice, the later text replaces the earlier.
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
