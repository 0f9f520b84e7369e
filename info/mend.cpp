#include "info/mend.h"

#include "info/paths.h"
#include "wav/payload_copy.h"
#include "wav/wave_output.h"

namespace info {
namespace {

// More than any recorder writes: a larger chunk is not copied blindly into memory.
constexpr std::uint32_t LARGEST_HEADER_CHUNK = 1024 * 1024;

std::string notPossible(const std::string& why, bool& failed) {
    failed = true;
    return "  mend: not possible, " + why + "\n";
}

}  // namespace

std::string mendedPathFor(const std::string& wavePath) {
    return besidePath(wavePath, ".mended.wav");
}

bool needsMending(const wav::WaveReport& report) {
    return report.problem == wav::ReadProblem::none && report.data &&
           (report.data->beyond > 0 || report.data->present < report.data->declared);
}

MendPlan planMend(const wav::WaveReport& report, std::span<const std::uint8_t> format,
                  std::optional<std::span<const std::uint8_t>> auxi) {
    const wav::DataChunk& data = *report.data;
    std::uint64_t frame = report.format->blockAlign;
    MendPlan plan;
    plan.dataOffset = data.offset;
    plan.cutBytes = data.there() % frame;
    plan.dataBytes = data.there() - plan.cutBytes;
    std::vector<wav::HeaderChunk> chunks = {{"fmt ", format}};
    if (auxi) {
        chunks.push_back({"auxi", *auxi});
    }
    plan.header = wav::buildHeader(chunks, plan.dataBytes, plan.dataBytes / frame);
    plan.rf64 = std::string_view(reinterpret_cast<const char*>(plan.header.data()), 4) == "RF64";
    return plan;
}

std::string mendFile(const std::string& path, const wav::WaveReport& report,
                     platform::Source& source, platform::Disk& disk, const MendProgress& progress,
                     bool& failed) {
    if (report.problem != wav::ReadProblem::none) {
        return notPossible("it is not a WAVE file that can be read", failed);
    }
    if (!needsMending(report)) {
        return "  mend: not needed\n";
    }
    if (!report.format || report.format->blockAlign == 0) {
        return notPossible("it has no format to take the frames from", failed);
    }
    if (report.format->size > LARGEST_HEADER_CHUNK ||
        (report.auxi && report.auxi->size > LARGEST_HEADER_CHUNK)) {
        return notPossible("its header chunks are too large", failed);
    }
    wav::ReadAt readAt = wav::readerOf(source);
    std::optional<std::vector<std::uint8_t>> format =
        wav::readBytes(readAt, report.format->bodyOffset, report.format->size);
    std::optional<std::vector<std::uint8_t>> auxi;
    if (report.auxi) {
        auxi = wav::readBytes(readAt, report.auxi->bodyOffset, report.auxi->size);
    }
    if (!format || (report.auxi && !auxi)) {
        return notPossible("its header chunks could not be read", failed);
    }
    MendPlan plan = planMend(report, *format,
                             auxi ? std::optional<std::span<const std::uint8_t>>(*auxi) : std::nullopt);

    std::string mendedPath = mendedPathFor(path);
    platform::Created created = disk.createOutput(mendedPath, source);
    if (!created.sink) {
        failed = true;
        return "  mend: " + mendedPath + " could not be created\n";
    }
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    platform::CopyError error = platform::CopyError::write;
    if (created.sink->reserve(plan.header.size() + plan.dataBytes) &&
        created.sink->write(std::as_bytes(std::span{plan.header}))) {
        error = !source.seek(plan.dataOffset)
                    ? platform::CopyError::read
                    : wav::copyInSteps(source, *created.sink, plan.dataBytes, buffer,
                                       [&](std::uint64_t copied) { progress(copied, plan.dataBytes); });
    }
    if (error == platform::CopyError::none && !created.sink->commit()) {
        error = platform::CopyError::write;
    }
    created.sink.reset();  // an unfinished copy goes here, and leaves nothing
    if (error != platform::CopyError::none) {
        failed = true;
        return error == platform::CopyError::read
                   ? "  mend: " + mendedPath + " not written: the original could not be read\n"
                   : "  mend: " + mendedPath +
                         " could not be written (is the disk full?); nothing of it is left\n";
    }
    std::string line = "  mend: " + mendedPath + ", " + (plan.rf64 ? "RF64" : "RIFF") + ", " +
                       std::to_string(plan.dataBytes) + " bytes of data";
    if (plan.cutBytes > 0) {
        line += ", the last " + std::to_string(plan.cutBytes) + " left out: less than a frame";
    }
    return line + "\n";
}

}  // namespace info
