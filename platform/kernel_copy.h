// What each platform adds to the one copy loop in file.cpp: a copy that stays in the kernel.
#pragma once

#include <cstdint>

#include "platform/failure.h"

namespace platform::detail {

struct KernelCopy {
    std::uint64_t copied = 0;
    bool writeFailed = false;
    Failure writeFailure{};  // with writeFailed
};

// Copies up to `length` bytes between two handles without bringing them into this process. It
// may stop short (refused, an error on the reading side, the end of the input): the caller then
// carries on through a buffer, which also tells what went wrong.
KernelCopy copyInKernel(std::intptr_t source, std::intptr_t sink, std::uint64_t length);

}  // namespace platform::detail
