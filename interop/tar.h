// The members of a tar archive, found where they lie so that a member is read in place: no
// extraction, no temporary copy. ustar, and pax with its extended headers (as the SigMF library
// writes its ".sigmf" archives); GNU's long names; sizes in octal or base-256.
#pragma once

#include "platform/expected.h"

#include <cstdint>
#include <string>
#include <vector>

#include "wav/wave_reader.h"

namespace interop {

struct TarMember {
    std::string name;          // the path as the archive gives it
    std::uint64_t offset = 0;  // of its first byte in the archive
    std::uint64_t size = 0;
};

// Regular files, in the archive's order (folders are left out), or why the archive cannot be read:
// not a tar, compressed, cut short.
using TarListing = platform::Expected<std::vector<TarMember>, std::string>;

// Walks the headers of an archive of `archiveSize` bytes. A member that claims more bytes than
// the archive has is a problem, never room set aside for it.
TarListing listTar(const wav::ReadAt& readAt, std::uint64_t archiveSize);

}  // namespace interop
