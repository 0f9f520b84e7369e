// The option rows that several verbs share, each stated once: the output, --replace, the span,
// the threads and --doppler's own.
#pragma once

#include "edit/cli/command_line.h"

namespace edit {

// A verb puts these rows in its own option list, and verbHelp prints them from there, so a change
// of wording here reaches the help of each verb that lists the row.
inline constexpr OptionRow OUTPUT = {"-o", "OUT",
                                     "the output's name, in place of the one made from FILE's"};
// Given by its presence alone: mend asks has() for it and reads no value.
inline constexpr OptionRow REPLACE = {"--replace", "", "replace files that have the default names"};
inline constexpr OptionRow FROM = {"--from", "FROM", "the span's start, as cut takes it"};
inline constexpr OptionRow TO = {"--to", "TO", "the span's end, as cut takes it"};
inline constexpr OptionRow THREADS = {"--threads", "N",
                                      "threads to filter on (default: every core, at most 32)"};
inline constexpr OptionRow DOPPLER = {
    "--doppler", "FILE", "a TLE, or a table of UNIX_SECONDS HZ: the Doppler taken out"};
// In verbHelp this name and value fill 22 columns with the indent, so its help text starts at 24
// instead of the usual 22.
inline constexpr OptionRow SITE = {"--site", "LAT,LON[,ALT]",
                                   "with a TLE: the station, degrees north and east, metres"};
inline constexpr OptionRow CLOCK_OFFSET = {"--clock-offset", "SECONDS",
                                           "how far the recording's clock was ahead of UTC"};
inline constexpr OptionRow SATELLITE = {"--satellite", "NAME",
                                        "the TLE's satellite of that name (default: the first)"};

}  // namespace edit
