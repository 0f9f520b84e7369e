// capwav-edit mend: a whole copy of each recording whose header does not match its data.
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

// Each file on its own: one that needs no mend says so, one that cannot be mended does not stop
// the others.
int runMend(const Command& command, Run& run) {
    bool allWritten = true;
    for (const std::string& file : command.operands) {
        platform::Expected<OpenInputs, std::string> open = openRecording(file, run.disk);
        if (!open) {
            allWritten = say(run, open.error(), false);
            continue;
        }
        const wav::Recording& recording = open->inputs.front().recording;
        if (!wav::needsMending(recording.report)) {
            say(run, file + ": not needed", 0);
            continue;
        }
        wav::MendPlan mend = wav::planMend(recording, 0, platform::besidePath(file, ".mended.wav"));
        if (!command.has("--replace")) {
            if (std::optional<std::string> taken =
                    defaultNamesTaken({mend.output.path}, "--replace", run.disk)) {
                allWritten = say(run, *taken, false);
                continue;
            }
        }
        Output output{std::move(mend.output), ""};
        if (mend.leftOut > 0) {
            output.note = ", " + wav::bytesLeftOut(mend.leftOut);
        }
        allWritten = execute({output}, open->sourcePointers(), open->paths(), run) && allWritten;
    }
    return allWritten ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace

const VerbRow& mendVerb() {
    static const VerbRow row = {
        "mend",
        "mend FILE... [--replace]",
        1,
        SIZE_MAX,
        "a file",
        {REPLACE},
        "  mend   NAME.mended.wav, a whole copy of a file whose header does not match its data\n",
        "capwav-edit mend pass.wav",
        runMend};
    return row;
}

}  // namespace edit
