/*
 * Gathers what is needed to build a new security from an existing one. The key is looked up first,
 * since the entry it finds gives the directory and file number by which the data file, the DOP and
 * the layout are then located. Index records are read last and supply the time frame. An empty
 * result means success; any text is the reason for stopping, and the source is then only partly
 * filled.
 */
#include "editing/upkeep/security_source.h"

#include <array>

#include "editing/engine/index_files.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/posix_file.h"

namespace editing {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const qfile::PosixFile file = qfile::OpenRegularFile(path);
    if (!file.IsOpen()) {
        return false;
    }
    // The buffer is resized before the read, so after a false result its contents mean nothing.
    bytes.resize(static_cast<std::size_t>(file.Size()));
    return file.ReadWholeAt(0, bytes.data(), bytes.size());
}

std::uint8_t BitsOfLayout(const qfile::FieldLayout& layout) {
    // Indexed by FieldKind, so the order must follow that enumeration. A layout of DATE, TIME,
    // OPEN and HIGH gives 0x01 | 0x80 | 0x20 | 0x02 = 0xA3.
    constexpr std::array<std::uint8_t, qfile::FieldKindCount> bits = {0x01, 0x80, 0x20, 0x02,
                                                                      0x04, 0x08, 0x10, 0x40};
    std::uint8_t result = 0;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        if (layout.Has(static_cast<qfile::FieldKind>(kind))) {
            result = static_cast<std::uint8_t>(result | bits[static_cast<std::size_t>(kind)]);
        }
    }
    return result;
}

std::optional<std::string> ReadSourceSecurity(const std::string& directoryText, const std::string& key,
                                              SourceSecurity& source) {
    const std::string directory = qfile::WithTrailingSlash(directoryText);
    const qfile::QfStatus found = qfile::FindSecurity(directory, key, source.Listed, source.Directory);
    // Tested ahead of the general failure, so that a key nobody lists is told apart from an index
    // that cannot be read.
    if (found == qfile::QfStatus::FileNotFound) {
        return "no index below " + directory + " lists " + key;
    }
    if (qfile::Failed(found)) {
        return "an index below " + directory + " cannot be read while looking for " + key;
    }
    const qfile::SecurityEntry& listed = source.Listed;
    const bool flagged =
        listed.Index == qfile::SecurityIndex::Master && listed.Entry.DataServiceUse[15] == '*';
    source.Symbol = flagged ? qfile::EmasterSymbolOf(listed.Entry) : listed.Symbol;
    const std::uint16_t number = listed.FileNumber();
    const std::string dataName = qfile::SecurityFileName(number, listed.DataExtension());
    const std::optional<std::string> dataPath =
        qfile::FindSecurityFile(source.Directory, number, listed.DataExtension());
    if (!dataPath || !ReadWholeFile(*dataPath, source.Data)) {
        return "cannot read " + source.Directory + dataName;
    }
    // A missing DOP is no error and leaves Dop unset; one that is there but unreadable stops the
    // whole read.
    if (const std::optional<std::string> dop = qfile::FindSecurityFile(source.Directory, number, "DOP")) {
        source.Dop.emplace();
        if (!ReadWholeFile(*dop, *source.Dop)) {
            return "cannot read " + *dop;
        }
    }
    if (qfile::Failed(qfile::LoadFieldLayout(source.Directory, listed.Entry, source.Layout))) {
        return "the field layout of " + dataName + " cannot be read";
    }
    source.FieldBits = listed.FieldBits != 0 ? listed.FieldBits : BitsOfLayout(source.Layout);
    IndexFiles indexes;
    if (const StepStatus read = ReadIndexFiles(source.Directory, indexes); !read.Ok()) {
        return read.Reason;
    }
    source.Records = RecordsListing(indexes, listed);
    // The time frame's offset depends on the index kind, so the first record is used only when it
    // comes from the index that listed the security. Otherwise Minutes keeps its 0.
    if (!source.Records.empty() && source.Records.front().Index == listed.Index) {
        const std::uint8_t* own = source.Records.front().Bytes.data();
        source.Minutes = qfile::LoadU16Le(own + (listed.Index == qfile::SecurityIndex::Master    ? 34
                                                 : listed.Index == qfile::SecurityIndex::Emaster ? 62
                                                                                                 : 63));
    }
    return std::nullopt;
}

}  // namespace editing
