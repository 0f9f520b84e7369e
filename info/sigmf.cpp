#include "info/sigmf.h"

#include "platform/paths.h"

namespace info {

std::string sigmfPathFor(const std::string& wavePath) {
    return platform::besidePath(wavePath, ".sigmf-meta");
}

std::string writeSigmf(const std::string& path, const wav::WaveReport& report,
                       const platform::Source& source, platform::Disk& disk, bool& problem) {
    interop::SigmfMeta sigmf = interop::sigmfFor(report, platform::fileNameOf(path));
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
        return "  sigmf: " + metaPath +
               " could not be written: " + platform::reasonOf(written.failure()) + "\n";
    }
    return "  sigmf: " + metaPath + "\n";
}

}  // namespace info
