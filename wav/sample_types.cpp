/*
 * Holds the one constant table that describes each kind of sample, and the lookups that search it.
 * Both lookups scan the rows from the top and return a reference into the table, so nothing is
 * copied and the result stays valid for the whole run.
 */
#include "wav/sample_types.h"

#include <algorithm>
#include <array>

namespace wav {
namespace {

using Endings = std::span<const std::string_view>;

// Endings carry no dot and are lower case. The rows keep only spans over these arrays, which
// therefore need static storage.
constexpr std::string_view CU8[] = {"cu8"};
constexpr std::string_view CS8[] = {"cs8"};
constexpr std::string_view CF32[] = {"cf32", "cfile"};
// The bare "u8" counts only in recorders' names; as an extension of capwav's own captures only
// "cu8" does.
constexpr std::string_view RECORDED_U8[] = {"u8", "cu8"};
constexpr std::string_view RECORDED_S8[] = {"s8", "cs8"};
constexpr std::string_view RECORDED_S16[] = {"s16", "cs16"};
constexpr std::string_view RECORDED_F32[] = {"f32", "cf32"};

const Endings none{};

using F = SampleFormat;
// A new SampleFormat needs a row here and a larger array size, since the lookup by format
// dereferences its result unchecked.
const std::array<SampleType, 15> TYPES = {{
    {F::signed16, "ci16_le", 2, "cs16", ExportType::cs16, none, RECORDED_S16, ""},
    {F::unsigned8, "cu8", 1, "cu8", ExportType::cu8, CU8, RECORDED_U8, "unsigned 8-bit"},
    {F::signed8, "ci8", 1, "cs8", ExportType::cs8, CS8, RECORDED_S8, "signed 8-bit"},
    {F::float32, "cf32_le", 4, "cf32", ExportType::cf32, CF32, RECORDED_F32, "32-bit float"},
    {F::signed16be, "ci16_be", 2, "", {}, none, none, "big-endian 16-bit"},
    {F::unsigned16, "cu16_le", 2, "", {}, none, none, "unsigned 16-bit"},
    {F::unsigned16be, "cu16_be", 2, "", {}, none, none, "big-endian unsigned 16-bit"},
    {F::signed24, "", 3, "", {}, none, none, "24-bit"},
    {F::signed32, "ci32_le", 4, "", {}, none, none, "32-bit"},
    {F::signed32be, "ci32_be", 4, "", {}, none, none, "big-endian 32-bit"},
    {F::unsigned32, "cu32_le", 4, "", {}, none, none, "unsigned 32-bit"},
    {F::unsigned32be, "cu32_be", 4, "", {}, none, none, "big-endian unsigned 32-bit"},
    {F::float32be, "cf32_be", 4, "", {}, none, none, "big-endian 32-bit float"},
    {F::float64, "cf64_le", 8, "", {}, none, none, "64-bit float"},
    {F::float64be, "cf64_be", 8, "", {}, none, none, "big-endian 64-bit float"},
}};

}  // namespace

std::span<const SampleType> sampleTypes() {
    return TYPES;
}

const SampleType& sampleTypeOf(SampleFormat format) {
    return *std::find_if(TYPES.begin(), TYPES.end(),
                         [&](const SampleType& type) { return type.format == format; });
}

// Rows with no export type hold an empty optional, which equals no ExportType, so cf32 finds the
// float32 row and never float32be. Each ExportType needs a row.
const SampleType& sampleTypeOf(ExportType exported) {
    return *std::find_if(TYPES.begin(), TYPES.end(),
                         [&](const SampleType& type) { return type.exported == exported; });
}

}  // namespace wav
