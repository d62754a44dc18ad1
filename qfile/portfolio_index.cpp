/*
 * Reads MASTER, EMASTER and XMASTER of one directory into a single list of securities.
 * ReadPortfolioIndex loads the three files and merges them in a fixed order: MASTER's entries come
 * first, EMASTER gives them long names or stands in when MASTER cannot be used, and XMASTER adds
 * file numbers not yet listed. Each merge step works on the list built before it, so the order
 * matters. Damage in one file becomes a line in the index's Warnings, and the call fails when none
 * of the three can be used. The short functions at the end handle keys and names.
 */
#include "qfile/portfolio_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/index_records.h"
#include "qfile/little_endian.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace qfile {
namespace {

using namespace records;

// File numbers named in one warning before "and N more".
constexpr std::size_t MaxNumbersNamed = 8;

// "1 record has" / "2 records have".
std::string RecordsHave(std::int32_t count, const char* singular, const char* plural) {
    return std::to_string(count) + (count == 1 ? " record " : " records ") + (count == 1 ? singular : plural);
}

// Ten numbers give the first eight, then " and 2 more".
std::string NumberList(const std::vector<std::uint16_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < MaxNumbersNamed; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    }
    if (numbers.size() > MaxNumbersNamed) {
        text += " and " + std::to_string(numbers.size() - MaxNumbersNamed) + " more";
    }
    return text;
}

// How many records of an index to read: its header count, but no more than the whole records present;
// a warning when they differ.
std::int64_t RecordsToRead(const IndexBytes& file, std::int64_t count, std::int64_t recordSize,
                           const char* what, std::vector<std::string>& warnings) {
    // The header takes the space of one record, hence the 1 taken off, and a partial record at the
    // end does not count: 1,050 bytes of 100-byte records hold 9. The callers have checked that
    // the header is there, so this is not negative.
    const std::int64_t present = static_cast<std::int64_t>(file.Bytes.size()) / recordSize - 1;
    // Records beyond the header's count are left out without a warning.
    if (count <= present) {
        return count;
    }
    warnings.push_back(file.Path + ": the header lists " + std::to_string(count) + " " + what +
                       " but the file holds " + std::to_string(present) + "; those are read");
    return present;
}

// Used tells a MASTER that was read but has no entries from one that could not be used; in the
// first case EMASTER does not stand in for it.
struct MasterPart {
    bool Used = false;
    std::vector<SecurityEntry> Entries;
};

MasterPart ReadMasterPart(const IndexBytes& file, PortfolioIndex& index) {
    MasterPart part;
    if (!file.Present) {
        return part;
    }
    if (!file.Opened) {
        index.Warnings.push_back(file.Path + ": cannot be opened; not used");
        return part;
    }
    if (file.Bytes.size() < static_cast<std::size_t>(MasterRecordSize)) {
        index.Warnings.push_back(file.Path + ": shorter than its header; not used");
        return part;
    }
    const MasterHeader header = DecodeMasterHeader(file.Bytes.data());
    index.MasterEntryCount = header.EntryCount;
    part.Used = true;
    // A negative count claims as many records as its 16 bits say, as the walk reads it: more than the
    // file holds, so the records present are read.
    const std::int64_t listed = header.ListedCount();
    const std::int64_t count = RecordsToRead(file, listed, MasterRecordSize, "entries", index.Warnings);
    part.Entries.reserve(static_cast<std::size_t>(count));
    index.Incomplete = index.Incomplete || count < listed;
    std::map<std::uint16_t, std::vector<std::int32_t>> records;
    for (std::int32_t r = 1; r <= count; ++r) {
        const MasterEntry entry =
            DecodeMasterEntry(file.Bytes.data() + static_cast<std::size_t>(r) * MasterRecordSize);
        // Entries keeps every record read, also repeated ones and those without a file number; the
        // map serves the warning below.
        part.Entries.push_back(FromMaster(entry, r));
        if (ListsNumber(entry)) {
            records[entry.FileNumber].push_back(r);
        }
    }
    // The map is ordered, so the warnings come by ascending file number. Number 7 in records 3 and
    // 9 is reported with "(records 3, 9)".
    for (const auto& [number, where] : records) {
        if (where.size() > 1) {
            std::string list;
            for (std::int32_t r : where) {
                list += (list.empty() ? "" : ", ") + std::to_string(r);
            }
            index.Warnings.push_back(file.Path + ": file number " + std::to_string(number) +
                                     " is listed more than once (records " + list + ")");
        }
    }
    return part;
}

// Records and Numbers run in parallel: Numbers[i] is the place in the file of Records[i]. It
// cannot be worked out from i, because empty slots are skipped: if record 2 is empty, Records[1]
// is record 3.
struct EmasterPart {
    bool Used = false;
    bool Short = false;                  // it lists more records than it holds
    std::vector<EmasterRecord> Records;  // records with a file number, each with its record number
    std::vector<std::int32_t> Numbers;
};

EmasterPart ReadEmasterPart(const IndexBytes& file, PortfolioIndex& index) {
    EmasterPart part;
    if (!file.Present) {
        return part;
    }
    if (!file.Opened) {
        index.Warnings.push_back(file.Path + ": cannot be opened; not used");
        return part;
    }
    if (file.Bytes.size() < static_cast<std::size_t>(EmasterRecordSize)) {
        index.Warnings.push_back(file.Path + ": shorter than its header; not used");
        return part;
    }
    part.Used = true;
    const EmasterHeader header = DecodeEmasterHeader(file.Bytes.data());
    const std::int64_t count =
        RecordsToRead(file, header.RecordCount, EmasterRecordSize, "records", index.Warnings);
    // Kept here instead of going straight into the index's Incomplete: ReadPortfolioIndex counts
    // it when EMASTER stands alone, while next to a usable MASTER it leaves just the warning.
    part.Short = count < header.RecordCount;
    for (std::int32_t r = 1; r <= count; ++r) {
        EmasterRecord record =
            DecodeEmasterRecord(file.Bytes.data() + static_cast<std::size_t>(r) * EmasterRecordSize);
        // A record without a file number lists nothing (unused slots are zero).
        if (record.FileNumber == 0) {
            continue;
        }
        part.Records.push_back(std::move(record));
        part.Numbers.push_back(r);
    }
    return part;
}

// Pairs MASTER's entries with EMASTER's records by file number and symbol; a number only EMASTER
// lists follows MASTER's entries from its first record, when its data file is in directory.
void AddLongNames(std::vector<SecurityEntry>& entries, const EmasterPart& emaster, std::string_view directory,
                  const std::string& path, std::vector<std::string>& warnings) {
    std::map<std::uint16_t, std::size_t> byNumber;  // the first record of each number
    std::vector<std::uint16_t> repeated;
    for (std::size_t i = 0; i < emaster.Records.size(); ++i) {
        // emplace leaves an existing number alone, so the first record of a number stays and later
        // ones are noted as repeats.
        if (!byNumber.emplace(emaster.Records[i].FileNumber, i).second) {
            repeated.push_back(emaster.Records[i].FileNumber);
        }
    }
    std::set<std::uint16_t> inMaster;
    std::vector<std::uint16_t> otherSymbol;
    for (SecurityEntry& security : entries) {
        if (security.IsSubdirectory() || security.FileNumber() == 0) {
            continue;
        }
        // Comes before the symbol test, so a number whose symbols disagree still counts as
        // MASTER's and is not added again from EMASTER below.
        inMaster.insert(security.FileNumber());
        const auto found = byNumber.find(security.FileNumber());
        if (found == byNumber.end()) {
            continue;
        }
        const EmasterRecord& record = emaster.Records[found->second];
        // A shared file number is not enough to pair two records: with differing symbols the
        // security would get another one's long name and field bits.
        if (TrimTrailingBlanks(record.Symbol) != MasterSymbolForPairing(security.Entry)) {
            otherSymbol.push_back(security.FileNumber());
            continue;
        }
        security.EmasterRecord = emaster.Numbers[found->second];
        security.LongName = TrimTrailingBlanks(record.LongName);
        security.FieldBits = record.FieldBits;
    }
    std::vector<std::uint16_t> notInMaster;
    const DirectoryListingScope listings;  // data files looked for in one listing of the directory
    for (std::size_t i = 0; i < emaster.Records.size(); ++i) {
        const std::uint16_t number = emaster.Records[i].FileNumber;
        // The second test skips repeats, so a number is considered at its first record and not
        // again.
        if (inMaster.count(number) != 0 || byNumber.at(number) != i) {
            continue;
        }
        if (ListsEmasterOnly(directory, number)) {
            entries.push_back(FromEmaster(emaster.Records[i], emaster.Numbers[i]));
        } else {
            notInMaster.push_back(number);
        }
    }
    std::sort(notInMaster.begin(), notInMaster.end());
    if (!repeated.empty()) {
        std::sort(repeated.begin(), repeated.end());
        // unique removes neighbours only, so the sort has to come first: 5, 3, 5 becomes 3, 5, 5
        // and then 3, 5.
        repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
        warnings.push_back(path + ": file numbers listed more than once (" + NumberList(repeated) +
                           "); the first record of each is used");
    }
    if (!otherSymbol.empty()) {
        warnings.push_back(
            path + ": " + RecordsHave(static_cast<std::int32_t>(otherSymbol.size()), "names", "name") +
            " another symbol than MASTER does for the same file number (" + NumberList(otherSymbol) +
            "); it may belong to another portfolio, and their long names are not used");
    }
    if (!notInMaster.empty()) {
        warnings.push_back(path + ": lists file numbers that MASTER does not (" + NumberList(notInMaster) +
                           "); they are not listed");
    }
}

// Without MASTER there are no symbols to compare, and unlike AddLongNames this does not look for
// data files: the first record of each number is listed whether or not its file exists.
void AddEmasterAlone(std::vector<SecurityEntry>& entries, const EmasterPart& emaster, const std::string& path,
                     std::vector<std::string>& warnings) {
    std::set<std::uint16_t> seen;
    std::vector<std::uint16_t> repeated;
    for (std::size_t i = 0; i < emaster.Records.size(); ++i) {
        const EmasterRecord& record = emaster.Records[i];
        if (!seen.insert(record.FileNumber).second) {
            repeated.push_back(record.FileNumber);
            continue;
        }
        entries.push_back(FromEmaster(record, emaster.Numbers[i]));
    }
    if (!repeated.empty()) {
        warnings.push_back(path + ": file numbers listed more than once (" + NumberList(repeated) +
                           "); only the first record of each is listed");
    }
}

// Returns whether XMASTER was used. It must run after the other two are merged, since it compares
// its numbers with index.Securities and appends to that list.
bool ReadXmasterPart(const IndexBytes& file, PortfolioIndex& index) {
    if (!file.Present) {
        return false;
    }
    if (!file.Opened) {
        index.Warnings.push_back(file.Path + ": cannot be opened; not used");
        return false;
    }
    // The size test comes first so that memcmp does not read past the end of a file shorter than
    // the mark.
    if (file.Bytes.size() < XmasterMagic.size() ||
        std::memcmp(file.Bytes.data(), XmasterMagic.data(), XmasterMagic.size()) != 0) {
        index.Warnings.push_back(file.Path + ": does not begin with the XMASTER mark; not used");
        return false;
    }
    if (file.Bytes.size() < static_cast<std::size_t>(XmasterRecordSize)) {
        index.Warnings.push_back(file.Path + ": shorter than its header; not used");
        return false;
    }
    const XmasterHeader header = DecodeXmasterHeader(file.Bytes.data());
    const std::int64_t count =
        RecordsToRead(file, header.RecordCount, XmasterRecordSize, "records", index.Warnings);
    index.Incomplete = index.Incomplete || count < header.RecordCount;
    // The numbers listed so far, by MASTER (or EMASTER standing in for it) and by earlier records.
    std::vector<bool> listed(65536, false);
    // Subdirectory entries and zero numbers claim no file number, so they do not keep an XMASTER
    // record out of the list.
    for (const SecurityEntry& security : index.Securities) {
        if (!security.IsSubdirectory() && security.FileNumber() != 0) {
            listed[security.FileNumber()] = true;
        }
    }
    index.Securities.reserve(index.Securities.size() + static_cast<std::size_t>(count));
    std::vector<std::uint16_t> repeated;
    std::int32_t withoutNumber = 0;
    for (std::int32_t r = 1; r <= count; ++r) {
        const XmasterRecord record =
            DecodeXmasterRecord(file.Bytes.data() + static_cast<std::size_t>(r) * XmasterRecordSize);
        if (record.FileNumber == 0) {
            // An unused slot (all zero) is no damage; a record with text but no number is.
            withoutNumber +=
                std::any_of(record.Bytes.begin(), record.Bytes.end(), [](std::uint8_t b) { return b != 0; })
                    ? 1
                    : 0;
            continue;
        }
        if (listed[record.FileNumber]) {
            repeated.push_back(record.FileNumber);
            continue;
        }
        // Marked as each record is added, so a number repeated within XMASTER is caught as well as
        // one from the other indexes.
        listed[record.FileNumber] = true;
        index.Securities.push_back(FromXmaster(record, r));
    }
    if (withoutNumber > 0) {
        index.Warnings.push_back(file.Path + ": " + RecordsHave(withoutNumber, "has", "have") +
                                 " no file number and " + (withoutNumber == 1 ? "is" : "are") +
                                 " not listed");
    }
    if (!repeated.empty()) {
        index.Warnings.push_back(file.Path + ": lists file numbers already listed (" + NumberList(repeated) +
                                 "); only the first of each is listed");
    }
    return true;
}

}  // namespace

const char* IndexFileName(SecurityIndex index) {
    // There is no default, so a compiler that warns about unhandled enumerators can point here
    // when one is added. A value outside the three reaches the return after the switch.
    switch (index) {
        case SecurityIndex::Master:
            return "MASTER";
        case SecurityIndex::Emaster:
            return "EMASTER";
        case SecurityIndex::Xmaster:
            return "XMASTER";
    }
    return "";
}

QfStatus ReadPortfolioIndex(std::string_view directory, PortfolioIndex& index) {
    // Starts from an empty index, because the steps below append to its lists and only ever turn
    // Incomplete on.
    index = PortfolioIndex{};
    const IndexBytes masterFile = ReadIndexBytes(directory, SecurityIndex::Master, MasterRecordSize);
    const IndexBytes emasterFile = ReadIndexBytes(directory, SecurityIndex::Emaster, EmasterRecordSize);
    const IndexBytes xmasterFile = ReadIndexBytes(directory, SecurityIndex::Xmaster, XmasterRecordSize);
    index.MasterPath = masterFile.Path;
    index.EmasterPath = emasterFile.Path;
    index.XmasterPath = xmasterFile.Path;

    MasterPart master = ReadMasterPart(masterFile, index);
    const EmasterPart emaster = ReadEmasterPart(emasterFile, index);
    index.MasterUsed = master.Used;
    index.EmasterUsed = emaster.Used;
    if (master.Used) {
        index.Securities = std::move(master.Entries);
        if (emaster.Used) {
            AddLongNames(index.Securities, emaster, directory, emasterFile.Path, index.Warnings);
        }
    } else if (emaster.Used) {
        AddEmasterAlone(index.Securities, emaster, emasterFile.Path, index.Warnings);
        index.Incomplete = index.Incomplete || emaster.Short;
    }
    index.XmasterUsed = ReadXmasterPart(xmasterFile, index);

    // One usable index is enough, even one without entries. FileNotFound means none of the three
    // is present; a directory whose only index is a MASTER shorter than its header gives FileRead.
    if (index.MasterUsed || index.EmasterUsed || index.XmasterUsed) {
        return QfStatus::Success;
    }
    if (!masterFile.Present && !emasterFile.Present && !xmasterFile.Present) {
        return QfStatus::FileNotFound;
    }
    return QfStatus::FileRead;
}

// Gives callers the same form of the symbol that AddLongNames compares with EMASTER's.
std::string EmasterSymbolOf(const MasterEntry& entry) {
    return MasterSymbolForPairing(entry);
}

// Makes a copy, so the text stays valid after the field's buffer is gone.
std::string IndexText(const std::uint8_t* field, std::size_t width) {
    return std::string(TextView(field, width));
}

std::optional<std::uint16_t> FileNumberKey(std::string_view key) {
    // Allows "@" and one to five characters more, which keeps the number at 99999 or less, so it
    // cannot overflow before the range test. "@300" and "@00300" give 300; "@0" and "@65536" give
    // no number.
    if (key.size() < 2 || key.size() > 6 || key[0] != '@') {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (number == 0 || number > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

// FileNumberKey reads the text back for any number but 0, whose "@0" it refuses.
std::string FileNumberKeyText(std::uint16_t fileNumber) {
    return "@" + std::to_string(fileNumber);
}

// A MASTER security is matched by its stored entry, and a subdirectory entry matches no key. The
// others go by the name and symbol held in the SecurityEntry.
bool SecurityMatchesKey(const SecurityEntry& security, std::string_view key) {
    if (security.Index == SecurityIndex::Master) {
        return !security.IsSubdirectory() && EntryMatchesKey(security.Entry, key);
    }
    return NameOrSymbolMatchesKey(security.Name, security.Symbol, key);
}

}  // namespace qfile
