// The values capwav-edit's options and operands take, each read in one place with the words that
// say what is wrong with it (the wrong-command line after "capwav-edit: ").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edit/plan/doppler.h"
#include "edit/plan/edit_times.h"
#include "platform/expected.h"
#include "wav/recording_times.h"
#include "wav/sample_conversion.h"

namespace edit {

template <typename T>
using OptionValue = platform::Expected<T, std::string>;

OptionValue<std::uint32_t> frequencyValue(const std::string& text);  // 1 to 4294967295 Hz
OptionValue<dsp::Site> siteValue(const std::string& text);           // LAT,LON[,ALT]
OptionValue<std::uint32_t> rateValue(const std::string& text);       // 1 to 1073741823 Hz
OptionValue<std::uint32_t> widthValue(const std::string& text);      // hertz, 0 allowed
OptionValue<std::int64_t> offsetValue(const std::string& text);      // whole hertz, signed
OptionValue<std::uint64_t> sizeValue(const std::string& text);       // 4G, 2000M, 512K, bytes
OptionValue<Decimal> secondsValue(const std::string& text);
OptionValue<unsigned> threadsValue(const std::string& text);  // at least 1
struct Command;
// --threads N where it is given, at most the cores there are; every core where it is not.
OptionValue<unsigned> threadsGiven(const Command& command);
// --doppler FILE with --site, --clock-offset and --satellite, where it is given: all but the
// file's text, which the verb reads.
OptionValue<std::optional<DopplerOptions>> dopplerGiven(const Command& command);

// --gain: decibels, or "auto".
struct Gain {
    double db = 0;
    bool automatic = false;
};
OptionValue<Gain> gainValue(const std::string& text);

// FROM and TO, worded for what the verb does with them ("cut", "extract").
OptionValue<CutPoint> fromValue(const std::string& text, std::string_view doing);
OptionValue<CutPoint> toValue(const std::string& text, std::string_view doing);

// --from and --to where they are given, into `from` and `to`; the wrong one's words.
struct Command;
platform::Expected<void, std::string> spanValues(const Command& command, std::string_view doing,
                                                 CutPoint& from, CutPoint& to);

OptionValue<wav::Milliseconds> startValue(const std::string& text);  // an ISO time
OptionValue<std::int32_t> utcOffsetValue(const std::string& text);   // minutes
OptionValue<wav::SampleFormat> typeValue(const std::string& text);
OptionValue<std::uint32_t> deviationValue(const std::string& text);  // hertz, above 0
OptionValue<double> deemphasisValue(const std::string& text);        // microseconds, 0 for none
OptionValue<double> clockOffsetValue(const std::string& text);       // seconds, signed

// The options a command gives, each read by its row's value function into the field it fills,
// the first that is not well formed kept with its words:
//   OptionReader read(command);
//   read("--freq", frequencyValue, options.frequency)("--rate", rateValue, options.rate);
//   if (read.wrong()) ... *read.wrong() ...
class OptionReader {
  public:
    explicit OptionReader(const Command& command) : command_(command) {}
    template <typename T, typename Field>
    OptionReader& operator()(std::string_view name, OptionValue<T> (*value)(const std::string&),
                             Field& field) {
        if (!wrong_) {
            if (std::optional<std::string> text = given(name)) {
                OptionValue<T> read = value(*text);
                if (read) {
                    field = std::move(*read);
                } else {
                    wrong_ = read.error();
                }
            }
        }
        return *this;
    }
    const std::optional<std::string>& wrong() const { return wrong_; }

  private:
    std::optional<std::string> given(std::string_view name) const;

    const Command& command_;
    std::optional<std::string> wrong_;
};

}  // namespace edit
