// What the two platforms' files share: ownership of one handle, moved and closed the same way.
#include <utility>

#include "platform/file.h"

namespace platform {

using detail::closeQuietly;

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, detail::NO_HANDLE)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        closeQuietly(handle_);
        handle_ = std::exchange(other.handle_, detail::NO_HANDLE);
    }
    return *this;
}

InputFile::~InputFile() { closeQuietly(handle_); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, detail::NO_HANDLE)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        closeQuietly(handle_);
        handle_ = std::exchange(other.handle_, detail::NO_HANDLE);
        path_ = std::move(other.path_);
    }
    return *this;
}

OutputFile::~OutputFile() { closeQuietly(handle_); }

}  // namespace platform
