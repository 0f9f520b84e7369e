// What a Doppler correction is computed from, as other programs write it: two-line elements (the
// two lines, with or without a name line before them), or a table of lines "UNIX_SECONDS HZ" (a
// shift in hertz at each time, "#" comments allowed, times increasing). Pure: text in, the
// elements or the table, or the words that say what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/sgp4.h"
#include "platform/expected.h"

namespace interop {

struct Tle {
    std::optional<std::string> name;  // the name line, where there is one
    std::string number;               // the catalogue number, as written
    dsp::OrbitElements elements;
};

struct DopplerTable {
    std::vector<double> seconds;  // since 1970, UTC
    std::vector<double> hertz;
};

// Whether `text` holds a TLE (a line "1 ..." followed by a line "2 ...") rather than a table.
bool looksLikeTle(std::string_view text);

// The first satellite in `text`, or the one `satellite` names (its name line, with or without a
// list's "0 ", in any case, or its catalogue number); of its TLEs, the one whose epoch is nearest
// `julian`. Or what is wrong, naming the line ("line 2 of ISS (ZARYA): its digits give a
// checksum of 6, not the 8 written"), or the satellites the file holds.
platform::Expected<Tle, std::string> readTle(std::string_view text,
                                             const std::optional<std::string>& satellite,
                                             double julian);

// The table, or what is wrong with it, naming the line.
platform::Expected<DopplerTable, std::string> readDopplerTable(std::string_view text);

}  // namespace interop
