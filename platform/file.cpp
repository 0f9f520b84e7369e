// The copy loop both platforms share; only the kernel copy in front of it differs.
#include <algorithm>

#include "platform/file.h"
#include "platform/kernel_copy.h"

namespace platform {

CopyError copyBytes(Source& source, Sink& sink, std::uint64_t length, std::span<std::byte> buffer) {
    std::uint64_t copied = 0;
    if (source.nativeHandle() != NO_HANDLE && sink.nativeHandle() != NO_HANDLE) {
        detail::KernelCopy kernel =
            detail::copyInKernel(source.nativeHandle(), sink.nativeHandle(), length);
        if (kernel.writeFailed) {
            return CopyError::write;
        }
        copied = kernel.copied;
    }
    while (copied < length) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, buffer.size()));
        std::optional<std::size_t> count = source.read(buffer.first(want));
        if (!count || *count == 0) {
            return CopyError::read;  // an error, or the capture ended before its length
        }
        if (!sink.write(buffer.first(*count))) {
            return CopyError::write;
        }
        copied += *count;
    }
    return CopyError::none;
}

}  // namespace platform
