#include "app/run_driver.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/capture_names.h"
#include "app/capture_settings.h"
#include "platform/file.h"
#include "schedule/number.h"
#include "wav/payload_copy.h"
#include "wav/wave_output.h"

namespace app {
namespace {

constexpr double HZ_PER_MHZ = 1'000'000.0;

double promptMHz(std::string_view prompt, Run& run) {
    run.out << prompt << std::flush;
    std::string word;  // stays empty at the end of input, which reads as 0
    run.in >> word;
    return schedule::parseLeadingNumber(word) * HZ_PER_MHZ;
}

// The schedule's values for this capture, with the user asked for whatever they lack.
wav::CaptureSettings settingsFor(const std::string& path, Run& run) {
    wav::CaptureSettings settings;
    const schedule::ScheduleEntry* entry = schedule::findEntry(run.table, captureKey(path));
    if (entry) {
        settings.sampleRateHz = entry->sampleRateMsps * HZ_PER_MHZ;
        settings.frequencyHz = entry->frequencyMHz * HZ_PER_MHZ;
    }
    if (!entry || settings.sampleRateHz == 0.0) {
        settings.sampleRateHz = promptMHz("Sample rate (MHz): ", run);
    }
    if (settings.frequencyHz == 0.0) {
        settings.frequencyHz = promptMHz("Frequency (MHz): ", run);
    }
    return settings;
}

std::string_view refusal(SettingsVerdict verdict) {
    switch (verdict) {
        case SettingsVerdict::sampleRateOutOfRange:
            return "Sample rate out of range (1 Hz to 1073741823 Hz)";
        case SettingsVerdict::frequencyOutOfRange:
            return "Frequency out of range (1 Hz to 4294967295 Hz)";
        case SettingsVerdict::usable:
        case SettingsVerdict::skipped:
            break;
    }
    return {};
}

}  // namespace

void convertCapture(const std::string& path, Run& run) {
    std::ostream& out = run.out;
    out << path << std::endl;
    std::optional<platform::InputFile> input = platform::InputFile::open(path);
    if (!input) {
        out << "Failed to open" << std::endl;
        return;
    }
    std::uint64_t dataLength = input->length();
    out << dataLength << " bytes";
    if (dataLength == 0) {
        out << std::endl;
        return;
    }
    wav::CaptureSettings asked = settingsFor(path, run);
    FormedSettings formed = formSettings(asked.frequencyHz, asked.sampleRateHz);
    if (formed.verdict == SettingsVerdict::skipped) {
        return;  // nothing more is said of a capture without settings, not even a line end
    }
    if (formed.verdict != SettingsVerdict::usable) {
        out << '\n' << refusal(formed.verdict) << std::endl;
        return;
    }
    std::string outputPath = outputPathFor(path);
    out << " (" << schedule::formatGeneral(formed.settings.frequencyHz / HZ_PER_MHZ) << " MHz @ "
        << schedule::formatGeneral(formed.settings.sampleRateHz / HZ_PER_MHZ) << " Msps)"
        << " -> " << outputPath << std::endl;

    platform::OutputFile::Created created = platform::OutputFile::create(outputPath, *input);
    if (!created.file) {
        out << "Failed to create" << std::endl;
        return;
    }
    bool dotsShown = false;
    wav::WriteError error = wav::writeWaveFile(*created.file, *input, dataLength, formed.settings,
                                               run.buffer, [&] {
                                                   out << '.' << std::flush;
                                                   dotsShown = true;
                                               });
    if (error == wav::WriteError::none && !created.file->close()) {
        error = wav::WriteError::write;
    }
    if (error != wav::WriteError::none) {
        created.file->discard();
        out << (dotsShown ? "\n" : "")
            << (error == wav::WriteError::read ? "Failed to read" : "Failed to write") << std::endl;
        return;
    }
    input.reset();
    out << std::endl;
}

int runConversion(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out) {
    schedule::LoadedSchedule loaded = schedule::loadSchedule(std::string{schedule::SCHEDULE_FILE_NAME});
    if (loaded.error != schedule::LoadError::none) {
        out << (loaded.error == schedule::LoadError::cannotOpen ? "Failed to open " : "Failed to read ")
            << schedule::SCHEDULE_FILE_NAME << std::endl;
        return 1;
    }
    for (const schedule::ScheduleEntry& entry : loaded.schedule.accepted) {
        out << schedule::echoLine(entry) << std::endl;
    }
    out << std::endl;

    std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
    Run run{loaded.schedule.table, buffer, in, out};
    for (const std::string& argument : arguments) {
        convertCapture(argument, run);
    }
    return 0;
}

}  // namespace app
