// What capwav-info made for a file, as the line of its block that says so: the line, or the line
// that says why nothing was made (the file then counts as not done).
#pragma once

#include <string>

#include "platform/expected.h"

namespace info {

using Line = platform::Expected<std::string, std::string>;

}  // namespace info
