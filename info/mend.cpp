/*
 * Turns one recording's report into either a whole copy beside it or a sentence that says why
 * there is none. The checks come first and the loaded chunks feed a plan, which writePlanned
 * carries out while it calls back with its progress. A plain string stands for success, an
 * unneeded mend included, and platform::unexpected for failure, which the caller counts against
 * its exit status. Each outcome is already worded and indented as a line of the file's block.
 */
#include "info/mend.h"

#include "platform/paths.h"
#include "wav/payload_copy.h"
#include "wav/wording.h"

namespace info {
namespace {

Line notPossible(const std::string& why) {
    return platform::unexpected("  mend: not possible, " + why + "\n");
}

}  // namespace

std::string mendedPathFor(const std::string& wavePath) {
    return platform::besidePath(wavePath, ".mended.wav");
}

Line mendFile(const std::string& path, const wav::WaveReport& report, platform::Source& source,
              platform::Disk& disk, bool replace, const wav::CopyProgress& progress) {
    if (report.problem != wav::ReadProblem::none) {
        return notPossible("it is not a WAVE file that can be read");
    }
    // An unneeded mend is a value and not an error, so a sound file given with --mend leaves the
    // exit status at 0.
    if (!wav::needsMending(report)) {
        return std::string("  mend: not needed\n");
    }
    wav::LoadedRecording loaded = wav::loadRecording(source, report);
    // loaded.recording is used further down on the strength of this switch: each problem returns
    // here, and just none goes on to the plan.
    switch (loaded.problem) {
        case wav::RecordingProblem::none:
            break;
        case wav::RecordingProblem::notWave:
            return notPossible("it is not a WAVE file that can be read");
        case wav::RecordingProblem::noFrames:
            return notPossible("it has no format to take the frames from");
        case wav::RecordingProblem::chunksTooLarge:
            return notPossible("its header chunks are too large");
        case wav::RecordingProblem::cannotRead:
            return notPossible("its header chunks could not be read");
    }
    std::string mendedPath = mendedPathFor(path);
    // Asked before the plan and the copying, so an earlier copy is refused without moving the data
    // first. With replace the question is skipped and the name goes straight to the writer.
    if (!replace) {
        platform::Expected<bool> taken = platform::nameTaken(disk, mendedPath);
        if (!taken) {
            return platform::unexpected("  mend: " + mendedPath + " could not be created: " +
                                        platform::reasonOf(taken.error()) + "\n");
        }
        if (*taken) {
            return platform::unexpected("  mend: " + mendedPath +
                                        " exists; give --replace to replace it\n");
        }
    }
    wav::MendPlan mend = wav::planMend(loaded.recording, 0, mendedPath);
    const wav::PlannedOutput& plan = mend.output;
    const std::uint64_t cutBytes = mend.leftOut;
    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    platform::Source* inputs[] = {&source};
    wav::Written written = wav::writePlanned(plan, inputs, disk, buffer, progress);
    // Taken once here for the three outcomes below that quote it; leadsToInput has its own wording
    // and leaves it unused.
    std::string reason = platform::reasonOf(written.cause);
    switch (written.outcome) {
        case wav::WriteOutcome::written:
            break;
        case wav::WriteOutcome::leadsToInput:
            return platform::unexpected(
                std::string("  mend: " + mendedPath +
                            " could not be created: the name leads to the original\n"));
        case wav::WriteOutcome::cannotCreate:
            return platform::unexpected(
                std::string("  mend: " + mendedPath + " could not be created: " + reason + "\n"));
        case wav::WriteOutcome::readFailed:
            return platform::unexpected(
                std::string("  mend: " + mendedPath +
                            " not written: the original could not be read: " + reason + "\n"));
        case wav::WriteOutcome::writeFailed:
            return platform::unexpected(std::string("  mend: " + mendedPath +
                                                    " could not be written: " + reason +
                                                    "; nothing of it is left\n"));
    }
    std::string line = "  mend: " + mendedPath + ", " + (plan.rf64 ? "RF64" : "RIFF") + ", " +
                       std::to_string(plan.dataBytes()) + " bytes of data";
    // Bytes left out are mentioned when there are some, so a copy that kept all the data has the
    // shorter line.
    if (cutBytes > 0) {
        line += ", " + wav::bytesLeftOut(cutBytes);
    }
    return line + "\n";
}

}  // namespace info
