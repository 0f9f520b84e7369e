// capwav-edit cut: the frames from FROM to TO of one recording, as one new recording.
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

// Reads FROM and TO before the recording is opened, so a value that does not parse is answered by
// wrongCommand before any file is touched. The open recording and the two cut points then go
// through planCut to writePlan, whose result is the exit status. Operands 1 and 2 are indexed
// unchecked, so this counts on the verb's row asking for exactly three.
int runCut(const Command& command, Run& run) {
    OptionValue<CutPoint> from = fromValue(command.operands[1], "cut");
    if (!from) {
        return wrongCommand(run.out, from.error(), command.verb);
    }
    OptionValue<CutPoint> to = toValue(command.operands[2], "cut");
    if (!to) {
        return wrongCommand(run.out, to.error(), command.verb);
    }
    platform::Expected<OpenInputs, std::string> open =
        openRecording(command.operands.front(), run.disk);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    const Input& input = open->inputs.front();
    std::optional<std::string> output = command.value("-o");
    const std::string path = output.value_or(platform::besidePath(input.path, ".cut.wav"));
    // The last argument is empty when -o was given; otherwise it is the -o text that would name
    // the same default path, such as "-o pass.cut.wav" for pass.wav.
    return writePlan(run, *open, planCut(input, *from, *to, path), output ? "" : "-o " + path);
}

}  // namespace

const VerbRow& cutVerb() {
    static const VerbRow row = {
        "cut",
        "cut FILE FROM TO [-o OUT]",
        3,
        3,
        "FILE FROM TO",
        {OUTPUT},
        "  cut    the frames from FROM to TO into NAME.cut.wav (or OUT). FROM and TO are seconds\n"
        "         from the start (90, 2.5), a UTC clock time (17:36:05.250) or date and time\n"
        "         (2026-12-22T17:36:05Z); TO may also be +SECONDS after FROM, or end\n",
        "capwav-edit cut pass.wav 17:36:05 +30 -o pass-peak.wav",
        runCut};
    return row;
}

}  // namespace edit
