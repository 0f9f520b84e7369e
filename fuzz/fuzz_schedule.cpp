// libFuzzer target: any bytes as a schedule file. Besides crashes and sanitizer reports, it checks
// the loader's own rules on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "schedule/schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    schedule::Schedule loaded = schedule::parseSchedule(text);
    if (loaded.table.size() > loaded.accepted.size()) {
        std::abort();
    }
    for (const schedule::ScheduleEntry& entry : loaded.accepted) {
        // A name is a whole column: never empty, never holding a separator or a line end.
        if (entry.name.empty() || entry.name.find_first_of(" \n") != std::string::npos ||
            schedule::findEntry(loaded.table, entry.name) == nullptr) {
            std::abort();
        }
        (void)schedule::echoLine(entry);
    }
    return 0;
}
