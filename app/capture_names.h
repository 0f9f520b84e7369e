// How a capture's path gives its schedule key and its output name.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"
#include "wav/sample_conversion.h"

namespace app {

// The text after the last separator; the whole path when it holds none.
std::string fileNamePart(std::string_view path,
                         std::string_view separators = platform::directorySeparators());

// The name part without the text from its last "." on.
std::string fileTitle(std::string_view path,
                      std::string_view separators = platform::directorySeparators());

// The title without the text from its last "-" on: "pass-a-0830.dat" is keyed "pass-a".
std::string captureKey(std::string_view path,
                       std::string_view separators = platform::directorySeparators());

// The name part with ".wav" appended, relative to the working directory: the output goes there,
// not beside the input.
std::string outputPathFor(std::string_view path,
                          std::string_view separators = platform::directorySeparators());

// What the capture holds, by the field's names for it (any case): ".cu8" unsigned 8-bit, ".cs8"
// signed 8-bit, ".cf32" and ".cfile" 32-bit float; any other name 16-bit.
wav::SampleFormat sampleFormatFor(std::string_view path,
                                  std::string_view separators = platform::directorySeparators());

}  // namespace app
