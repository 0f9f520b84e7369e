// capwav-edit import: the options read, the input opened, the plan made, and where a default name
// would replace a file or a digest must be checked, that done before the executor writes.
#include <ostream>

#include "edit/checked_source.h"
#include "edit/import.h"
#include "edit/import_files.h"
#include "edit/option_values.h"
#include "edit/report.h"
#include "edit/run_edit.h"
#include "edit/verbs.h"
#include "platform/local_time.h"

namespace edit {
namespace {

// Each option given, read into `options`; the wrong-command line where one is not well formed.
platform::Expected<ImportOptions, std::string> importOptions(const Command& command) {
    ImportOptions options;
    options.output = command.value("-o");
    OptionReader read(command);
    read("--freq", frequencyValue, options.frequency)("--rate", rateValue, options.rate)(
        "--start", startValue, options.start)("--utc-offset", utcOffsetValue, options.utcOffset)(
        "--type", typeValue, options.type);
    if (read.wrong()) {
        return platform::unexpected(*read.wrong());
    }
    return options;
}

}  // namespace

int runImport(const Command& command, Run& run) {
    platform::Expected<ImportOptions, std::string> options = importOptions(command);
    if (!options) {
        return wrongCommand(run.out, options.error());
    }
    const std::string& file = command.operands.front();
    platform::Expected<OpenedImport, std::string> opened =
        openImport(file, run.disk, options->type.has_value());
    if (!opened) {
        run.out << opened.error() << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    const OpenedImport& files = *opened;
    Planned planned = planImport(files.input, *options, platform::utcOffsetsAt);
    if (!planned) {
        run.out << planned.error().message << std::endl;
        return EXIT_NOT_WRITTEN;
    }
    const Plan& plan = *planned;
    if (!options->output) {
        // Parts of one import are replaced by naming the whole, as one name.
        std::string single = plan.front().planned.path;
        if (plan.size() > 1) {
            single = single.substr(0, single.rfind(".part")) + ".wav";
        }
        if (std::optional<std::string> refused =
                defaultNamesTaken(plan, "-o " + single, run.disk)) {
            run.out << *refused << std::endl;
            return EXIT_NOT_WRITTEN;
        }
    }
    std::vector<platform::Source*> sources;
    for (const auto& source : files.sources) {
        sources.push_back(source.get());
    }
    // The samples go through the check, which holds back every output until it matches.
    std::optional<CheckedSource> checked;
    const std::optional<std::string>& sha512 =
        files.input.sigmf ? files.input.sigmf->sha512 : std::optional<std::string>{};
    if (sha512 && !command.has("--no-verify")) {
        checked.emplace(*files.sources.front(), files.input.dataOffset, files.input.dataLength,
                        *sha512);
        sources.front() = &*checked;
    }
    std::vector<std::string> paths(files.sources.size(), file);
    return execute(plan, sources, paths, run.disk, run.out, run.showProgress) ? EXIT_WRITTEN
                                                                              : EXIT_NOT_WRITTEN;
}

}  // namespace edit
