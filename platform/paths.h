// The names of the files the programs write beside a WAV file.
#pragma once

#include <string>

namespace platform {

// The part of a path after its last directory separator (the platform's own).
std::string fileNameOf(const std::string& path);

// A file beside a WAV file: its path without ".wav" (in any case), then `ending`.
std::string besidePath(const std::string& wavePath, const std::string& ending);

}  // namespace platform
