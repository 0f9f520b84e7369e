// libFuzzer target: the number parser against the C library's strtod in the "C" locale, on every
// input that strtod reads the same way (no hex, infinity or NaN spellings, which we do not take),
// a comma between digits given to strtod as the point it stands for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "schedule/number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    double ours = schedule::parseLeadingNumber(text);
    if (text.find_first_of("xXiInNpP") != std::string::npos ||
        text.find('\0') != std::string::npos) {
        return 0;
    }
    std::string asPoint = text;
    for (std::size_t i = 1; i + 1 < asPoint.size(); ++i) {
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (asPoint[i] == ',' && digit(asPoint[i - 1]) && digit(asPoint[i + 1])) {
            asPoint[i] = '.';
        }
    }
    double theirs = std::strtod(asPoint.c_str(), nullptr);
    if (!(ours == theirs || (std::isnan(ours) && std::isnan(theirs)))) {
        std::abort();
    }
    (void)schedule::formatGeneral(ours);
    return 0;
}
