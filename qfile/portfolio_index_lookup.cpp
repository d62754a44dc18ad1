/*
 * Resolves a key to one security by scanning index records in file order and taking the first that
 * fits. A "@N" key is settled by FindByNumber within the given directory alone. Any other key goes
 * through WalkMasterTree, which is handed ScanAfterMaster to cover the records outside MASTER. A
 * MASTER hit then gets its long name from AddLongName, while an EMASTER or XMASTER hit is built
 * from its own record. The full list is read only when the walk ends in FileNotFound for a
 * non-empty key.
 */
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
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

// Finding one security of a portfolio without reading its whole list.
namespace qfile {
namespace {

using namespace records;

// EMASTER's long name for a MASTER entry of directory: from its first record of the entry's number,
// when that names the same symbol.
void AddLongName(std::string_view directory, SecurityEntry& security) {
    const IndexBytes emaster = ReadIndexBytes(directory, SecurityIndex::Emaster, EmasterRecordSize);
    // Without a readable EMASTER the security keeps an empty LongName, EmasterRecord 0 and
    // FieldBits 0, so ListName falls back to Name.
    if (!EmasterReadable(emaster)) {
        return;
    }
    const std::int64_t n = EmasterRecords(emaster);
    for (std::int64_t r = 1; r <= n; ++r) {
        const std::uint8_t* record = RecordAt(emaster, r, EmasterRecordSize);
        if (record[2] != security.FileNumber()) {
            continue;
        }
        // The number alone is not enough: a record with another symbol describes some other
        // security, and its long name must not be attached.
        if (TextView(record + 11, 14) == MasterSymbolForPairing(security.Entry)) {
            security.LongName = std::string(TextView(record + 139, 53));
            security.EmasterRecord = static_cast<std::int32_t>(r);
            security.FieldBits = record[7];
        }
        // Reached on a symbol mismatch too. Only the first record of a number counts, so a later
        // duplicate is not tried even if its symbol would fit.
        return;
    }
}

// The first security of directory's list with the file number, read the way ReadPortfolioIndex
// reads the list.
bool FindByNumber(std::string_view directory, std::uint16_t number, SecurityEntry& security) {
    const IndexBytes master = ReadIndexBytes(directory, SecurityIndex::Master, MasterRecordSize);
    const bool masterRead = MasterReadable(master);
    if (masterRead) {
        const std::int64_t n = MasterRecords(master);
        for (std::int64_t r = 1; r <= n; ++r) {
            const MasterEntry entry = DecodeMasterEntry(RecordAt(master, r, MasterRecordSize));
            // Both tests are needed: an entry that ListsNumber refuses is passed over even when
            // its number agrees, and the search goes on to later records.
            if (entry.FileNumber == number && ListsNumber(entry)) {
                security = FromMaster(entry, static_cast<std::int32_t>(r));
                AddLongName(directory, security);
                return true;
            }
        }
    }
    // Without MASTER, EMASTER's first record of the number; beside it, one with its data file.
    if (!masterRead || ListsEmasterOnly(directory, number)) {
        const IndexBytes emaster = ReadIndexBytes(directory, SecurityIndex::Emaster, EmasterRecordSize);
        if (EmasterReadable(emaster)) {
            const std::int64_t n = EmasterRecords(emaster);
            for (std::int64_t r = 1; r <= n; ++r) {
                const std::uint8_t* record = RecordAt(emaster, r, EmasterRecordSize);
                // The number is a single byte here, so a request for 300 matches no EMASTER record
                // and falls through to XMASTER.
                if (number != 0 && record[2] == number) {
                    security = FromEmaster(DecodeEmasterRecord(record), static_cast<std::int32_t>(r));
                    return true;
                }
            }
        }
    }
    // A number MASTER or EMASTER lists has been found above; XMASTER's first record of it is listed.
    const IndexBytes xmaster = ReadIndexBytes(directory, SecurityIndex::Xmaster, XmasterRecordSize);
    if (XmasterReadable(xmaster)) {
        const std::int64_t n = XmasterRecords(xmaster);
        for (std::int64_t r = 1; r <= n; ++r) {
            const std::uint8_t* record = RecordAt(xmaster, r, XmasterRecordSize);
            // XMASTER's number takes two bytes, low byte first: 300 is stored as 44, 1 (44 + 1 *
            // 256).
            if (LoadU16Le(record + 65) == number) {
                security = FromXmaster(DecodeXmasterRecord(record), static_cast<std::int32_t>(r));
                return true;
            }
        }
    }
    return false;
}

// The first security of directory's list after MASTER's entries that key names: EMASTER's (all of
// them when there is no usable MASTER, else those only it lists that have their data file), then
// XMASTER's.
std::optional<SecurityEntry> ScanAfterMaster(std::string_view directory, std::string_view key) {
    // One flag for each 16-bit value, so any file number read from a record is a valid subscript.
    // A set flag means an earlier record already owns that number.
    std::vector<bool> listed(65536, false);
    const IndexBytes master = ReadIndexBytes(directory, SecurityIndex::Master, MasterRecordSize);
    const bool masterRead = MasterReadable(master);
    if (masterRead) {
        const std::int64_t n = MasterRecords(master);
        for (std::int64_t r = 1; r <= n; ++r) {
            const MasterEntry entry = DecodeMasterEntry(RecordAt(master, r, MasterRecordSize));
            // MASTER's entries are not compared with the key here; they only claim their numbers,
            // so that records repeating them in the other indexes are skipped below.
            if (ListsNumber(entry)) {
                listed[entry.FileNumber] = true;
            }
        }
    }
    const IndexBytes emaster = ReadIndexBytes(directory, SecurityIndex::Emaster, EmasterRecordSize);
    if (EmasterReadable(emaster)) {
        const std::int64_t n = EmasterRecords(emaster);
        for (std::int64_t r = 1; r <= n; ++r) {
            const std::uint8_t* record = RecordAt(emaster, r, EmasterRecordSize);
            const std::uint8_t number = record[2];
            // Number 0 is no security. With a readable MASTER a record must also pass
            // ListsEmasterOnly; without one, the first record of each nonzero number is a
            // candidate.
            if (number == 0 || listed[number] || (masterRead && !ListsEmasterOnly(directory, number))) {
                continue;
            }
            // Claimed before the key is compared, so a duplicate stays hidden even when the first
            // record does not match. If records 2 and 5 both carry number 7, only record 2 can be
            // found.
            listed[number] = true;
            // The long name at offset 139 is not compared here; FindSecurity turns to long names
            // only after the whole walk has failed.
            if (NameOrSymbolMatchesKey(TextView(record + 32, 16), TextView(record + 11, 14), key)) {
                return FromEmaster(DecodeEmasterRecord(record), static_cast<std::int32_t>(r));
            }
        }
    }
    const IndexBytes xmaster = ReadIndexBytes(directory, SecurityIndex::Xmaster, XmasterRecordSize);
    if (XmasterReadable(xmaster)) {
        const std::int64_t n = XmasterRecords(xmaster);
        for (std::int64_t r = 1; r <= n; ++r) {
            const std::uint8_t* record = RecordAt(xmaster, r, XmasterRecordSize);
            const std::uint16_t number = LoadU16Le(record + 65);
            if (number == 0 || listed[number]) {
                continue;
            }
            listed[number] = true;
            // The comparison uses the full 45-byte name field, not the name cut to 16 bytes that
            // the decoded Entry carries.
            if (NameOrSymbolMatchesKey(TextView(record + 16, 45), TextView(record + 1, 14), key)) {
                return FromXmaster(DecodeXmasterRecord(record), static_cast<std::int32_t>(r));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// security is assigned only on the paths that return Success; on failure the caller's value stays
// as it was.
QfStatus FindSecurity(std::string_view directory, std::string_view key, SecurityEntry& security,
                      std::string& entryDirectory) {
    const std::string top = WithTrailingSlash(directory);
    if (const std::optional<std::uint16_t> number = FileNumberKey(key)) {
        // A number that is not listed ends the lookup: there is no search of sub-directories and
        // no attempt to match "@N" as a name.
        if (!FindByNumber(top, *number, security)) {
            return QfStatus::FileNotFound;
        }
        entryDirectory = top;
        return QfStatus::Success;
    }

    std::optional<SecurityEntry> scanned;
    // The found security is kept in scanned because the walk's own outputs, entry and record,
    // describe only a MASTER entry. After Success, scanned therefore tells which kind of hit it
    // was.
    const DirectoryScan scan = [&](const std::string& path, bool) {
        scanned = ScanAfterMaster(path, key);
        return scanned.has_value();
    };
    MasterEntry entry;
    std::int32_t record = 0;
    const QfStatus status = WalkMasterTree(top, key, scan, entry, entryDirectory, &record);
    if (status == QfStatus::Success) {
        if (scanned) {
            security = std::move(*scanned);
        } else {
            security = FromMaster(entry, record);
            // The long name comes from the directory that lists the entry, which may lie below
            // top.
            AddLongName(entryDirectory, security);
        }
        return status;
    }
    // Only a plain "not found" leads on to the long names; any other failure is reported
    // unchanged.
    if (status != QfStatus::FileNotFound || key.empty()) {
        return status;
    }
    // The last resort: a long name of the portfolio's own list.
    PortfolioIndex index;
    if (Failed(ReadPortfolioIndex(top, index))) {
        // The walk's FileNotFound is returned here, not the status of the failed list read.
        return status;
    }
    for (SecurityEntry& candidate : index.Securities) {
        // Sub-directory entries are part of the list but are not securities, so they are skipped.
        // Among equal long names the first in list order wins.
        if (!candidate.IsSubdirectory() && !candidate.LongName.empty() &&
            EqualsNoCase(candidate.LongName, key)) {
            security = std::move(candidate);
            entryDirectory = top;
            return QfStatus::Success;
        }
    }
    return status;
}

}  // namespace qfile
