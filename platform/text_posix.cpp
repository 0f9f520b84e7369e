#include "platform/text.h"

namespace platform {

// File names here are bytes, so a schedule's bytes match them as they stand.
std::optional<std::string> ansiToUtf8(std::string_view) {
    return std::nullopt;
}

}  // namespace platform
