// Splitting schedule lines into their columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace schedule {

// The line without leading and trailing space, tab, CR, LF, vertical tab and form feed.
std::string_view trimLine(std::string_view line);

// The non-empty pieces between space characters. Only U+0020 separates: a tab stays inside its
// token, so a tab-separated line is one token. Stops after `maxTokens` tokens: a schedule line
// uses four, and a hostile one may hold millions.
std::vector<std::string> splitOnSpaces(std::string_view line,
                                       std::size_t maxTokens = std::string_view::npos);

}  // namespace schedule
