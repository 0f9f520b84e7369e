// capwav-edit join: recordings that follow each other, as one.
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

// Refuses a missing -o before any file is opened. The operands are then opened in one call with
// one result, so a single failure ends the join with nothing planned.
int runJoin(const Command& command, Run& run) {
    std::optional<std::string> output = command.value("-o");
    if (!output) {
        return wrongCommand(run.out, "join needs -o OUT", command.verb);
    }
    platform::Expected<OpenInputs, std::string> open = openInputs(command.operands, run.disk);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    // `open` has to stay in scope through this call, as it supplies both the inputs of the plan
    // and the files the plan is written from.
    return writePlan(run, *open, planJoin(open->inputs, *output), "");
}

}  // namespace

const VerbRow& joinVerb() {
    // runJoin doesn't count its operands: the minimum of 2 stated here is what keeps a lone file
    // from reaching it.
    static const VerbRow row = {
        "join",
        "join -o OUT FILE FILE...",
        2,
        SIZE_MAX,
        "two files or more",
        {{"-o", "OUT", "the joined recording's name (needed)"}},
        "  join   the files' data in order into OUT, under the first file's fmt and auxi; they "
        "must\n"
        "         share format and frequency and follow each other within 1 s\n",
        "capwav-edit join -o pass.wav pass.part1.wav pass.part2.wav",
        runJoin};
    return row;
}

}  // namespace edit
