/*
 * Matches the first word to a row of the verbs' table, then walks the other words once, left to
 * right, sorting them into operands and into options checked against that row. The first word that
 * does not fit ends the walk with its message; operands are counted only after the walk. A
 * Command's lookups search the list of options this leaves behind.
 */
#include "edit/cli/command_line.h"

#include <algorithm>
#include <optional>

namespace edit {

// Gives the first match, so the later values of an option that repeats are reached only through
// given. A flag yields an empty string, which still counts as given.
std::optional<std::string> Command::value(std::string_view option) const {
    for (const auto& [name, value] : given) {
        if (name == option) {
            return value;
        }
    }
    return std::nullopt;
}

bool Command::has(std::string_view option) const {
    return value(option).has_value();
}

platform::Expected<Command, std::string> parseCommandLine(std::span<const std::string> arguments,
                                                          std::span<const VerbRow> verbs) {
    if (arguments.empty()) {
        return platform::unexpected(std::string("a verb is needed"));
    }
    auto row = std::find_if(verbs.begin(), verbs.end(),
                            [&](const VerbRow& verb) { return verb.name == arguments[0]; });
    if (row == verbs.end()) {
        return platform::unexpected("unknown verb " + arguments[0]);
    }
    Command command;
    // Points into the caller's table, so the storage behind verbs must outlive the Command.
    command.verb = &*row;
    const std::string verb(row->name);
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A lone "-" is an operand, while "-5" is looked up as an option unless "--" came before
        // it.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            command.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" as GNU programs take it: the option and its value.
        std::optional<std::string> joined;
        if (std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            // Cut at the first equals sign: "--name=a=b" gives "a=b". The value is copied out
            // before resize drops it.
            joined = argument.substr(equals + 1);
            argument.resize(equals);
        }
        auto option =
            std::find_if(row->options.begin(), row->options.end(),
                         [&](const OptionRow& option) { return option.name == argument; });
        if (option == row->options.end()) {
            return platform::unexpected(verb + " takes no option " + argument);
        }
        // The name has lost its "=value" by now, so "--x=1 --x 2" is caught too.
        if (!option->repeats && command.has(argument)) {
            return platform::unexpected(argument + " is given twice");
        }
        if (option->value.empty()) {
            if (joined) {
                return platform::unexpected(argument + " takes no value");
            }
            command.given.emplace_back(argument, "");
            continue;
        }
        if (joined) {
            command.given.emplace_back(argument, *joined);
            continue;
        }
        if (i + 1 == arguments.size()) {
            return platform::unexpected(argument + " needs a value");
        }
        // An option where the value should stand: the value was left out, not given as "--x".
        if (const std::string& next = arguments[i + 1]; next.size() > 2 && next.starts_with("--")) {
            return platform::unexpected(argument + " needs " + std::string(option->value) +
                                        " before " + next);
        }
        // The increment uses up the value's word, which the loop would otherwise read again as an
        // operand or option. "-5" passes as a value here.
        command.given.emplace_back(argument, arguments[++i]);
    }
    if (command.operands.size() < row->leastOperands) {
        return platform::unexpected(verb + " needs " + std::string(row->needs));
    }
    if (command.operands.size() > row->mostOperands) {
        return platform::unexpected("too many operands for " + verb + ": " +
                                    command.operands[row->mostOperands]);
    }
    return command;
}

}  // namespace edit
