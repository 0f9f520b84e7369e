// The schedule: which centre frequency and sample rate each capture name was recorded with.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace schedule {

inline constexpr std::string_view SCHEDULE_FILE_NAME = "schedule.txt";

struct ScheduleEntry {
    double firstNumber = 0.0;  // kept as read; the conversion does not use it
    double frequencyMHz = 0.0;
    std::string name;
    double sampleRateMsps = 1.0;
};

// Keyed by the capture name; names compare byte by byte, case-sensitively.
using ScheduleTable = std::map<std::string, ScheduleEntry, std::less<>>;

struct Schedule {
    ScheduleTable table;
    std::vector<ScheduleEntry> accepted;  // every accepted line in file order, duplicates included
};

// The entry a schedule line gives, or nothing for a blank line, a comment or a line of fewer than
// three columns.
std::optional<ScheduleEntry> parseScheduleLine(std::string_view line);

// A line that is not UTF-8, in UTF-8, where the system knows its code page; nothing keeps the
// line's bytes as they are.
using AnsiDecoder = std::optional<std::string> (*)(std::string_view line);

// The schedule file's bytes as UTF-8 text: a UTF-8 byte order mark is skipped, UTF-16 (LE or BE,
// by its byte order mark) is converted, and any other line that is not UTF-8 goes through `ansi`.
std::string decodeScheduleText(std::string_view bytes, AnsiDecoder ansi);

// Reads a whole schedule from its text; a later line for the same name replaces the earlier one.
// Lines end at LF; a CR before it is trimmed like any other trailing white space.
Schedule parseSchedule(std::string_view text);

// What the console shows for an accepted line: "NAME: F MHz @ R Msps".
std::string echoLine(const ScheduleEntry& entry);

const ScheduleEntry* findEntry(const ScheduleTable& table, std::string_view key);

enum class LoadError { none, cannotOpen, cannotRead };

struct LoadedSchedule {
    Schedule schedule;
    LoadError error = LoadError::none;
};

// Reads and parses the schedule file at `path`.
LoadedSchedule loadSchedule(const std::string& path, platform::Disk& disk = platform::systemDisk());

}  // namespace schedule
