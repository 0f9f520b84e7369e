#include "info/sigmf.h"

#include <nlohmann/json.hpp>

#include "platform/paths.h"
#include "wav/wave_reader.h"

namespace info {
namespace {

// No metadata that this program writes comes near this.
constexpr std::uint64_t LARGEST_OWN_METADATA = 1024 * 1024;

// Whether a metadata file may be put at `metaPath` for the WAV named `waveName`: none is there,
// or the one there describes that WAV (its core:dataset is its name), as this program writes it.
// One that belongs to other data (a recording's own .sigmf-data) is the user's, and stays.
bool mayWrite(platform::Disk& disk, const std::string& metaPath, const std::string& waveName) {
    platform::Opened existing = disk.openInput(metaPath);
    if (!existing.source) {
        // Missing, or no file that could be read: the writer says why it cannot be replaced.
        return true;
    }
    std::uint64_t size = existing.source->length().value_or(0);
    if (size > LARGEST_OWN_METADATA) {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> bytes =
        wav::readBytes(wav::readerOf(*existing.source), 0, static_cast<std::size_t>(size));
    if (!bytes) {
        return false;
    }
    nlohmann::json document = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!document.is_object() || !document.contains("global") || !document["global"].is_object()) {
        return false;
    }
    const nlohmann::json& global = document["global"];
    auto dataset = global.find("core:dataset");
    return dataset != global.end() && dataset->is_string() &&
           dataset->get<std::string>() == waveName;
}

}  // namespace

std::string sigmfPathFor(const std::string& wavePath) {
    return platform::besidePath(wavePath, ".sigmf-meta");
}

Line writeSigmf(const std::string& path, const wav::WaveReport& report,
                const platform::Source& source, platform::Disk& disk) {
    interop::SigmfMeta sigmf = interop::sigmfFor(report, platform::fileNameOf(path));
    if (!sigmf) {
        return platform::unexpected("  sigmf: not written, " + sigmf.error() + "\n");
    }
    std::string metaPath = sigmfPathFor(path);
    if (!mayWrite(disk, metaPath, platform::fileNameOf(path))) {
        return platform::unexpected("  sigmf: " + metaPath +
                                    " exists and describes other data; not replaced\n");
    }
    std::string text = sigmf->dump(2) + "\n";
    platform::Status written =
        platform::writeWholeFile(disk, metaPath, std::as_bytes(std::span{text}), source);
    if (!written) {
        return platform::unexpected("  sigmf: " + metaPath + " could not be written: " +
                                    platform::reasonOf(written.error()) + "\n");
    }
    return "  sigmf: " + metaPath + "\n";
}

}  // namespace info
