// Any bytes as a WAV file, with the reader's view of the file also claiming sizes far beyond what
// it holds: the reader and the description must neither crash nor read outside the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "info/describe.h"
#include "info/sigmf.h"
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
    info::describeWave(report);
    info::sigmfFor(report, "fuzz.wav");
    return 0;
}
