// The words every program uses for what became of a recording's samples and header, kept in one
// place so that capwav-info and capwav-edit say each thing alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wav/edit_plan.h"

namespace wav {

// "1 sample clipped", "3 samples clipped": I and Q values limited to 16 bits, or NaN.
std::string samplesClipped(std::uint64_t count);

// "the last 3 bytes left out: less than a frame".
std::string bytesLeftOut(std::uint64_t bytes);

// Why a recording's header gives no frames to edit: "not a WAVE file that can be read"...
std::string_view recordingProblemWords(RecordingProblem problem);

}  // namespace wav
