// What every verb does around its plan: open the recordings, write the planned outputs with the
// executor, and say on the console what came of each, in the edits' words.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/doppler.h"
#include "edit/plans.h"
#include "platform/file.h"
#include "wav/executor.h"

namespace edit {

// The inputs of one edit, open for as long as it lasts.
struct OpenInputs {
    std::vector<std::unique_ptr<platform::Source>> sources;
    std::vector<Input> inputs;

    std::vector<std::string> paths() const;
};

// Each recording opened and its header read; on the first that cannot be, its line is said and
// nothing is returned.
std::optional<OpenInputs> openAll(const std::vector<std::string>& paths, platform::Disk& disk,
                                  std::ostream& out);

// A default name is often the user's own file of that name: only -o, or --replace, replaces it.
// The refusal of the first of `paths` that is taken, naming `how` it is replaced ("-o pass.wav",
// "--replace"), or of a name the system will not take, with its reason; nothing when all are free.
std::optional<std::string> defaultNamesTaken(const std::vector<std::string>& paths,
                                             const std::string& how, platform::Disk& disk);
std::optional<std::string> defaultNamesTaken(const Plan& plan, const std::string& how,
                                             platform::Disk& disk);

// --doppler's FILE, where it is given, read whole (up to 16 MiB) into its options: false once what
// went wrong is said.
bool readDopplerFile(std::optional<DopplerOptions>& doppler, platform::Disk& disk,
                     std::ostream& out);

// "OUT: START to STOP, N frames, RIFF" and the output's note; `container` in place of RIFF or
// RF64 where the output is no WAV ("raw cs16", "SigMF ci16_le").
std::string lineFor(const Output& output);
std::string lineFor(const Output& output, std::string_view container);

// Why an output was not written, naming the input (`inputPaths`) that failed it.
std::string failureFor(const wav::PlannedOutput& planned, const wav::Written& written,
                       const std::vector<std::string>& inputPaths);

// Writes the plan's outputs in order, one open at a time, each line said as it is done; the first
// that fails ends it, and the complete ones before it stay.
bool execute(const Plan& plan, const std::vector<platform::Source*>& sources,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress);
bool execute(const Plan& plan, const std::vector<std::unique_ptr<platform::Source>>& open,
             const std::vector<std::string>& paths, platform::Disk& disk, std::ostream& out,
             bool showProgress);

}  // namespace edit
