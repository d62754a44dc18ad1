#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/master_directory.h"
#include "qfile/status.h"

// The securities of a portfolio from all of its indexes. MASTER lists F1..F255 (data in F<n>.DAT) and
// names sub-directories; EMASTER lists the same securities again with long names; XMASTER lists
// securities numbered 256 and up, whose data lie in F<n>.MWD. MASTER wins wherever MASTER and EMASTER
// disagree; EMASTER stands in for MASTER only when there is no usable MASTER.
namespace qfile {

enum class SecurityIndex : std::uint8_t { Master = 0, Emaster = 1, Xmaster = 2 };

// The index file's name ("MASTER", "EMASTER", "XMASTER").
const char* IndexFileName(SecurityIndex index);

// One entry of a portfolio's list.
struct SecurityEntry {
    SecurityIndex Index = SecurityIndex::Master;
    std::int32_t Record = 0;  // its record number in that index, from 1
    // For MASTER the entry as read (dates converted); otherwise the record in MASTER's terms: file
    // number, record length and field count from the field bitset or count, name and symbol cut and
    // padded with blanks to 16 bytes, periodicity, first and last date as YYYMMDD floats (0: none).
    MasterEntry Entry;
    std::string Symbol;    // the index's symbol up to its first NUL, trailing blanks removed
    std::string Name;      // the index's own name (XMASTER: up to 45 characters), trailing blanks removed
    std::string LongName;  // EMASTER's long name: for a MASTER entry, of the EMASTER record that matches it
    std::int32_t EmasterRecord = 0;  // that EMASTER record (or this one, for EMASTER); 0 for none
    std::uint8_t FieldBits = 0;      // the field bitset of the EMASTER or XMASTER record; 0 for none

    std::uint16_t FileNumber() const { return Entry.FileNumber; }
    bool IsSubdirectory() const { return Index == SecurityIndex::Master && IsSubdirectoryEntry(Entry); }
    // The extension of the data file: "MWD" for an XMASTER security, "DAT" otherwise.
    const char* DataExtension() const { return Index == SecurityIndex::Xmaster ? "MWD" : "DAT"; }
    // The name to show: the long name when there is one, else the name.
    const std::string& ListName() const { return LongName.empty() ? Name : LongName; }
};

struct PortfolioIndex {
    // The index files found (whatever their letter case); empty when absent.
    std::string MasterPath;
    std::string EmasterPath;
    std::string XmasterPath;
    // Whether each was read; a file that is missing, cannot be read, or is not sound enough is not.
    bool MasterUsed = false;
    bool EmasterUsed = false;
    bool XmasterUsed = false;
    std::int32_t MasterEntryCount = 0;  // MASTER's header count as read (signed 16-bit)
    // MASTER's records in file order (sub-directory entries included), each with EMASTER's long name
    // where an EMASTER record has the same file number and symbol; or, without a usable MASTER,
    // EMASTER's records in file order. Then XMASTER's records in file order.
    std::vector<SecurityEntry> Securities;
    // What was damaged and how it was read, each naming its file.
    std::vector<std::string> Warnings;
    // An index the list is made from (MASTER, EMASTER standing in for it, XMASTER) lists more records
    // than it holds: the list lacks those.
    bool Incomplete = false;
};

// Reads the indexes of directory. Damage is read as far as it is sound, or the file is left out, with
// a warning: an index whose header count does not fit its size (the whole records present are read),
// an XMASTER without its mark, an EMASTER whose records name other symbols than MASTER's, file numbers
// listed twice (XMASTER's and EMASTER's later ones are left out; MASTER's stay as they are), text
// fields with bytes after their terminating NUL. Success when at least one index was read;
// FileNotFound when the directory holds none; FileRead when none of those it holds could be read.
QfStatus ReadPortfolioIndex(std::string_view directory, PortfolioIndex& index);

// The symbol of a MASTER entry as EMASTER records it: its first 14 bytes up to a NUL, trailing blanks
// removed. An EMASTER record belongs to a MASTER entry when its file number and symbol are the entry's.
std::string EmasterSymbolOf(const MasterEntry& entry);
// An index record's text field as the list reads it: up to its first NUL, trailing blanks removed.
std::string IndexText(const std::uint8_t* field, std::size_t width);

// "@N" names the security of file number N (1..65535, decimal digits only).
std::optional<std::uint16_t> FileNumberKey(std::string_view key);
std::string FileNumberKeyText(std::uint16_t fileNumber);

// The key rules on a security of any index: its name, then its symbol's words. A MASTER
// entry is matched exactly as EntryMatchesKey matches it.
bool SecurityMatchesKey(const SecurityEntry& security, std::string_view key);

// The security key names from directory. "@N": the security of file number N in directory's own list.
// Any other key: the walk of FindMasterEntry, with each directory's XMASTER securities (and, where the
// directory has no usable MASTER, its EMASTER's) scanned after its MASTER's entries; when no index of
// the tree lists the key, the first security of directory's own list whose long name equals it (case
// ignored). entryDirectory receives the directory whose index lists it, ending with "/". Statuses as
// FindMasterEntry's.
QfStatus FindSecurity(std::string_view directory, std::string_view key, SecurityEntry& security,
                      std::string& entryDirectory);

}  // namespace qfile
