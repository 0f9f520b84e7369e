// capwav-edit's exit statuses, which every verb gives.
#pragma once

namespace edit {

inline constexpr int EXIT_WRITTEN = 0;        // every output asked for was written
inline constexpr int EXIT_NOT_WRITTEN = 1;    // one could not be, or the request does not fit
inline constexpr int EXIT_WRONG_COMMAND = 2;  // the command line is not well formed

}  // namespace edit
