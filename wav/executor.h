// The one executor of every edit's plan, the way capwav writes its outputs: each output complete
// and on the disk under its name, or nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/file.h"
#include "wav/edit_plan.h"

namespace wav {

enum class WriteOutcome {
    written,
    cannotCreate,  // the output could not be created
    leadsToInput,  // the output's name leads to one of the inputs
    readFailed,    // an input could not be read
    writeFailed,   // a write, the flush or the placing failed: the disk may be full
};

// What came of writing one output, and why it failed.
struct Written {
    WriteOutcome outcome = WriteOutcome::written;
    platform::Failure cause{};     // with cannotCreate, readFailed and writeFailed
    std::size_t input = 0;         // with readFailed: the input that could not be read
    std::uint64_t clipped = 0;     // samples limited or NaN in the ranges converted
    bool companionFailed = false;  // with writeFailed: the companion, not the output, failed
};

// What is committed together with an output: made once every byte of the output is written (a
// metadata file that names its data's digest), and committed right after it with the signals
// held, so that a signal leaves both or neither; where it cannot be, the output goes too.
using Companion = std::function<platform::Expected<std::unique_ptr<platform::Sink>>()>;

// Told after each step of the copy: bytes of data copied of the output's total.
using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;

// Writes outputs side by side, for sources that feed several at once: each is created (never over
// any of `inputs`) and gets its header, then their ranges go a short turn each in turn, as they
// stand; then they are committed in order. One that fails leaves nothing of itself, and the others
// go on; the inputs that only it read are abandoned.
std::vector<Written> writeTogether(std::span<const PlannedOutput> outputs,
                                   std::span<platform::Source* const> inputs, platform::Disk& disk,
                                   std::span<std::byte> buffer, const CopyProgress& progress);

// Writes one planned output: creates it (never over any of `inputs`), sets its room aside,
// writes the header, copies each range from its offset in steps with write-back (in the kernel
// where it goes as it stands, through the converting source where it is converted), and commits
// it. Nothing is left of an output that fails.
Written writePlanned(const PlannedOutput& output, std::span<platform::Source* const> inputs,
                     platform::Disk& disk, std::span<std::byte> buffer,
                     const CopyProgress& progress, const Companion& companion = {});

}  // namespace wav
