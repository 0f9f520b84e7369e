#include "schedule/schedule.h"

#include <array>

#include "platform/file.h"
#include "schedule/number.h"
#include "schedule/tokenizer.h"

namespace schedule {

std::optional<ScheduleEntry> parseScheduleLine(std::string_view line) {
    std::string_view trimmed = trimLine(line);
    if (trimmed.empty() || trimmed.front() == '#') {
        return std::nullopt;
    }
    std::vector<std::string> tokens = splitOnSpaces(trimmed, 4);
    if (tokens.size() < 3) {
        return std::nullopt;
    }
    ScheduleEntry entry;
    entry.firstNumber = parseLeadingNumber(tokens[0]);
    entry.frequencyMHz = parseLeadingNumber(tokens[1]);
    entry.name = std::move(tokens[2]);
    entry.sampleRateMsps = tokens.size() > 3 ? parseLeadingNumber(tokens[3]) : 1.0;
    return entry;
}

Schedule parseSchedule(std::string_view text) {
    Schedule schedule;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (std::optional<ScheduleEntry> entry = parseScheduleLine(line)) {
            schedule.table.insert_or_assign(entry->name, *entry);
            schedule.accepted.push_back(std::move(*entry));
        }
    }
    return schedule;
}

std::string echoLine(const ScheduleEntry& entry) {
    return entry.name + ": " + formatGeneral(entry.frequencyMHz) + " MHz @ " +
           formatGeneral(entry.sampleRateMsps) + " Msps";
}

const ScheduleEntry* findEntry(const ScheduleTable& table, std::string_view key) {
    auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

LoadedSchedule loadSchedule(const std::string& path, platform::Disk& disk) {
    std::unique_ptr<platform::Source> file = disk.openInput(path);
    if (!file) {
        return {{}, LoadError::cannotOpen};
    }
    std::string text;
    std::array<std::byte, 64 * 1024> block;
    while (true) {
        std::optional<std::size_t> count = file->read(block);
        if (!count) {
            return {{}, LoadError::cannotRead};
        }
        if (*count == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(block.data()), *count);
    }
    return {parseSchedule(text), LoadError::none};
}

}  // namespace schedule
