// The verbs' plans: which outputs an edit makes, each with its name, header and ranges of the
// inputs. Pure: they take what was read of the inputs and give a plan or the reason there is
// none; nothing here touches a disk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "edit/plan/edit_times.h"
#include "platform/expected.h"
#include "wav/edit_plan.h"

namespace edit {

// An input WAV file, as read.
struct Input {
    std::string path;
    wav::Recording recording;
};

struct Output {
    wav::PlannedOutput planned;
    std::string note;          // what the output's line adds, as ", a gap of 0.003 s before b.wav"
    std::string remarks = {};  // what follows the samples clipped, once it is written
};

using Plan = std::vector<Output>;

// A well formed request that does not fit the recording: what the user is told.
struct Refusal {
    std::string message;
};

using Planned = platform::Expected<Plan, Refusal>;

// The refusal of a request about the file at `path`: "NAME: why".
Refusal refusalAbout(const std::string& path, const std::string& why);

// The largest RIFF file, and the most a plain copy may be.
inline constexpr std::uint64_t RIFF_LIMIT = 0xFFFFFFFF;

// `frames` frames of `input` from frame `first` on, as an output of its own: the same "fmt ", a
// binary "auxi" with the span's start and stop (one whose start is not a valid time copied
// unchanged, an XML one left out), RIFF or RF64 as the sizes need.
wav::PlannedOutput planSpan(const wav::Recording& recording, std::size_t input, std::uint64_t first,
                            std::uint64_t frames, std::string path);

// The frames from FROM up to TO, or why the recording does not hold them (with what it holds).
struct Span {
    std::uint64_t first = 0;
    std::uint64_t frames = 0;
};
platform::Expected<Span, Refusal> resolveSpan(const Input& input, const CutPoint& from,
                                              const CutPoint& to);

// cut FILE FROM TO: the frames from FROM up to TO into `outputPath`.
Planned planCut(const Input& input, const CutPoint& from, const CutPoint& to,
                std::string outputPath);

// join: the inputs' data in order under the first one's "fmt " and "auxi".
Planned planJoin(std::span<const Input> inputs, std::string outputPath);

// split --size SIZE or --every SECONDS: parts NAME.partK.wav beside the file.
struct SplitBy {
    std::optional<std::uint64_t> size;  // bytes a part's whole file may have
    std::optional<Decimal> every;       // seconds a part
};
Planned planSplit(const Input& input, const SplitBy& by);

// plain: a 44-byte RIFF header, named NAME_YYYYMMDD_HHMMSSZ_FREQHz.wav from the "auxi", in parts
// of at most `size` bytes when it is larger.
Planned planPlain(const Input& input, std::uint64_t size = RIFF_LIMIT);

// The name of part `k` of `count`, zero-padded to the width of the count: "part01".."part12".
std::string partName(std::size_t k, std::size_t count);

// "1.500 s": whole frames over the rate, to the millisecond below.
std::string secondsText(std::uint64_t frames, std::uint32_t rate);

}  // namespace edit
