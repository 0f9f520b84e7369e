// What recorders put in their file names and nowhere else: the centre frequency, the rate, the
// start and the kind of samples. Pure: a name in, the values and the pattern that gave them out.
// The patterns, first fit first (README, "Names"):
//   baseband_100000000Hz_14-05-33_21-03-2024.wav        frequency, start in local time
//   gqrx_20240321_140533_100000000_2400000_fc.raw       start, frequency, rate; cf32
//   2024-01-11_19-43-10[-123]_1024000SPS_1544500000Hz.s16   start, rate, frequency; .s8 .s16
//                                                        .f32 .wav
//   PREFIX_20170821_180000Z_7086kHz[_SUFFIX].wav        start, frequency in Hz, kHz or MHz
//   g001_433.92M_250k.cu8                               the first M or k token the frequency,
//                                                        the second the rate
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"
#include "wav/recording_times.h"
#include "wav/sample_conversion.h"
#include "wav/wave_output.h"

namespace interop {

struct LocalStart {
    platform::WallClock clock;
    unsigned milliseconds = 0;
};

struct NameValues {
    std::string pattern;  // the example of the pattern that fitted; empty when none did
    std::optional<std::uint32_t> frequency;
    std::optional<std::uint32_t> rate;
    std::optional<wav::Milliseconds> start;   // a time in UTC
    std::optional<LocalStart> localStart;     // a time on the recorder's clock, zone unknown
    std::optional<wav::SampleFormat> format;  // what a raw capture of this name holds
    // Two tokens that could each be the frequency or the rate ("30M and 20M"); the name then
    // gives neither.
    std::string ambiguous;
};

// The values in a file name (no folder). A pattern that fits but holds a field that is not valid
// (month 13, a frequency of 0) gives nothing, and the next is tried.
NameValues valuesFromName(std::string_view fileName);

}  // namespace interop
