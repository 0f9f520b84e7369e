#include "info/sigmf.h"

#include "info/describe.h"
#include "platform/paths.h"

namespace info {

std::string sigmfPathFor(const std::string& wavePath) {
    return platform::besidePath(wavePath, ".sigmf-meta");
}

SigmfMeta sigmfFor(const wav::WaveReport& report, const std::string& datasetName) {
    if (report.problem != wav::ReadProblem::none || !report.data) {
        return {std::nullopt, "no data to describe"};
    }
    if (!report.format || !wav::isComplexInt16(*report.format)) {
        return {std::nullopt, "only 16-bit 2-channel PCM (ci16_le) is described"};
    }
    nlohmann::ordered_json global;
    global["core:datatype"] = "ci16_le";
    global["core:sample_rate"] = report.format->sampleRate;
    global["core:version"] = "1.2.0";
    global["core:dataset"] = datasetName;
    nlohmann::ordered_json capture;
    capture["core:sample_start"] = 0;
    capture["core:header_bytes"] = report.data->offset;
    if (report.auxi && report.auxi->frequency) {
        capture["core:frequency"] = *report.auxi->frequency;
    }
    if (report.auxi && report.auxi->times) {
        if (std::optional<std::string> start = wav::isoTime(report.auxi->times->start)) {
            capture["core:datetime"] = *start;
        }
    }
    nlohmann::ordered_json meta;
    meta["global"] = global;
    meta["captures"] = nlohmann::ordered_json::array({capture});
    meta["annotations"] = nlohmann::ordered_json::array();
    return {meta, ""};
}

std::string writeSigmf(const std::string& path, const wav::WaveReport& report,
                       const platform::Source& source, platform::Disk& disk, bool& problem) {
    SigmfMeta sigmf = sigmfFor(report, platform::fileNameOf(path));
    if (!sigmf.meta) {
        problem = true;
        return "  sigmf: not written, " + sigmf.reason + "\n";
    }
    std::string metaPath = sigmfPathFor(path);
    std::string text = sigmf.meta->dump(2) + "\n";
    platform::Status written =
        platform::writeWholeFile(disk, metaPath, std::as_bytes(std::span{text}), source);
    if (!written) {
        problem = true;
        return "  sigmf: " + metaPath + " could not be written: " +
               platform::reasonOf(written.failure()) + "\n";
    }
    return "  sigmf: " + metaPath + "\n";
}

}  // namespace info
