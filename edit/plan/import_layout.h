// How an import's samples lie in its input: their kind, and the parts they make (one, or one a
// run of SigMF captures that follow each other in frequency and time), each of runs of frames;
// with what the file gives of the frequency and start. Pure, as the plan is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/plan/import_input.h"
#include "edit/plan/plans.h"
#include "interop/recorder_names.h"

namespace edit {

// A run of frames of the input, and what a SigMF capture says of it.
struct Segment {
    std::uint64_t offset = 0;  // in the input
    std::uint64_t frames = 0;
    std::optional<std::uint32_t> frequency;
    std::optional<wav::Milliseconds> datetime;
    std::uint64_t lostBefore = 0;  // frames the recorder counted but did not keep, before it
};

// One output: segments that follow each other in frequency and time.
struct Part {
    std::vector<Segment> segments;
    std::uint64_t frames = 0;
    std::optional<std::uint32_t> frequency;  // the first its segments give
    std::optional<wav::Milliseconds> start;  // from the first datetime its segments give
    std::uint64_t lostBefore = 0;            // frames lost between the part before and this one
};

struct Layout {
    wav::SampleFormat format = wav::SampleFormat::signed16;
    std::vector<Part> parts;
    std::uint64_t leftOut = 0;                   // bytes after the last whole frame
    std::vector<std::string> remarks;            // for the first output
    std::optional<std::uint32_t> fileFrequency;  // a WAV's own auxi's
    std::optional<wav::Milliseconds> fileStart;
};

// The input's samples laid out, at `rate` (SigMF's times are counted in frames), or why they
// cannot be imported. `named` is what the file's name says.
platform::Expected<Layout, Refusal> layoutOf(const ImportInput& input, const ImportOptions& options,
                                             const interop::NameValues& named, std::uint32_t rate);

// A rate as a file gives it, in whole hertz up to `largest`: none for 0, nothing when it is out of
// range or not a number.
struct OutOfRange {};
platform::Expected<std::optional<std::uint32_t>, OutOfRange> roundedHertz(double value,
                                                                          std::uint64_t largest);
// A number as written in a file, for the line that refuses it.
std::string hertzText(double value);

// "a", "a and b", "a, b and c": names as the line lists them.
std::string listed(const std::vector<std::string>& names);

}  // namespace edit
