// What an import is given: the options of its command line, and what was read of its input. Below
// both the import's plan and its layout, which each take them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interop/sigmf.h"
#include "platform/file.h"
#include "wav/recording.h"
#include "wav/recording_times.h"
#include "wav/sample_types.h"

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

}  // namespace edit
