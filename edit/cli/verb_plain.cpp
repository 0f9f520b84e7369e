// capwav-edit plain: a copy with the 44-byte header that fixed-header players read.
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

// Settles the size first, so a malformed --size ends as a wrong command before the file is opened.
// Without the option the parts are bounded by RIFF_LIMIT.
int runPlain(const Command& command, Run& run) {
    std::uint64_t size = RIFF_LIMIT;
    if (std::optional<std::string> given = command.value("--size")) {
        OptionValue<std::uint64_t> bytes = sizeValue(*given);
        if (!bytes) {
            return wrongCommand(run.out, bytes.error(), command.verb);
        }
        size = *bytes;
    }
    // front() needs at least one operand. The row below sets both the least and the greatest count
    // to 1, and nothing is checked again here.
    platform::Expected<OpenInputs, std::string> open =
        openRecording(command.operands.front(), run.disk);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    return writePlan(run, *open, planPlain(open->inputs.front(), size), replaceUnless(command));
}

}  // namespace

const VerbRow& plainVerb() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The shared REPLACE row ends the option list.
    static const VerbRow row = {
        "plain",
        "plain FILE [--size SIZE] [--replace]",
        1,
        1,
        "a file",
        {{"--size", "SIZE", "parts of at most SIZE bytes each (default 4294967295)"}, REPLACE},
        "  plain  a copy with the 44-byte header that fixed-header players read, named\n"
        "         NAME_YYYYMMDD_HHMMSSZ_FREQHz.wav, in parts over SIZE (default 4294967295 "
        "bytes)\n",
        "capwav-edit plain pass.wav",
        runPlain};
    return row;
}

}  // namespace edit
