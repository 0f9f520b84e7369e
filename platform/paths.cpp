#include "platform/paths.h"

#include <string_view>

#include "platform/file.h"

namespace platform {

std::string fileNameOf(const std::string& path) {
    std::size_t separator = path.find_last_of(directorySeparators());
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string besidePath(const std::string& wavePath, const std::string& ending) {
    std::string_view stem = wavePath;
    if (stem.size() > 4) {
        std::string last(stem.substr(stem.size() - 4));
        for (char& c : last) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (last == ".wav") {
            stem.remove_suffix(4);
        }
    }
    return std::string(stem) + ending;
}

}  // namespace platform
