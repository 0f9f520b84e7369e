// libFuzzer target: SigMF metadata, outside input, read and planned as an import. No crash, no
// hang, and no plan that reads past the data it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "edit/plan/import.h"
#include "interop/sigmf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    interop::SigmfRead read = interop::readSigmfMetadata(text);
    if (!read) {
        if (read.error().empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    edit::ImportInput input;
    input.kind = edit::ImportKind::sigmf;
    input.path = "fuzz.sigmf-meta";
    input.outputBase = "fuzz";
    input.sigmf = *read;
    input.dataLength = size * 64;  // a data file of some size the metadata may or may not fit
    edit::ImportOptions options;
    options.rate = 1000;
    auto zone = [](const platform::WallClock&) { return std::vector<std::int32_t>{0}; };
    edit::Planned planned = edit::planImport(input, options, zone);
    if (const edit::Plan* plan = planned ? &*planned : nullptr) {
        for (const edit::Output& output : *plan) {
            for (const wav::InputRange& range : output.planned.ranges) {
                if (range.offset > input.dataLength ||
                    range.length > input.dataLength - range.offset) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
