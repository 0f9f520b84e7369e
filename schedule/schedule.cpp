/*
 * Turns the bytes of a schedule file into a lookup table by name and a list of accepted lines.
 * loadSchedule reads the whole file block by block, decodeScheduleText makes UTF-8 of it, and
 * parseSchedule cuts the text at LF and hands each piece to parseScheduleLine. Decoding has to
 * come first: a UTF-16 line end is two bytes, so a byte search for LF would cut inside a code
 * unit. A line that gives no entry is dropped without an error; a LoadError comes from opening or
 * reading alone.
 */
#include "schedule/schedule.h"

#include <array>

#include "platform/file.h"
#include "platform/text.h"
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
    // A missing fourth column means 1 Msps, but one that is there and holds no number, such as
    // "#", reads as 0.
    entry.sampleRateMsps = tokens.size() > 3 ? parseLeadingNumber(tokens[3]) : 1.0;
    return entry;
}

Schedule parseSchedule(std::string_view text) {
    Schedule schedule;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The npos case is handled apart because npos + 1 wraps to 0, which would remove nothing
        // and loop forever on a last line without LF.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (std::optional<ScheduleEntry> entry = parseScheduleLine(line)) {
            // The table takes its copy before the list moves the entry away; the other order would
            // store an emptied name.
            schedule.table.insert_or_assign(entry->name, *entry);
            schedule.accepted.push_back(std::move(*entry));
        }
    }
    return schedule;
}

namespace {

std::u16string utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        auto first = static_cast<unsigned char>(bytes[at]);
        auto second = static_cast<unsigned char>(bytes[at + 1]);
        // Bytes D8 3D give 0xD83D when big-endian; FC 00 give 0x00FC when little-endian.
        units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    if (bytes.size() % 2) {
        units += u'\uFFFD';  // half a code unit at the end
    }
    return units;
}

}  // namespace

std::string decodeScheduleText(std::string_view bytes, AnsiDecoder ansi) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        bool bigEndian = bytes[0] == '\xFE';
        return platform::utf8FromUtf16(utf16Units(bytes.substr(2), bigEndian));
    }
    if (!ansi || platform::isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // Judged line by line, so one line in the code page does not send its UTF-8 neighbours
        // through the decoder, which would garble them.
        std::optional<std::string> converted =
            platform::isValidUtf8(line) ? std::nullopt : ansi(line);
        text += converted ? *converted : std::string(line);
        if (end == std::string_view::npos) {
            break;
        }
        text += '\n';
        bytes.remove_prefix(end + 1);
    }
    return text;
}

std::string echoLine(const ScheduleEntry& entry) {
    return entry.name + ": " + formatGeneral(entry.frequencyMHz) + " MHz @ " +
           formatGeneral(entry.sampleRateMsps) + " Msps";
}

// The pointer leads into the table and is good only while that entry stays there. The table's
// std::less<> lets the view be looked up without building a string.
const ScheduleEntry* findEntry(const ScheduleTable& table, std::string_view key) {
    auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

LoadedSchedule loadSchedule(const std::string& path, platform::Disk& disk) {
    std::unique_ptr<platform::Source> file = disk.openInput(path).source;
    if (!file) {
        return {{}, LoadError::cannotOpen};
    }
    std::string text;
    std::array<std::byte, 64 * 1024> block;
    while (true) {
        platform::Expected<std::size_t> count = file->read(block);
        if (!count) {
            // A failed read discards the text gathered so far: the caller gets an empty schedule,
            // not a partial one.
            return {{}, LoadError::cannotRead};
        }
        if (*count == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(block.data()), *count);
    }
    return {parseSchedule(decodeScheduleText(text, platform::ansiToUtf8)), LoadError::none};
}

}  // namespace schedule
