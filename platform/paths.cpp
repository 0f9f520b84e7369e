/*
 * Takes paths apart as plain text and asks nothing of the disk.
 */
#include "platform/paths.h"

#include "platform/text.h"

#include <string_view>

#include "platform/file.h"

namespace platform {

std::string fileNameOf(const std::string& path) {
    std::size_t separator = path.find_last_of(directorySeparators());
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string besidePath(const std::string& wavePath, const std::string& ending) {
    std::string_view stem = wavePath;
    // More than four, so a path that is only ".wav" keeps its name: with ".txt" it gives
    // ".wav.txt".
    if (stem.size() > 4) {
        std::string last = asciiLower(stem.substr(stem.size() - 4));
        if (last == ".wav") {
            stem.remove_suffix(4);
        }
    }
    return std::string(stem) + ending;
}

}  // namespace platform
