// capwav-edit's command line as the verbs' table describes it: a verb, its operands and the
// options its row takes, checked against the row before anything is read. Pure: words in, the
// command or the reason it is not one out.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/expected.h"

namespace edit {

struct Command;

// One option a verb takes: its name, the placeholder of its value ("" for a flag) and a line of
// what it does, for the verb's own help.
struct OptionRow {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    bool repeats = false;  // given as often as wanted, in order (extract's channels)
};

// Where a verb is run: the files, the console, and whether it is a terminal.
struct Run;

// A row of the verbs' table.
struct VerbRow {
    std::string_view name;
    std::string_view synopsis;  // the usage after "capwav-edit ", continuation lines indented
    std::size_t leastOperands;
    std::size_t mostOperands;
    std::string_view needs;  // what a command line with too few operands lacks: "FILE FROM TO"
    std::vector<OptionRow> options;
    std::string_view paragraph;  // its part of the help, in the help's columns
    std::string_view example;
    int (*run)(const Command&, Run&);
};

struct Command {
    const VerbRow* verb = nullptr;
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> given;  // options in order; "" for a flag

    // The value of an option given once, or nothing.
    std::optional<std::string> value(std::string_view option) const;
    bool has(std::string_view option) const;
};

// The command the words after the program's name make, or why they make none (the line after
// "capwav-edit: "). A verb's own --help is not read here.
platform::Expected<Command, std::string> parseCommandLine(std::span<const std::string> arguments,
                                                          std::span<const VerbRow> verbs);

}  // namespace edit
