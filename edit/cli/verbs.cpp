/*
 * Gathers the rows of the verbs into one table and builds from it the usage, the help of one verb
 * and the message for a wrong command. It also holds the loop that runs a verb over its operands
 * one at a time. The texts are made from the rows on each call, so a verb added to the table
 * appears in the full usage without further change.
 */
#include "edit/cli/verbs.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "edit/cli/exit_status.h"

namespace edit {

std::span<const VerbRow> verbTable() {
    // In the order the usage lists them; each row is its verb's file's own.
    static const std::vector<VerbRow> verbs = {cutVerb(),     joinVerb(),  splitVerb(),
                                               plainVerb(),   mendVerb(),  importVerb(),
                                               extractVerb(), demodVerb(), exportVerb()};
    // The span points into the static vector, which holds copies of the rows and lives until the
    // program ends, so callers may keep it.
    return verbs;
}

std::string usageText() {
    std::string text;
    for (const VerbRow& verb : verbTable()) {
        // The seven spaces are as wide as "Usage: ", which lines up the later verbs under the
        // first.
        text.append(text.empty() ? "Usage: capwav-edit " : "\n       capwav-edit ");
        text.append(verb.synopsis);
    }
    return text;
}

std::string verbHelp(const VerbRow& verb) {
    std::string text = "Usage: capwav-edit ";
    text.append(verb.synopsis).append("\n").append(verb.paragraph);
    if (!verb.options.empty()) {
        text.append("Options:\n");
        for (const OptionRow& option : verb.options) {
            std::string left("  ");
            left.append(option.name);
            if (!option.value.empty()) {
                left.append(" ").append(option.value);
            }
            // Pads to column 22 but leaves at least two spaces: "  --freq FREQ" is 13 wide and
            // becomes 22, while "  --utc-offset OFFSET" is 21 and becomes 23.
            left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
            text.append(left).append(option.help).append("\n");
        }
    }
    return text.append("Example:\n  ").append(verb.example);
}

int wrongCommand(std::ostream& out, const std::string& why, const VerbRow* verb) {
    out << "capwav-edit: " << why << "\n";
    if (verb) {
        out << "Usage: capwav-edit " << verb->synopsis << "\nTry capwav-edit " << verb->name
            << " --help for its options." << std::endl;
    } else {
        out << usageText() << std::endl;
    }
    // Returned so that a caller can report and leave in one statement.
    return EXIT_WRONG_COMMAND;
}

int eachOperand(const Command& command, Run& run,
                const std::function<bool(const std::string&)>& one) {
    // Checked before the first operand runs, as each file would otherwise be sent to the same
    // output name.
    if (command.has("-o") && command.operands.size() > 1) {
        return wrongCommand(run.out,
                            "-o names one output, and there are " +
                                std::to_string(command.operands.size()) + " files",
                            command.verb);
    }
    bool all = true;
    for (const std::string& file : command.operands) {
        // The call stands before `&&`: the other way round, one failure would short-circuit it and
        // skip the files left.
        all = one(file) && all;
    }
    return all ? EXIT_WRITTEN : EXIT_NOT_WRITTEN;
}

}  // namespace edit
