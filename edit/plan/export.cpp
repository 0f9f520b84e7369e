/*
 * Turns a recording and the export options into an ExportPlan: the span, its byte counts and
 * times, the output's names, and the byte ranges the output is made of. planExport makes its
 * checks and fills the plan, then calls layoutOf last, because an archive's layout measures
 * metadata built from the plan's type, rate, frequency, times and recorder. archiveEnd therefore
 * serves two purposes: with a placeholder digest it gives the length to reserve, and with the real
 * digest it gives the bytes. Both calls must see the same plan, or the reserved length no longer
 * fits.
 */
#include "edit/plan/export.h"

#include <algorithm>
#include <chrono>

#include "edit/plan/extract.h"
#include "interop/sigmf.h"
#include "interop/tar_write.h"
#include "platform/paths.h"
#include "wav/wave_output.h"

namespace edit {

std::string_view sigmfDatatypeOf(wav::ExportType type) {
    return wav::sampleTypeOf(type).sigmf;
}

std::optional<wav::ExportType> exportTypeNamed(std::string_view name, bool sigmf) {
    // A row without an exported type is passed over even when its name matches, so the caller gets
    // nullopt just as for an unknown name.
    for (const wav::SampleType& type : wav::sampleTypes()) {
        if (type.exported && (name == type.name || (sigmf && name == type.sigmf))) {
            return type.exported;
        }
    }
    return std::nullopt;
}

std::string rawExportName(const std::string& base, std::optional<wav::Milliseconds> start,
                          std::uint32_t frequency, std::uint32_t rate, wav::ExportType type) {
    std::string name = base + "_";
    if (start) {
        using namespace std::chrono;
        // Floor, not a cast toward zero, keeps the time of day from going negative before 1970:
        // one second before the epoch is 19691231 at 23:59:59. Fractions of a second are dropped,
        // so 08:00:00.999 is written as 080000.
        sys_days day = floor<days>(*start);
        year_month_day date{day};
        hh_mm_ss<seconds> time{floor<seconds>(*start - day)};
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02u%02u_%02ld%02ld%02ldZ_",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                      static_cast<long>(time.minutes().count()),
                      static_cast<long>(time.seconds().count()));
        name += stamp;
    }
    return name + std::to_string(frequency) + "Hz_" + std::to_string(rate) + "sps." +
           std::string(wav::exportTypeName(type));
}

namespace {

// An archive's members' time: the recording's stop, or 1970 without one.
std::uint64_t memberTime(const ExportPlan& plan) {
    if (!plan.times) {
        return 0;
    }
    // A stop that cannot be converted counts as 1970, and an earlier one is raised to 0, because
    // the unsigned cast would turn -1 second into an enormous time.
    auto stop =
        wav::fromSystemTime(plan.times->stop).value_or(wav::Milliseconds{}).time_since_epoch();
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(stop).count()));
}

// The bytes the export's file holds and where each comes from.
wav::PlannedOutput layoutOf(const ExportPlan& plan) {
    wav::PlannedOutput output;
    output.path = plan.path;
    output.frames = plan.span.frames;
    // cs16 is the recording's own sample layout, so its bytes come straight from input 0. At 4
    // bytes a frame, a span starting at frame 1000 of data at offset 44 is read from byte 4044.
    // The other types come from input 1, which holds the converted span alone and so starts at 0.
    if (plan.type == wav::ExportType::cs16) {
        output.ranges.push_back({0, plan.dataOffset + 4 * plan.span.first, plan.dataBytes});
    } else {
        output.ranges.push_back({1, 0, plan.dataBytes});
    }
    if (plan.container == ExportContainer::archive) {
        // The member is "NAME/NAME", so the part before the slash is the folder, which gets its
        // own entry ('5', size 0) ahead of the data's. Both headers go before the first range.
        std::string name = plan.member.substr(0, plan.member.find('/'));
        output.header = interop::tarMemberHeader(name + "/", 0, '5', memberTime(plan));
        std::vector<std::uint8_t> data = interop::tarMemberHeader(
            plan.member + ".sigmf-data", plan.dataBytes, '0', memberTime(plan));
        output.header.insert(output.header.end(), data.begin(), data.end());
        // Any 128 characters do here, as just the size is kept. The executor fills this range once
        // the data has been hashed.
        output.ranges.push_back({2, 0, archiveEnd(plan, std::string(128, '0')).size()});
    }
    output.times = plan.times;
    output.auxi = plan.times ? wav::AuxiNote::times : wav::AuxiNote::none;
    return output;
}

}  // namespace

platform::Expected<ExportPlan, Refusal> planExport(const Input& input,
                                                   const ExportOptions& options) {
    const wav::Recording& recording = input.recording;
    if (!wav::isComplexInt16(*recording.report.format)) {
        return refusalAbout(input.path,
                            "its samples are not 16-bit 2-channel PCM: import it first");
    }
    platform::Expected<Span, Refusal> span = resolveSpan(input, options.from, options.to);
    if (!span) {
        return span.error();
    }
    ExportPlan plan;
    plan.container = options.container;
    plan.type = options.type;
    plan.span = *span;
    plan.dataOffset = recording.report.data->offset;
    plan.dataBytes = 2 * span->frames * wav::exportedBytesPerValue(options.type);
    plan.rate = recording.rate();
    // A centre of 0 is treated as none, so it reaches neither a file name nor the metadata.
    if (std::optional<std::uint32_t> centre = recording.centreFrequency(); centre && *centre) {
        plan.frequency = centre;
    }
    if (std::optional<wav::Milliseconds> start = recording.start()) {
        // The span's own start, not the recording's: frame 96000 at 48000 Hz is two seconds later.
        // The raw name, the metadata and the archive's member times all derive from these times.
        wav::Milliseconds first = wav::instantAfterFrames(*start, span->first, plan.rate);
        plan.times = wav::RecordingTimes{
            wav::toSystemTime(first),
            wav::toSystemTime(wav::instantAfterFrames(first, span->frames, plan.rate))};
    }
    plan.remarks = dataRemark(recording);
    if (recording.hasXmlAuxi()) {
        plan.remarks += ", XML auxi left out";
    }
    switch (options.container) {
        case ExportContainer::raw: {
            plan.kind = "raw " + std::string(wav::exportTypeName(options.type));
            // A given name is taken as it stands, so the centre frequency is needed only when the
            // name has to be made up.
            if (options.output) {
                plan.path = *options.output;
                break;
            }
            if (!plan.frequency) {
                return refusalAbout(input.path,
                                    "a raw capture is named with its centre frequency, and this "
                                    "recording has no binary auxi that gives one: give -o");
            }
            std::optional<wav::Milliseconds> start;
            if (plan.times) {
                start = wav::fromSystemTime(plan.times->start);
            }
            std::string base = platform::besidePath(input.path, "");
            plan.path = rawExportName(base, start, *plan.frequency, plan.rate, options.type);
            break;
        }
        case ExportContainer::sigmf: {
            plan.kind = "SigMF " + std::string(sigmfDatatypeOf(options.type));
            // -o may name the base or either file of the pair.
            std::string base = options.output.value_or(platform::besidePath(input.path, ""));
            // The size test keeps a name that is nothing but the ending from becoming empty.
            // "x.sigmf-meta" and "x" both give the pair "x.sigmf-data" and "x.sigmf-meta".
            for (std::string_view end : {".sigmf-data", ".sigmf-meta"}) {
                if (base.size() > end.size() && base.ends_with(end)) {
                    base.resize(base.size() - end.size());
                }
            }
            plan.path = base + ".sigmf-data";
            plan.metaPath = base + ".sigmf-meta";
            break;
        }
        case ExportContainer::archive: {
            plan.kind = "SigMF " + std::string(sigmfDatatypeOf(options.type));
            // An archive is known by its ending: import places it by that alone.
            plan.path = options.output.value_or(platform::besidePath(input.path, ".sigmf"));
            if (!plan.path.ends_with(".sigmf")) {
                plan.path += ".sigmf";
            }
            // Members are named after the archive's file without its directories: "out/pass.sigmf"
            // holds "pass/pass.sigmf-data". The 6 is the length of ".sigmf", and a file called
            // just that keeps its name.
            std::string name = platform::fileNameOf(plan.path);
            if (name.size() > 6 && name.ends_with(".sigmf")) {
                name.resize(name.size() - 6);
            }
            plan.member = name + "/" + name;
            break;
        }
    }
    plan.recorder = options.recorder;
    plan.output = layoutOf(plan);
    return plan;
}

std::string exportMetadata(const ExportPlan& plan, const std::string& sha512) {
    interop::SigmfRecording recording;
    recording.datatype = std::string(sigmfDatatypeOf(plan.type));
    recording.sampleRate = plan.rate;
    recording.frequency = plan.frequency;
    if (plan.times) {
        recording.start = wav::fromSystemTime(plan.times->start);
    }
    recording.sha512 = sha512;
    recording.recorder = plan.recorder;
    return interop::sigmfRecordingText(recording);
}

// The metadata's size is part of its header and of the closing padding, so the digest must have
// the planned 128 characters for the result to fill the planned range exactly.
std::vector<std::uint8_t> archiveEnd(const ExportPlan& plan, const std::string& sha512) {
    std::string meta = exportMetadata(plan, sha512);
    // The zeros that complete the data member's last block come first, since the data itself is
    // written from another range.
    std::vector<std::uint8_t> out(interop::tarPadding(plan.dataBytes), 0);
    std::vector<std::uint8_t> header =
        interop::tarMemberHeader(plan.member + ".sigmf-meta", meta.size(), '0', memberTime(plan));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), meta.begin(), meta.end());
    out.resize(out.size() + interop::tarPadding(meta.size()) + interop::TAR_END, 0);
    return out;
}

}  // namespace edit
