// capwav-info --json: what the text block says of each file, as one JSON object, for scripts: the
// keys file, container, format, rate, channels, bits, frequency (Hz), start and stop (ISO 8601 in
// UTC with milliseconds), frames, duration (s), data_offset, data_declared, data_present,
// problems (the block's problem lines) and info (an audio file's LIST texts); null where the
// file gives no value.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "info/describe.h"
#include "wav/wave_reader.h"

namespace info {

nlohmann::ordered_json describeJson(const std::string& path, const wav::WaveReport& report,
                                    const Description& description);

// A file that could not be opened: its name and why, every other key null.
nlohmann::ordered_json unreadableJson(const std::string& path, const std::string& why);

}  // namespace info
