/*
 * Turns counts and problem codes into the short English phrases shown to users.
 */
#include "wav/wording.h"

namespace wav {

std::string samplesClipped(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " sample clipped" : " samples clipped");
}

std::string bytesLeftOut(std::uint64_t bytes) {
    return "the last " + std::to_string(bytes) + " bytes left out: less than a frame";
}

std::string_view recordingProblemWords(RecordingProblem problem) {
    // With no default case, compilers can warn when a new problem lacks words. `none` gives an
    // empty view; the others view string literals, which last as long as the program.
    switch (problem) {
        case RecordingProblem::none:
            break;
        case RecordingProblem::notWave:
            return "not a WAVE file that can be read";
        case RecordingProblem::noFrames:
            return "no format to take frames from, or no data";
        case RecordingProblem::chunksTooLarge:
            return "its header chunks are too large";
        case RecordingProblem::cannotRead:
            return "its header chunks could not be read";
    }
    return "";
}

}  // namespace wav
