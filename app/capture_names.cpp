/*
 * Derives each name from the one before it: the path is cut to its name part, the title is cut
 * from that and the key from the title, so a "." or "-" in a directory's name has no effect.
 */
#include "app/capture_names.h"

namespace app {
namespace {

std::string_view beforeLast(std::string_view text, char mark) {
    std::size_t at = text.rfind(mark);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

}  // namespace

std::string fileNamePart(std::string_view path, std::string_view separators) {
    std::size_t at = path.find_last_of(separators);
    return std::string{at == std::string_view::npos ? path : path.substr(at + 1)};
}

std::string fileTitle(std::string_view path, std::string_view separators) {
    // The view points into the string that fileNamePart returned, which lives only to the end of
    // this statement, so the text is copied into a string of its own here.
    return std::string{beforeLast(fileNamePart(path, separators), '.')};
}

std::string captureKey(std::string_view path, std::string_view separators) {
    return std::string{beforeLast(fileTitle(path, separators), '-')};
}

std::string outputPathFor(std::string_view path, std::string_view separators) {
    return fileNamePart(path, separators) + ".wav";
}

wav::SampleFormat sampleFormatFor(std::string_view path, std::string_view separators) {
    return wav::formatForExtension(fileNamePart(path, separators));
}

}  // namespace app
