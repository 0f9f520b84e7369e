/*
 * Strips a line's outer white space and cuts the line into columns at spaces, working on views so
 * that text is copied only into the tokens.
 */
#include "schedule/tokenizer.h"

namespace schedule {

std::string_view trimLine(std::string_view line) {
    constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";
    std::size_t first = line.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = line.find_last_not_of(WHITE_SPACE);
    return line.substr(first, last - first + 1);
}

std::vector<std::string> splitOnSpaces(std::string_view line, std::size_t maxTokens) {
    std::vector<std::string> tokens;
    std::string_view rest = line;
    for (std::size_t space = rest.find(' ');
         space != std::string_view::npos && tokens.size() < maxTokens; space = rest.find(' ')) {
        // A space at position 0 is a leading or repeated one and gives no token.
        if (space > 0) {
            tokens.emplace_back(rest.substr(0, space));
        }
        rest.remove_prefix(space + 1);
    }
    // What follows the last space is a token too, unless the limit is already reached; then the
    // remainder is dropped.
    if (!rest.empty() && tokens.size() < maxTokens) {
        tokens.emplace_back(rest);
    }
    return tokens;
}

}  // namespace schedule
