/*
 * Works out what kind of input a path is and opens it for an import, or gives back one line that
 * says why not. openImport() goes by the name first, then by the first 12 bytes, and passes SigMF
 * names on to openArchive() or openPair(); what is left is taken as a raw capture. Both SigMF
 * routes read a small metadata text and have withMetadata() put it into the OpenedImport. Sources
 * change hands by move, and the one that holds the samples goes into the list first.
 */
#include "edit/run/import_files.h"

#include "interop/compression.h"
#include "interop/tar.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "wav/wave_reader.h"

namespace edit {
namespace {

// No recording's metadata comes near this; a larger file is not read into memory.
constexpr std::uint64_t LARGEST_METADATA = 16 * 1024 * 1024;

// The path alone is lowered, so `ending` must be given in lower case: REC.SIGMF-META matches
// ".sigmf-meta".
bool endsWith(const std::string& path, std::string_view ending) {
    return platform::asciiLower(path).ends_with(ending);
}

std::string cannotRead(const std::string& path, const platform::Failure& failure) {
    return path + ": cannot be read: " + platform::reasonOf(failure);
}

// The file's first bytes, as many as it has up to 12.
std::string firstBytes(platform::Source& source) {
    // A source that cannot tell its length counts as empty and gives "", which fails the WAVE
    // test. Twelve bytes are what that test needs: RIFF, four bytes of size, WAVE.
    std::uint64_t size = source.length().value_or(0);
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, 12));
    std::optional<std::vector<std::uint8_t>> start =
        wav::readBytes(wav::readerOf(source), 0, count);
    return start ? std::string(start->begin(), start->end()) : "";
}

// Samples that are packed in a compressed file are no samples until it is unpacked.
std::optional<std::string> compressed(const std::string& path, std::string_view start) {
    if (std::optional<std::string_view> format = interop::compressionOf(start)) {
        return path + ": compressed (" + std::string(*format) + "): unpack it first";
    }
    return std::nullopt;
}

// A small file read whole: its text, or the line that says why not.
using SmallFile = platform::Expected<std::string, std::string>;

SmallFile readSmall(platform::Source& source, const std::string& path, std::uint64_t offset,
                    std::uint64_t size) {
    // Tested before the size is narrowed and the bytes are read: it comes from a file's length or
    // from an archive's listing, and either can be huge.
    if (size > LARGEST_METADATA) {
        // The text and the reason are both strings, so unexpected() is what marks this one as the
        // failure; returned plainly it would pass for the file's text.
        return platform::unexpected(path + ": its metadata is larger than 16 MiB");
    }
    std::optional<std::vector<std::uint8_t>> bytes =
        wav::readBytes(wav::readerOf(source), offset, static_cast<std::size_t>(size));
    if (!bytes) {
        return platform::unexpected(path + ": its metadata could not be read");
    }
    return std::string(bytes->begin(), bytes->end());
}

// Takes `opened` by value and gives it back with the metadata in it, so the caller goes on with
// the result. On failure it is dropped here, and with it the sources it holds. metaPath serves the
// message alone.
platform::Expected<OpenedImport, std::string> withMetadata(OpenedImport opened,
                                                           const std::string& text,
                                                           const std::string& metaPath) {
    interop::SigmfRead read = interop::readSigmfMetadata(text);
    if (!read) {
        return platform::fileNameOf(metaPath) + ": " + read.error();
    }
    opened.input.sigmf = std::move(*read);
    return opened;
}

platform::Expected<OpenedImport, std::string> openArchive(const std::string& path,
                                                          platform::Opened archive) {
    OpenedImport opened;
    opened.input.kind = ImportKind::sigmf;
    opened.input.path = path;
    // ".sigmf" has 6 characters: a/rec.sigmf gives a/rec.
    opened.input.outputBase = path.substr(0, path.size() - 6);
    opened.input.times = archive.source->times();
    std::uint64_t size = archive.source->length().value_or(0);
    interop::TarListing listing = interop::listTar(wav::readerOf(*archive.source), size);
    if (!listing) {
        return platform::fileNameOf(path) + ": " + listing.error();
    }
    std::vector<const interop::TarMember*> metas;
    std::vector<const interop::TarMember*> datas;
    for (const interop::TarMember& member : *listing) {
        if (endsWith(member.name, ".sigmf-meta")) {
            metas.push_back(&member);
        } else if (endsWith(member.name, ".sigmf-data")) {
            datas.push_back(&member);
        }
    }
    if (metas.size() > 1) {
        std::string names;
        for (const interop::TarMember* member : metas) {
            names += (names.empty() ? "" : ", ") + member->name;
        }
        return platform::fileNameOf(path) + ": it holds " + std::to_string(metas.size()) +
               " recordings (" + names + "): unpack it and import each";
    }
    // Several metadata members have had their own message above; none of them, or a number of data
    // members other than one, ends here. So metas[0] and datas[0] exist from here on.
    if (metas.size() != 1 || datas.size() != 1) {
        return platform::fileNameOf(path) +
               ": it holds no SigMF recording (one .sigmf-meta and one .sigmf-data)";
    }
    SmallFile meta = readSmall(*archive.source, path, metas[0]->offset, metas[0]->size);
    if (!meta) {
        return meta.error();
    }
    // The samples stay where they are in the archive: offset and size say where they lie, and the
    // archive itself becomes source 0. It is moved into the list only now, as readSmall() above
    // still read through it.
    opened.input.dataOffset = datas[0]->offset;
    opened.input.dataLength = datas[0]->size;
    opened.sources.push_back(std::move(archive.source));
    platform::Expected<OpenedImport, std::string> result =
        withMetadata(std::move(opened), *meta, metas[0]->name);
    if (result) {
        result->input.sigmf->dataset.reset();  // the archive holds its data itself
    }
    return result;
}

platform::Expected<OpenedImport, std::string> openPair(const std::string& path,
                                                       platform::Disk& disk,
                                                       platform::Opened given) {
    OpenedImport opened;
    opened.input.kind = ImportKind::sigmf;
    opened.input.path = path;
    // Both endings have 11 characters, so either half of a pair gives the same base:
    // rec.sigmf-data and rec.sigmf-meta both give rec.
    opened.input.outputBase = path.substr(0, path.size() - 11);
    std::string metaPath = opened.input.outputBase + ".sigmf-meta";
    // FILE may be either half. If it is the metadata, the source already open is used; if it is
    // the data, the metadata is opened by name and `given` is kept for later.
    platform::Opened meta =
        endsWith(path, ".sigmf-meta") ? std::move(given) : disk.openInput(metaPath);
    if (!meta.source) {
        return cannotRead(metaPath, meta.failure);
    }
    SmallFile text = readSmall(*meta.source, metaPath, 0, meta.source->length().value_or(0));
    if (!text) {
        return text.error();
    }
    platform::Expected<OpenedImport, std::string> read =
        withMetadata(std::move(opened), *text, metaPath);
    if (!read) {
        return read.error();
    }
    // `opened` was moved into withMetadata(), so it is filled again from the result before more is
    // put into it.
    opened = std::move(*read);
    std::string dataPath = opened.input.outputBase + ".sigmf-data";
    if (const std::optional<std::string>& dataset = opened.input.sigmf->dataset) {
        // A name from the file: only ever one beside the metadata.
        if (dataset->empty() || dataset->find_first_of("/\\") != std::string::npos ||
            *dataset == "." || *dataset == "..") {
            return platform::fileNameOf(metaPath) +
                   ": global.core:dataset must name a file beside the metadata";
        }
        // The path without its last part, the separator kept: a/rec.sigmf-meta has 16 characters,
        // its name 14, which leaves a/.
        std::string folder =
            metaPath.substr(0, metaPath.size() - platform::fileNameOf(metaPath).size());
        dataPath = folder + *dataset;
    }
    // `given` is the data only when FILE named the data and the metadata names no file of its own.
    // With core:dataset the file it names is opened, even if FILE was a .sigmf-data.
    platform::Opened data = endsWith(path, ".sigmf-data") && !opened.input.sigmf->dataset
                                ? std::move(given)
                                : disk.openInput(dataPath);
    if (!data.source) {
        return cannotRead(dataPath, data.failure);
    }
    // This function is not told whether a type was given, so packed data is refused in either
    // case, unlike a raw capture.
    if (std::optional<std::string> packed = compressed(dataPath, firstBytes(*data.source))) {
        return *packed;
    }
    opened.input.dataLength = data.source->length().value_or(0);
    opened.input.times = data.source->times();
    opened.sources.push_back(std::move(data.source));
    opened.sources.push_back(std::move(meta.source));
    return opened;
}

}  // namespace

platform::Expected<OpenedImport, std::string> openImport(const std::string& path,
                                                         platform::Disk& disk, bool typeGiven) {
    // What the name says it is, before anything is read.
    const std::string lowered = platform::asciiLower(path);
    if (lowered.ends_with(".sigmf-collection")) {
        return path +
               ": a SigMF collection, which names recordings of its own: import each of "
               "its .sigmf-meta files";
    }
    if (std::optional<std::string_view> format = interop::compressionNamed(path)) {
        // Were the name rec.sigmf.gz, the stem up to its last dot would be rec.sigmf, which picks
        // the wording for an archive.
        std::string_view stem = std::string_view(lowered).substr(0, lowered.rfind('.'));
        return path +
               (stem.ends_with(".sigmf") ? ": a SigMF archive compressed (" : ": compressed (") +
               std::string(*format) + "): unpack it first";
    }
    platform::Opened given = disk.openInput(path);
    if (!given.source) {
        return cannotRead(path, given.failure);
    }
    std::uint64_t size = given.source->length().value_or(0);
    std::string magic = firstBytes(*given.source);
    // The content decides here, whatever the name ends in: a WAVE file called rec.bin is read as
    // one. The length test comes first because substr() throws when its start lies past the end.
    if (magic.size() >= 12 && (magic.starts_with("RIFF") || magic.starts_with("RF64")) &&
        magic.substr(8, 4) == "WAVE") {
        wav::LoadedRecording loaded = wav::loadRecording(*given.source);
        if (loaded.problem != wav::RecordingProblem::none) {
            return path + ": not a WAVE file that can be read";
        }
        OpenedImport opened;
        opened.input.kind = ImportKind::wave;
        opened.input.path = path;
        opened.input.recording = std::move(loaded.recording);
        opened.input.times = given.source->times();
        opened.sources.push_back(std::move(given.source));
        return opened;
    }
    // Without this, a .wav that lacks those bytes would go on and be imported as raw samples.
    if (endsWith(path, ".wav")) {
        return path + ": not a WAVE file that can be read";
    }
    if (endsWith(path, ".sigmf")) {
        return openArchive(path, std::move(given));
    }
    if (endsWith(path, ".sigmf-meta") || endsWith(path, ".sigmf-data")) {
        return openPair(path, disk, std::move(given));
    }
    std::optional<std::string_view> packing = interop::compressionOf(magic);
    if (packing && !typeGiven) {
        // compressed() puts the same bytes to compressionOf(), which has just named a format for
        // them, so there is a line to take.
        return *compressed(path, magic);
    }
    OpenedImport opened;
    if (packing) {
        // Samples can begin with any bytes: the user who names their type knows them.
        opened.input.looksCompressed = std::string(*packing) + " data";
    }
    opened.input.kind = ImportKind::raw;
    opened.input.path = path;
    opened.input.dataLength = size;
    opened.input.times = given.source->times();
    opened.sources.push_back(std::move(given.source));
    return opened;
}

}  // namespace edit
