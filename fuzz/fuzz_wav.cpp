// Any bytes as a WAV file: the reader, the description, SigMF and the waterfall must neither
// crash nor read outside the bytes given, and the waterfall only within the data present.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "info/describe.h"
#include "info/sigmf.h"
#include "info/waterfall.h"
#include "wav/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto readAt = [&](std::uint64_t offset,
                      std::span<std::byte> buffer) -> std::optional<std::size_t> {
        if (offset >= size) {
            return 0;
        }
        std::size_t count = std::min<std::uint64_t>(buffer.size(), size - offset);
        std::memcpy(buffer.data(), data + offset, count);
        return count;
    };
    wav::WaveReport report = wav::readWave(readAt, size);
    if (report.data && report.data->present > report.data->declared) {
        std::abort();  // more bytes present than declared cannot be
    }
    if (report.data && report.data->offset + report.data->present > size) {
        std::abort();  // present bytes beyond the file
    }
    if (report.data && (report.data->beyond > 0 || report.data->stray > 0) &&
        (report.data->present != report.data->declared ||
         report.data->offset + report.data->declared + report.data->beyond + report.data->stray !=
             size)) {
        std::abort();  // bytes after the declared end that are not exactly the rest of the file
    }
    info::describeWave(report);
    (void)interop::sigmfFor(report, "fuzz.wav");
    if (report.data) {
        std::uint64_t end = report.data->offset + report.data->there();
        (void)info::drawWaterfallOf(
            report,
            [&](std::uint64_t offset, std::span<std::byte> buffer) -> std::optional<std::size_t> {
                if (offset < report.data->offset || offset + buffer.size() > end) {
                    std::abort();  // the picture read outside the data the file holds
                }
                return readAt(offset, buffer);
            },
            "fuzz.wav");
    }
    return 0;
}
