// The files an import reads: which kind of input FILE is, and for a SigMF recording its metadata
// and its data (beside it, named by core:dataset, or members of a ".sigmf" archive read in place).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "edit/plan/import.h"
#include "platform/file.h"

namespace edit {

struct OpenedImport {
    ImportInput input;
    // Input 0 holds the samples; a SigMF pair's metadata comes after it, so that no output is
    // ever made over it.
    std::vector<std::unique_ptr<platform::Source>> sources;
};

// The input opened and read, or the line that says why not. A raw capture whose first bytes look
// like a compressed file's is refused unless its samples' type is given (`typeGiven`).
platform::Expected<OpenedImport, std::string> openImport(const std::string& path,
                                                         platform::Disk& disk, bool typeGiven);

}  // namespace edit
