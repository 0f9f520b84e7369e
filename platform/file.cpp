// The copy loop both platforms share; only the kernel copy in front of it differs.
#include <algorithm>

#include "platform/file.h"
#include "platform/kernel_copy.h"

namespace platform {

// The kernel copy goes first and may stop anywhere; the loop then moves what is left through
// `buffer`, which must not be empty, since a read of no bytes would pass for the end of the
// source.
CopyResult copyBytes(Source& source, Sink& sink, std::uint64_t length,
                     std::span<std::byte> buffer) {
    std::uint64_t copied = 0;
    if (source.nativeHandle() != NO_HANDLE && sink.nativeHandle() != NO_HANDLE) {
        detail::KernelCopy kernel =
            detail::copyInKernel(source.nativeHandle(), sink.nativeHandle(), length);
        if (kernel.writeFailed) {
            return {CopyError::write, kernel.writeFailure};
        }
        // The kernel copy has moved both positions on by this much, so the loop carries on from
        // there without seeking.
        copied = kernel.copied;
    }
    while (copied < length) {
        // With 10 bytes left and a buffer of 4, the rounds ask for 4, 4 and 2. The minimum is
        // taken in 64 bits, before the cast could cut a large length short.
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, buffer.size()));
        Expected<std::size_t> count = source.read(buffer.first(want));
        if (!count) {
            return {CopyError::read, count.error()};
        }
        if (*count == 0) {
            return {CopyError::read, {Failure::Kind::endedEarly}};
        }
        if (Status written = sink.write(buffer.first(*count)); !written) {
            return {CopyError::write, written.error()};
        }
        copied += *count;
    }
    return {};
}

Status readFullyAt(Source& source, std::uint64_t offset, std::span<std::byte> buffer) {
    for (std::size_t got = 0; got < buffer.size();) {
        // A short read is continued: if 60 of 100 bytes came, the next call asks for 40 at
        // `offset` + 60.
        Expected<std::size_t> count = source.readAt(offset + got, buffer.subspan(got));
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            return Failure{Failure::Kind::endedEarly};
        }
        got += *count;
    }
    return {};
}

Expected<bool> nameTaken(Disk& disk, const std::string& path) {
    Opened there = disk.openInput(path);
    // A directory or device takes the name as much as a file does, though it gives no source.
    if (there.source || there.failure.kind == Failure::Kind::notRegularFile) {
        return true;
    }
    if (there.failure.isMissingFile()) {
        return false;
    }
    // Neither yes nor no: the failure becomes the error, not a bool.
    return there.failure;
}

Status writeWholeFile(Disk& disk, const std::string& path, std::span<const std::byte> bytes,
                      const Source& source) {
    Created created = disk.createOutput(path, source);
    if (!created.sink) {
        return created.error == CreateError::sameAsSource ? Failure{Failure::Kind::leadsToInput}
                                                          : created.cause;
    }
    if (Status written = created.sink->write(bytes); !written) {
        return written;
    }
    // Written bytes are not yet success, as the commit can fail too; the id it gives is dropped.
    Expected<FileId> committed = created.sink->commit();
    return committed ? Status{} : Status{committed.error()};
}

}  // namespace platform
