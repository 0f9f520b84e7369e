// libFuzzer target: the number parser against the C library's strtod in the "C" locale, on every
// input that strtod reads the same way (no hex, infinity or NaN spellings, which we do not take).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "schedule/number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    double ours = schedule::parseLeadingNumber(text);
    if (text.find_first_of("xXiInNpP") != std::string::npos || text.find('\0') != std::string::npos) {
        return 0;
    }
    double theirs = std::strtod(text.c_str(), nullptr);
    if (!(ours == theirs || (std::isnan(ours) && std::isnan(theirs)))) {
        std::abort();
    }
    (void)schedule::formatGeneral(ours);
    return 0;
}
