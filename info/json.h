// capwav-info --json: what the text block says of each file, as one JSON object, for scripts: the
// keys file, container, format, rate, channels, bits, frequency (Hz), start and stop (ISO 8601 in
// UTC with milliseconds), frames, duration (s), data_offset, data_declared, data_present,
// problems (the block's problem lines) and info (an audio file's LIST texts); null where the
// file gives no value. With --levels, a key levels: the block's figures, or null where they could
// not be measured (the line that says why among the problems).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "info/describe.h"
#include "info/levels.h"
#include "wav/wave_reader.h"

namespace info {

nlohmann::ordered_json describeJson(const std::string& path, const wav::WaveReport& report,
                                    const Description& description);

// The levels block as an object: peak_dbfs, rms_dbfs (null for silence), dc_i, dc_q, clipped,
// first_clipped (s from the start) and first_clipped_time (ISO 8601, null without a start), to the
// digits the text gives; every (s), and rows: each row the text shows, with its at (s from the
// start) and time.
nlohmann::ordered_json levelsJson(const LevelsMeasured& measured);

// A file that could not be opened: its name and why, every other key null.
nlohmann::ordered_json unreadableJson(const std::string& path, const std::string& why);

}  // namespace info
