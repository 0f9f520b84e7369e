// What every verb does around its plan: open the recordings (and --doppler's file), write the
// planned outputs with the executor and the progress line, and the words of what came of each:
// its line, or why it failed. Nothing here prints but `say` and `execute`, the verbs' epilogue.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/cli/command_line.h"
#include "edit/plan/doppler.h"
#include "edit/plan/plans.h"
#include "platform/file.h"
#include "wav/executor.h"

namespace edit {

// Where a verb is run: the files, the console, and whether it is a terminal.
struct Run {
    platform::Disk& disk;
    std::ostream& out;
    bool showProgress;
};

// The inputs of one edit, open for as long as it lasts.
struct OpenInputs {
    std::vector<std::unique_ptr<platform::Source>> sources;
    std::vector<Input> inputs;

    std::vector<std::string> paths() const;
    std::vector<platform::Source*> sourcePointers() const;
};

// Each recording opened and its header read; or the line of the first that cannot be.
platform::Expected<OpenInputs, std::string> openInputs(const std::vector<std::string>& paths,
                                                       platform::Disk& disk);

// What a verb that reads one recording does first: FILE opened, and --doppler's FILE, where it
// is given, read whole (up to 16 MiB) into its options; or the line that says what failed.
platform::Expected<OpenInputs, std::string> openRecording(
    const std::string& file, platform::Disk& disk,
    std::optional<DopplerOptions>* doppler = nullptr);

// A default name is often the user's own file of that name: only -o, or --replace, replaces it.
// The refusal of the first of `paths` that is taken, naming `how` it is replaced ("-o pass.wav",
// "--replace"), or of a name the system will not take, with its reason; nothing when all are free.
std::optional<std::string> defaultNamesTaken(const std::vector<std::string>& paths,
                                             const std::string& how, platform::Disk& disk);
std::optional<std::string> defaultNamesTaken(const Plan& plan, const std::string& how,
                                             platform::Disk& disk);

// "OUT: START to STOP, N frames, RIFF" and the output's note; `container` in place of RIFF or
// RF64 where the output is no WAV ("raw cs16", "SigMF ci16_le").
std::string lineFor(const Output& output);
std::string lineFor(const Output& output, std::string_view container);

// What a written output's line says after lineFor's: `before` the clipped count (extract's
// level), the count of values limited, then the output's remarks.
struct LineParts {
    std::string_view container;  // empty: RIFF or RF64
    std::string before;
    std::uint64_t clipped = 0;
};
std::string lineOf(const Output& output, const LineParts& parts);

// Why an output was not written, naming the input (`inputPaths`) that failed it.
std::string failureFor(const wav::PlannedOutput& planned, const wav::Written& written,
                       const std::vector<std::string>& inputPaths);

// One output written by the executor, the progress line showing while it goes on a terminal
// (and a signal naming it), with what is committed together with it.
wav::Written writeShown(const wav::PlannedOutput& output, std::span<platform::Source* const> inputs,
                        Run& run, const wav::Companion& companion = {});
// Outputs written side by side, the same way.
std::vector<wav::Written> writeShownTogether(std::span<const wav::PlannedOutput> outputs,
                                             std::span<platform::Source* const> inputs, Run& run);

// A line on the console; the exit status for a verb that ends with it (`status`).
int say(Run& run, const std::string& line, int status);

// Writes the plan's outputs in order, one open at a time, each line said as it is done; the first
// that fails ends it, and the complete ones before it stay. Whether all were written.
bool execute(const Plan& plan, std::span<platform::Source* const> sources,
             const std::vector<std::string>& paths, Run& run);

// What the verbs that write a plan as it is share: the refusal, or the default names taken unless
// `replace` is empty (how they are replaced: "-o pass.cut.wav", "--replace"), or the outputs
// written; the exit status.
int writePlan(Run& run, const OpenInputs& open, const Planned& planned, const std::string& replace);

// How the default names of a verb that writes several files are replaced, unless it was said.
std::string replaceUnless(const Command& command);

}  // namespace edit
