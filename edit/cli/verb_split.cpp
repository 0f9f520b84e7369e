// capwav-edit split: a recording in parts of a size or a duration.
#include "edit/cli/exit_status.h"
#include "edit/cli/option_values.h"
#include "edit/cli/report.h"
#include "edit/cli/verb_rows.h"
#include "edit/cli/verbs.h"
#include "platform/paths.h"
#include "wav/edit_plan.h"
#include "wav/wording.h"

namespace edit {
namespace {

// Turns whichever of the two options was given into a SplitBy, and only then opens the file, so a
// bad value is reported as a wrong command and not as a file that could not be written.
int runSplit(const Command& command, Run& run) {
    std::optional<std::string> size = command.value("--size");
    std::optional<std::string> every = command.value("--every");
    // Equal means both given or neither given, so this one test refuses the two wrong cases, and
    // the else branch below can read `every` without checking it.
    if (size.has_value() == every.has_value()) {
        return wrongCommand(run.out, "split needs one of --size SIZE and --every SECONDS",
                            command.verb);
    }
    // Just one of its two fields is set below; the other keeps its default.
    SplitBy by;
    if (size) {
        OptionValue<std::uint64_t> bytes = sizeValue(*size);
        if (!bytes) {
            return wrongCommand(run.out, bytes.error(), command.verb);
        }
        by.size = *bytes;
    } else {
        OptionValue<Decimal> seconds = secondsValue(*every);
        if (!seconds) {
            return wrongCommand(run.out, seconds.error(), command.verb);
        }
        by.every = *seconds;
    }
    platform::Expected<OpenInputs, std::string> open =
        openRecording(command.operands.front(), run.disk);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    // The plan is made from the single opened input, the row having fixed the operand count at 1.
    return writePlan(run, *open, planSplit(open->inputs.front(), by), replaceUnless(command));
}

}  // namespace

const VerbRow& splitVerb() {
    // The synopsis shows the two options as alternatives, but the option list can't express that;
    // runSplit enforces it.
    static const VerbRow row = {
        "split",
        "split FILE (--size SIZE | --every SECONDS) [--replace]",
        1,
        1,
        "a file",
        {{"--size", "SIZE", "parts of at most SIZE bytes each: 4G, 2000M, 512K, or bytes"},
         {"--every", "SECONDS", "parts of SECONDS each"},
         REPLACE},
        "  split  parts NAME.part1.wav... of at most SIZE bytes each (4G, 2000M, 512K, or bytes),\n"
        "         or of SECONDS each\n",
        "capwav-edit split pass.wav --size 2000M",
        runSplit};
    return row;
}

}  // namespace edit
