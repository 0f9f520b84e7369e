// export: a recording given out as the files other programs read: a raw capture named with its
// settings (NAME_YYYYMMDD_HHMMSSZ_FREQHz_RATEsps.cs16), or SigMF with its data, as a pair of
// files or one ".sigmf" archive. The plan is pure; the run is verb_export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/plan/plans.h"
#include "wav/export_samples.h"

namespace edit {

enum class ExportContainer { raw, sigmf, archive };

struct ExportOptions {
    ExportContainer container = ExportContainer::raw;
    wav::ExportType type = wav::ExportType::cs16;
    CutPoint from{CutPoint::Kind::seconds, {0, 0}, 0, "0"};
    CutPoint to{CutPoint::Kind::end, {0, 0}, 0, "end"};
    std::optional<std::string> output;
    std::string recorder;  // core:recorder, "capwav-edit 1.0.0"
};

struct ExportPlan {
    ExportContainer container = ExportContainer::raw;
    wav::ExportType type = wav::ExportType::cs16;
    Span span;
    std::uint64_t dataOffset = 0;  // of the recording's samples in its file
    std::uint64_t dataBytes = 0;   // of the data file
    std::uint32_t rate = 0;
    std::optional<std::uint32_t> frequency;
    std::optional<wav::RecordingTimes> times;  // the span's, where the recording has a start
    std::string path;                          // the raw file, the pair's data or the archive
    std::string metaPath;                      // the pair's metadata
    std::string member;                        // an archive's "NAME/NAME", its members' base
    std::string kind;                          // "raw cs16", "SigMF ci16_le"
    std::string remarks;                       // ", XML auxi left out"
    std::string recorder;
    // The output as the executor writes it: input 0 the recording (its samples as they stand), 1
    // its samples as the type, 2 an archive's end (archiveEnd's bytes, once the digest is known).
    wav::PlannedOutput output;
};

// The metadata of the export, with the data's digest (128 hexadecimal digits).
std::string exportMetadata(const ExportPlan& plan, const std::string& sha512);

// What follows an archive's data member: its padding, the metadata member and the archive's end;
// as long whatever the digest.
std::vector<std::uint8_t> archiveEnd(const ExportPlan& plan, const std::string& sha512);

// The SigMF datatype of each type: "ci16_le", "cf32_le", "ci8", "cu8".
std::string_view sigmfDatatypeOf(wav::ExportType type);

// The kind --type names: cs16, cf32, cs8, cu8; with SigMF also ci16_le, cf32_le, ci8.
std::optional<wav::ExportType> exportTypeNamed(std::string_view name, bool sigmf);

// NAME_YYYYMMDD_HHMMSSZ_FREQHz_RATEsps.EXT, the start in UTC to the second; without a start, no
// "YYYYMMDD_HHMMSSZ_".
std::string rawExportName(const std::string& base, std::optional<wav::Milliseconds> start,
                          std::uint32_t frequency, std::uint32_t rate, wav::ExportType type);

platform::Expected<ExportPlan, Refusal> planExport(const Input& input,
                                                   const ExportOptions& options);

}  // namespace edit
