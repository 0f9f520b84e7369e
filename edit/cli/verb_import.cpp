// capwav-edit import: the options read, the input opened, the plan made, and where a default name
// would replace a file or a digest must be checked, that done before the executor writes.
#include <cstdint>
#include <ostream>

#include "edit/cli/exit_status.h"
#include "edit/cli/option_values.h"
#include "edit/cli/report.h"
#include "edit/cli/verb_rows.h"
#include "edit/cli/verbs.h"
#include "edit/plan/import.h"
#include "edit/run/checked_source.h"
#include "edit/run/import_files.h"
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

// One file's import, or with --dry-run the lines it would give; whether it was done.
bool importOne(const std::string& file, const ImportOptions& options, const Command& command,
               Run& run) {
    platform::Expected<OpenedImport, std::string> opened =
        openImport(file, run.disk, options.type.has_value());
    if (!opened) {
        return say(run, opened.error(), false);
    }
    const OpenedImport& files = *opened;
    Planned planned = planImport(files.input, options, platform::utcOffsetsAt);
    if (!planned) {
        return say(run, planned.error().message, false);
    }
    const Plan& plan = *planned;
    if (!options.output) {
        // Parts of one import are replaced by naming the whole, as one name.
        std::string single = plan.front().planned.path;
        if (plan.size() > 1) {
            single = single.substr(0, single.rfind(".part")) + ".wav";
        }
        if (std::optional<std::string> refused =
                defaultNamesTaken(plan, "-o " + single, run.disk)) {
            return say(run, *refused, false);
        }
    }
    if (command.has("--dry-run")) {
        // What the outputs' lines would say but for the values a read clips.
        for (const Output& output : plan) {
            say(run, lineOf(output, {}), 0);
        }
        return true;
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
    return execute(plan, sources, paths, run);
}

int runImport(const Command& command, Run& run) {
    platform::Expected<ImportOptions, std::string> options = importOptions(command);
    if (!options) {
        return wrongCommand(run.out, options.error(), command.verb);
    }
    return eachOperand(command, run, [&](const std::string& file) {
        return importOne(file, *options, command, run);
    });
}

}  // namespace

const VerbRow& importVerb() {
    static const VerbRow row = {
        "import",
        "import FILE... [--freq FREQ] [--rate RATE] [--start TIME]\n"
        "                          [--utc-offset OFFSET] [--type TYPE] [--no-verify] [--dry-run]\n"
        "                          [-o OUT]",
        1,
        SIZE_MAX,
        "a file",
        {{"--freq", "FREQ", "the centre frequency, in Hz with k, M or G (137.5M)"},
         {"--rate", "RATE", "the sample rate, in Hz with k, M or G (2.4M)"},
         {"--start", "TIME", "the start, 2026-12-22T17:36:05Z or with +HH:MM for Z"},
         {"--utc-offset", "OFFSET", "the zone (+HH:MM) of a local time in the name"},
         {"--type", "TYPE", "a raw capture's samples: cu8, cs8, cs16, cf32 or a SigMF datatype"},
         {"--no-verify", "", "do not check the data against a SigMF core:sha512"},
         {"--dry-run", "", "say what each import would write, and write nothing"},
         {"-o", "OUT", "the output's name, with one file"}},
        "  import another program's recording as 16-bit I/Q with its frequency and times: a SigMF\n"
        "         recording (.sigmf-meta, .sigmf-data, .sigmf), a WAV of any sample type, or a "
        "raw\n"
        "         capture; into BASE.wav, NAME.imported.wav or CAPTURE.wav beside it (or OUT).\n"
        "         Each value comes from the option, else the file, else a recorder's name, else\n"
        "         the file's times: FREQ and RATE in Hz with k, M or G (137.5M); TIME as\n"
        "         2026-12-22T17:36:05Z or with +HH:MM; OFFSET +HH:MM, the zone of a local time\n"
        "         in the name; TYPE cu8, cs8, cs16, cf32 or a SigMF datatype (ci16_be...).\n"
        "         A default name never replaces a file (give -o); a SigMF core:sha512 is\n"
        "         checked as the data is read (--no-verify: not); several files are imported\n"
        "         each on its own, and --dry-run says what would be written\n",
        "capwav-edit import pass.sigmf-meta",
        runImport};
    return row;
}

}  // namespace edit
