// capwav-edit export: the recording's span written as a raw capture or as SigMF with its data. A
// pair's data is committed before its metadata, so that no metadata ever names data that is not
// there, and the data goes if its metadata cannot be written; an archive is written in one pass,
// its data member first and the metadata after it, once the data's digest is known.
#include <algorithm>
#include <cstring>
#include <ostream>

#include "edit/cli/exit_status.h"
#include "edit/cli/option_values.h"
#include "edit/cli/report.h"
#include "edit/cli/verb_rows.h"
#include "edit/cli/verbs.h"
#include "edit/plan/export.h"
#include "edit/run/data_digest.h"
#include "platform/paths.h"
#include "wav/executor.h"
#include "wav/wording.h"

#ifndef CAPWAV_VERSION
#error "CAPWAV_VERSION is the project's version, from CMakeLists.txt"
#endif

namespace edit {
namespace {

platform::Expected<ExportOptions, std::string> exportOptions(const Command& command) {
    ExportOptions options;
    if (command.has("--sigmf") && command.has("--archive")) {
        return platform::unexpected(std::string("export takes one of --sigmf and --archive"));
    }
    options.container = command.has("--sigmf")     ? ExportContainer::sigmf
                        : command.has("--archive") ? ExportContainer::archive
                                                   : ExportContainer::raw;
    if (std::optional<std::string> type = command.value("--type")) {
        std::optional<wav::ExportType> named =
            exportTypeNamed(*type, options.container != ExportContainer::raw);
        if (!named) {
            return platform::unexpected("not a type to export: " + *type);
        }
        options.type = *named;
    }
    if (auto span = spanValues(command, "export", options.from, options.to); !span) {
        return platform::unexpected(span.error());
    }
    options.output = command.value("-o");
    options.recorder = "capwav-edit " CAPWAV_VERSION;
    return options;
}

// What follows an archive's data member: its padding, the metadata member and the archive's end.
// Made when it is first read, after the data, once the digest is known; its length is known
// before, as the metadata's is whatever the digest.
class TrailerSource final : public platform::Source {
  public:
    TrailerSource(const ExportPlan& plan, DataDigest& digest) : plan_(plan), digest_(digest) {
        length_ = archiveEnd(plan, std::string(128, '0')).size();
    }
    std::optional<std::uint64_t> length() const override { return length_; }
    platform::FileTimes times() const override { return {}; }
    std::optional<platform::FileId> id() const override { return std::nullopt; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
        if (!made_) {
            platform::Expected<std::string> hex = digest_.hex();
            if (!hex) {
                return hex.error();
            }
            trailer_ = archiveEnd(plan_, *hex);
            made_ = true;
        }
        std::size_t count = std::min<std::size_t>(buffer.size(), trailer_.size() - at_);
        std::memcpy(buffer.data(), trailer_.data() + at_, count);
        at_ += count;
        return count;
    }
    platform::Expected<std::size_t> readAt(std::uint64_t, std::span<std::byte>) override {
        return platform::Failure{platform::Failure::Kind::readInOrder};
    }
    platform::Status seek(std::uint64_t offset) override {
        at_ = static_cast<std::size_t>(offset);
        return {};
    }

  private:
    const ExportPlan& plan_;
    DataDigest& digest_;
    std::uint64_t length_ = 0;
    bool made_ = false;
    std::vector<std::uint8_t> trailer_;
    std::size_t at_ = 0;
};

// One recording's export: the exit status of it alone.
int exportOne(const std::string& file,
              const platform::Expected<ExportOptions, std::string>& options, Run& run) {
    platform::Expected<OpenInputs, std::string> open = openRecording(file, run.disk);
    if (!open) {
        return say(run, open.error(), EXIT_NOT_WRITTEN);
    }
    platform::Expected<ExportPlan, Refusal> planned = planExport(open->inputs.front(), *options);
    if (!planned) {
        return say(run, planned.error().message, EXIT_NOT_WRITTEN);
    }
    const ExportPlan& plan = *planned;
    if (!options->output) {
        // A pair is replaced by naming its base, as -o gives it.
        std::vector<std::string> paths = {plan.path};
        std::string how = "-o " + plan.path;
        if (plan.container == ExportContainer::sigmf) {
            paths.push_back(plan.metaPath);
            how = "-o " + plan.path.substr(0, plan.path.size() - std::string(".sigmf-data").size());
        }
        if (std::optional<std::string> taken = defaultNamesTaken(paths, how, run.disk)) {
            return say(run, *taken, EXIT_NOT_WRITTEN);
        }
    }
    platform::Source& recording = *open->sources.front();
    wav::ExportingSource converted(recording, plan.dataOffset, plan.span.first, plan.span.frames,
                                   plan.type);
    std::optional<DataDigest> digest;
    if (plan.container != ExportContainer::raw) {
        digest.emplace(recording, plan.dataOffset, plan.span.first, plan.span.frames, plan.type);
    }
    std::optional<TrailerSource> trailer;
    if (plan.container == ExportContainer::archive) {
        trailer.emplace(plan, *digest);
    }
    // Input 0 the recording, 1 its samples as the type, 2 an archive's end.
    std::vector<platform::Source*> sources = {&recording, &converted};
    if (trailer) {
        sources.push_back(&*trailer);
    }
    const wav::PlannedOutput& output = plan.output;

    // A pair's metadata is made once the data's digest is known, and the two placed together.
    wav::Companion metadata;
    if (plan.container == ExportContainer::sigmf) {
        metadata = [&]() -> platform::Expected<std::unique_ptr<platform::Sink>> {
            platform::Expected<std::string> hex = digest->hex();
            if (!hex) {
                return hex.error();
            }
            std::string text = exportMetadata(plan, *hex);
            platform::Created created = run.disk.createOutput(plan.metaPath, recording);
            if (!created.sink) {
                return created.error == platform::CreateError::sameAsSource
                           ? platform::Failure{platform::Failure::Kind::leadsToInput}
                           : created.cause;
            }
            if (platform::Status written = created.sink->write(std::as_bytes(std::span{text}));
                !written) {
                return written.error();
            }
            return std::move(created.sink);
        };
    }
    wav::Written written = writeShown(output, sources, run, metadata);
    std::vector<std::string> paths(sources.size(), file);
    if (written.companionFailed) {
        return say(run,
                   plan.metaPath + ": could not be written: " + platform::reasonOf(written.cause) +
                       "; nothing of the pair is left",
                   EXIT_NOT_WRITTEN);
    }
    if (written.outcome != wav::WriteOutcome::written) {
        return say(run, failureFor(output, written, paths), EXIT_NOT_WRITTEN);
    }
    // A pair's line names its metadata, the file that SigMF tools are given.
    Output said{output, "", plan.remarks};
    if (plan.container == ExportContainer::sigmf) {
        said.planned.path = plan.metaPath;
    }
    return say(run, lineOf(said, {plan.kind, "", converted.clipped()}), EXIT_WRITTEN);
}

int runExport(const Command& command, Run& run) {
    platform::Expected<ExportOptions, std::string> options = exportOptions(command);
    if (!options) {
        return wrongCommand(run.out, options.error(), command.verb);
    }
    return eachOperand(command, run, [&](const std::string& file) {
        return exportOne(file, options, run) == EXIT_WRITTEN;
    });
}

}  // namespace

const VerbRow& exportVerb() {
    static const VerbRow row = {
        "export",
        "export FILE... [--sigmf | --archive] [--type TYPE] [--from FROM] [--to TO] [-o OUT]",
        1,
        SIZE_MAX,
        "a file",
        {{"--sigmf", "", "a SigMF recording: NAME.sigmf-data and NAME.sigmf-meta"},
         {"--archive", "", "a SigMF recording as one NAME.sigmf tar file"},
         {"--type", "TYPE",
          "cs16 (as it stands), cf32, cs8, cu8; ci16_le, cf32_le, ci8 with SigMF"},
         FROM,
         TO,
         {"-o", "OUT", "the output's name, with one file; for a pair, the base of both"}},
        "  export the recording as a raw capture, NAME_YYYYMMDD_HHMMSSZ_FREQHz_RATEsps.TYPE (cs16\n"
        "         as it stands; cf32 s / 32768; cs8 round(s / 256), limited; cu8 the same + 128),\n"
        "         or with --sigmf or --archive as SigMF with its data and its core:sha512\n",
        "capwav-edit export pass.wav --type cu8",
        runExport};
    return row;
}

}  // namespace edit
