// import: other programs' recordings as capwav's own, 16-bit I/Q with an "auxi" that places them
// in frequency and time. Pure: it takes what was read of the input and gives the plan, or the
// reason there is none; the zone rules for a local time in a name come in as a function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "edit/plan/import_input.h"
#include "edit/plan/plans.h"
#include "interop/sigmf.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "wav/edit_plan.h"

namespace edit {

// The offsets from UTC at which the zone shows a wall-clock time (platform::utcOffsetsAt).
using ZoneRules = std::function<std::vector<std::int32_t>(const platform::WallClock&)>;

// The outputs: one, or one a part where a SigMF recording changes frequency or time. Each
// output's note says where its values came from; its remarks what was left out.
Planned planImport(const ImportInput& input, const ImportOptions& options, const ZoneRules& zone);

// The kind of sample --type names: cu8, cs8, cs16, cf32, or a complex SigMF datatype.
std::optional<wav::SampleFormat> typeNamed(std::string_view name);

}  // namespace edit
