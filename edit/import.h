// import: other programs' recordings as capwav's own, 16-bit I/Q with an "auxi" that places them
// in frequency and time. Pure: it takes what was read of the input and gives the plan, or the
// reason there is none; the zone rules for a local time in a name come in as a function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "edit/plans.h"
#include "interop/sigmf.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "wav/edit_plan.h"

namespace edit {

struct ImportOptions {
    std::optional<std::uint32_t> frequency;  // --freq
    std::optional<std::uint32_t> rate;       // --rate
    std::optional<wav::Milliseconds> start;  // --start
    std::optional<std::int32_t> utcOffset;   // --utc-offset, in minutes
    std::optional<wav::SampleFormat> type;   // --type
    std::optional<std::string> output;       // -o
};

enum class ImportKind { sigmf, wave, raw };

// What was read of the input. Its data is input 0 of the plan, from `dataOffset` on.
struct ImportInput {
    ImportKind kind = ImportKind::raw;
    std::string path;        // FILE as given
    std::string outputBase;  // a SigMF recording's path less its ending: BASE
    std::optional<interop::SigmfMetadata> sigmf;
    std::optional<wav::Recording> recording;  // a WAV's
    std::uint64_t dataOffset = 0;  // of the samples (a SigMF archive's member, a raw capture: 0)
    std::uint64_t dataLength = 0;  // the bytes there (a SigMF data file or member, a raw capture)
    platform::FileTimes times;     // of the file that holds the samples
    // A raw capture taken by --type whose first bytes look like a compressed file's ("gzip").
    std::optional<std::string> looksCompressed;
};

// The offsets from UTC at which the zone shows a wall-clock time (platform::utcOffsetsAt).
using ZoneRules = std::function<std::vector<std::int32_t>(const platform::WallClock&)>;

// The outputs: one, or one a part where a SigMF recording changes frequency or time. Each
// output's note says where its values came from; its remarks what was left out.
Planned planImport(const ImportInput& input, const ImportOptions& options, const ZoneRules& zone);

// The kind of sample --type names: cu8, cs8, cs16, cf32, or a complex SigMF datatype.
std::optional<wav::SampleFormat> typeNamed(std::string_view name);

}  // namespace edit
