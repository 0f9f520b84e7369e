// libFuzzer target: file names, outside input, read for a recorder's values. No crash, and every
// value given is one a recording can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interop/recorder_names.h"
#include "interop/units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    interop::NameValues values = interop::valuesFromName(name);
    if ((values.frequency && *values.frequency == 0) ||
        (values.rate && (*values.rate == 0 || *values.rate > wav::MAX_SAMPLE_RATE_HZ)) ||
        (values.pattern.empty() && (values.frequency || values.rate || values.start))) {
        std::abort();
    }
    (void)interop::parseHertz(name, true);
    return 0;
}
