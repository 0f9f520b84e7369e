// capwav-edit's verbs as a table, in the way of ninja's tools: each row its name, its usage, its
// operands, the options it takes with a line of what each does, its part of the help, an example,
// and the function that runs it. The command line is checked against the row; a new verb is a
// file with its row and its function, and a line in the list.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "edit/cli/command_line.h"
#include "edit/cli/report.h"

namespace edit {

std::span<const VerbRow> verbTable();

// "Usage: capwav-edit cut FILE FROM TO [-o OUT]\n       capwav-edit join ...", every verb's.
std::string usageText();
// One verb's own help: its usage, what it does, its options and an example.
std::string verbHelp(const VerbRow& verb);

// Says why the command line is wrong, then the usage: the verb's alone where it is known, with
// where its options are, else every verb's; the exit status for it.
int wrongCommand(std::ostream& out, const std::string& why, const VerbRow* verb = nullptr);

// Each operand on its own, to its default name, or to -o where there is one: one that fails (`one`
// says whether it was written) does not stop the others.
int eachOperand(const Command& command, Run& run,
                const std::function<bool(const std::string&)>& one);

// The verbs, each a row whose function runs it, in a file of its own (verb_NAME.cpp).
const VerbRow& cutVerb();
const VerbRow& joinVerb();
const VerbRow& splitVerb();
const VerbRow& plainVerb();
const VerbRow& mendVerb();
const VerbRow& importVerb();
const VerbRow& extractVerb();
const VerbRow& demodVerb();
const VerbRow& exportVerb();

}  // namespace edit
