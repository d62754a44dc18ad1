#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/status.h"

namespace qfile {

// MASTER is a table of 53-byte records: record 0 the header, records 1..EntryCount the entries.
inline constexpr int MasterRecordSize = 53;
// The walk descends at most this many levels below the directory it starts from.
inline constexpr int MaxMasterDepth = 32;

struct MasterHeader {
    std::int16_t EntryCount = 0;
    std::array<std::uint8_t, 51> Rest{};  // offsets 2..52, never interpreted, kept as read

    // The count as the records it claims: a negative count (-1) claims 65535 of them, far more than
    // any file holds, and so reads as a count past the records rather than as none.
    std::uint16_t ListedCount() const { return static_cast<std::uint16_t>(EntryCount); }
};

// One MASTER entry. Text fields are kept as their 16 raw bytes; FirstDate and LastDate are machine
// floats (converted from MBF when read). The uninterpreted bytes are kept so a record can be written
// back unchanged.
struct MasterEntry {
    // Offset 0, one byte in a MASTER record (1..255). Wider here: an entry made from an XMASTER
    // record (portfolio_index.h) carries its number of 256 and up, and is never written to a MASTER.
    std::uint16_t FileNumber = 0;
    std::array<std::uint8_t, 2> Reserved1{};   // 1..2
    std::int8_t RecordLength = 0;              // 3
    std::int8_t FieldCount = 0;                // 4
    std::array<std::uint8_t, 2> Reserved5{};   // 5..6
    std::array<char, 16> IssueName{};          // 7..22
    std::array<std::uint8_t, 2> Reserved23{};  // 23..24
    float FirstDate = 0.0F;                    // 25..28, YYYMMDD
    float LastDate = 0.0F;                     // 29..32, YYYMMDD
    char DataFormat = 0;                       // 33: D, I, W, M, Q or Y
    std::array<std::uint8_t, 2> Reserved34{};  // 34..35
    std::array<char, 16> DataServiceUse{};     // 36..51: the symbol
    std::uint8_t Reserved52 = 0;               // 52
};

MasterHeader DecodeMasterHeader(const std::uint8_t* record);
void EncodeMasterHeader(const MasterHeader& header, std::uint8_t* record);

// From / to the on-disk 53 bytes (dates in MBF on disk).
MasterEntry DecodeMasterEntry(const std::uint8_t* record);
void EncodeMasterEntry(const MasterEntry& entry, std::uint8_t* record);
// The 53-byte form kept in a series' SourceInfo: as on disk, but both dates as little-endian IEEE floats.
void EncodeMasterEntryMachineDates(const MasterEntry& entry, std::uint8_t* record);
MasterEntry DecodeMasterEntryMachineDates(const std::uint8_t* record);

// A 16-byte text field up to its first NUL, trailing spaces removed (leading spaces kept).
std::string FieldText(const std::array<char, 16>& field);
std::string EntryIssueName(const MasterEntry& entry);
std::string EntrySymbol(const MasterEntry& entry);

// "<DIR>" at IssueName characters 12..16 and a first character that is not a space.
bool HasDirectoryMark(const MasterEntry& entry);
// The sub-directory an entry names, when it has the mark and its name (first 8 characters of
// IssueName, up to a NUL, trailing spaces removed) is a plain name: not empty, no "/", not "." or
// "..". nullopt otherwise: such an entry is a security entry.
std::optional<std::string> SubdirectoryName(const MasterEntry& entry);
bool IsSubdirectoryEntry(const MasterEntry& entry);

// Name first (trimmed IssueName), then symbol (DataServiceUse up to its (w + 1)-th space, w the number
// of spaces in key); both without regard to ASCII case, a NUL ending either field.
bool EntryMatchesKey(const MasterEntry& entry, std::string_view key);
// The same rules on texts: name as it is compared (trailing blanks removed), symbol up to its end
// (the first NUL).
bool NameOrSymbolMatchesKey(std::string_view name, std::string_view symbol, std::string_view key);

struct MasterFile {
    MasterHeader Header;
    std::vector<MasterEntry> Entries;  // as many as could be read whole, at most ListedCount()

    // Whether the header counts more entries than the file holds whole (a count of -1 included).
    bool CountPastRecords() const { return Entries.size() < Header.ListedCount(); }
};

// Reads a MASTER file by its path: FileOpen when it cannot be opened, FileRead when the header cannot
// be read whole. Only the records the header counts are read: entries stop at ListedCount() or at the
// end of the file, whichever comes first; CountPastRecords() tells which.
QfStatus ReadMasterFile(const std::string& masterPath, MasterFile& file);

// Walks the MASTER tree below directory depth first for key and hands out the entry (dates converted)
// and the directory (ending with "/") whose MASTER lists it. FileNotFound when no MASTER lists it,
// FileRead when an entry cannot be read while looking for the next sub-directory. Only one MASTER is
// open at a time. The walk goes at most MaxMasterDepth levels down, enters each directory at most once
// (compared by device and inode, so a symbolic link back up or a directory listed twice is caught),
// and finds a sub-directory in any letter case (the exact name first).
QfStatus FindMasterEntry(std::string_view directory, std::string_view key, MasterEntry& entry,
                         std::string& entryDirectory);

// The walk of FindMasterEntry with a further scan of each directory: scan is called once for every
// directory the walk enters, after the directory's MASTER entries gave no match (masterRead false when
// its MASTER could not be opened or its header not read), and with no MASTER open. When it returns
// true the walk ends with Success and entryDirectory set to that directory (entry is left as it was;
// the scan keeps what it found). An empty scan makes this FindMasterEntry exactly.
// entryRecord, when given, receives the found entry's record number in its MASTER.
using DirectoryScan = std::function<bool(const std::string& directory, bool masterRead)>;
QfStatus WalkMasterTree(std::string_view directory, std::string_view key, const DirectoryScan& scan,
                        MasterEntry& entry, std::string& entryDirectory, std::int32_t* entryRecord = nullptr);

// Told of every MASTER file the walk opens (opened = true) and closes (false), so tests can follow the
// walk's order and see that one MASTER is open at a time. An empty function turns it off.
using MasterTrace = std::function<void(const std::string& masterPath, bool opened)>;
void SetMasterTrace(MasterTrace trace);

}  // namespace qfile
