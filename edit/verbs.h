// capwav-edit's verbs as a table, in the way of ninja's tools: each row its name, its usage, its
// operands, the options it takes with a line of what each does, its part of the help, an example,
// and the function that runs it. The command line is checked against the row; a new verb is a
// row and its function.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "edit/command_line.h"
#include "platform/file.h"

namespace edit {

struct Run {
    platform::Disk& disk;
    std::ostream& out;
    bool showProgress;
};

std::span<const VerbRow> verbTable();

// "Usage: capwav-edit cut FILE FROM TO [-o OUT]\n       capwav-edit join ...", every verb's.
std::string usageText();
// One verb's own help: its usage, what it does, its options and an example.
std::string verbHelp(const VerbRow& verb);

// Says why the command line is wrong, then the usage; the exit status for it.
int wrongCommand(std::ostream& out, const std::string& why);

// The verbs' functions.
int runCut(const Command& command, Run& run);
int runJoin(const Command& command, Run& run);
int runSplit(const Command& command, Run& run);
int runPlain(const Command& command, Run& run);
int runMend(const Command& command, Run& run);
int runImport(const Command& command, Run& run);
int runExtract(const Command& command, Run& run);
int runDemod(const Command& command, Run& run);
int runExport(const Command& command, Run& run);

}  // namespace edit
