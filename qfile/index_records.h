#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/emaster.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"
#include "qfile/xmaster.h"

// The index files' bytes and their records as securities: the one way the list and the lookups read
// MASTER, EMASTER and XMASTER, so that they agree.
namespace qfile::records {

// The most records an index with a 16-bit count can list, and so the most read of any index.
constexpr std::int64_t MaxIndexRecords = 65535;

std::string TrimTrailingBlanks(std::string text);

// One index file read whole: its bytes up to the end of the records its header promises.
struct IndexBytes {
    std::string Path;
    bool Present = false;
    bool Opened = false;
    std::vector<std::uint8_t> Bytes;
};

IndexBytes ReadIndexBytes(std::string_view directory, SecurityIndex index, std::int64_t recordSize);

// The rules every reading of the indexes follows, so the list and the lookups agree.
bool MasterReadable(const IndexBytes& file);
bool EmasterReadable(const IndexBytes& file);
bool XmasterReadable(const IndexBytes& file);

// Records 1..n of an index are read: its header count, no more than the whole records present.
std::int64_t ListedRecords(const IndexBytes& file, std::int64_t count, std::int64_t recordSize);

// A negative count claims as many records as its 16 bits say (-1: 65535), as the walk reads it.
std::int64_t MasterRecords(const IndexBytes& file);
std::int64_t EmasterRecords(const IndexBytes& file);
std::int64_t XmasterRecords(const IndexBytes& file);

inline const std::uint8_t* RecordAt(const IndexBytes& file, std::int64_t record, std::int64_t recordSize) {
    return file.Bytes.data() + record * recordSize;
}

// A text field up to its first NUL, trailing blanks removed: what a record's symbol and name are.
inline std::string_view TextView(const std::uint8_t* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    std::size_t length =
        nul == nullptr ? width : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
    while (length > 0 && field[length - 1] == ' ') {
        --length;
    }
    return {reinterpret_cast<const char*>(field), length};
}

// Whether a MASTER record lists a security under its number (not a sub-directory, not number 0).
inline bool ListsNumber(const MasterEntry& entry) {
    return entry.FileNumber != 0 && !IsSubdirectoryEntry(entry);
}

// The symbol of a MASTER entry as EMASTER writes it: 14 bytes up to a NUL, trailing blanks removed.
std::string MasterSymbolForPairing(const MasterEntry& entry);

// Whether a security only EMASTER lists (beside a MASTER that does not) is listed: when its data file
// F<n>.DAT is in the directory, as the format's readers list it. Without one it names nothing to read.
bool ListsEmasterOnly(std::string_view directory, std::uint16_t fileNumber);

SecurityEntry FromMaster(const MasterEntry& entry, std::int32_t record);
SecurityEntry FromEmaster(const EmasterRecord& record, std::int32_t number);
SecurityEntry FromXmaster(const XmasterRecord& record, std::int32_t number);

}  // namespace qfile::records
