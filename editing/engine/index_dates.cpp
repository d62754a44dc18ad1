/*
 * Sets first and last dates in the raw bytes of EMASTER and XMASTER and prepares the changed
 * indexes for replacement. ReadIndexSnapshot takes the bytes, AddIndexDates patches a copy in the
 * form each index uses, and AddIndexBytes writes the result and registers it, with its backup, in
 * the ReplacementSet. CheckIndexUnchanged and CheckListedRecord compare a snapshot with the file
 * and with the security list. DatesBeforeFromBackup works the other way and recovers earlier dates
 * from a backup. Record 0 of an index is its header, so securities are numbered from 1.
 */
#include "editing/engine/index_dates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "editing/engine/master_date.h"
#include "editing/engine/replacement_set.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// The most an index with a 16-bit count can hold, its header included.
constexpr std::uint64_t MaxIndexBytes = 65536ULL * qfile::EmasterRecordSize;

// Records 1..n an index's header count and its size allow, as the reader reads them.
std::size_t ListedRecords(const std::vector<std::uint8_t>& bytes, std::size_t count, std::size_t recordSize) {
    // A cut-off last record is dropped by the division, and one whole record is the header: a
    // count of 5 in a file of three whole records gives min(5, 2) = 2. The test for zero keeps the
    // subtraction from wrapping.
    const std::size_t whole = bytes.size() / recordSize;
    return std::min(count, whole > 0 ? whole - 1 : 0);
}

std::size_t RecordSizeOf(qfile::SecurityIndex index) {
    return index == qfile::SecurityIndex::Xmaster ? qfile::XmasterRecordSize : qfile::EmasterRecordSize;
}

// Stores the float's bit pattern, not a converted integer. A seven-digit YYYMMDD stays below 2^24
// (9991231 < 16777216), so a float holds it exactly.
void PutIeee(std::uint8_t* to, float value) {
    qfile::StoreU32Le(to, std::bit_cast<std::uint32_t>(value));
}

std::uint32_t FullDate(qfile::DayNumber day) {
    return static_cast<std::uint32_t>(qfile::YyyymmddFromFileDate(qfile::FileDateFromDayNumber(day)));
}

}  // namespace

void SetEmasterDates(std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber, std::string_view symbol,
                     const IndexDates& dates) {
    std::vector<std::uint8_t>& result = emaster;
    constexpr auto size = static_cast<std::size_t>(qfile::EmasterRecordSize);
    // The count is read from the header, so a buffer without a whole header is left as it is.
    if (emaster.size() < size) {
        return;
    }
    const std::size_t records = ListedRecords(emaster, qfile::LoadU16Le(emaster.data()), size);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* record = result.data() + r * size;
        // The number is a single byte here, so it cannot identify a security alone: file 300
        // arrives from AddIndexDates as 44, and only the symbol keeps the record of file 44 from
        // getting its dates.
        if (record[2] != fileNumber || qfile::IndexText(record + 11, 14) != symbol) {
            continue;
        }
        if (dates.First) {
            PutIeee(record + qfile::EmasterFirstDateOffset, qfile::FileDateFromDayNumber(dates.First->Day));
            // Without a time the stored time bytes keep their old value, even though the date
            // changes.
            if (dates.First->Time) {
                PutIeee(record + qfile::EmasterFirstTimeOffset, *dates.First->Time);
            }
        }
        if (dates.Last) {
            PutIeee(record + qfile::EmasterLastDateOffset, qfile::FileDateFromDayNumber(dates.Last->Day));
            if (dates.Last->Time) {
                PutIeee(record + qfile::EmasterLastTimeOffset, *dates.Last->Time);
            }
        }
    }
}

// Works on a copy, because AddIndexBytes compares the result with the untouched snapshot to see
// whether anything changed.
std::vector<std::uint8_t> WithEmasterDates(const std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber,
                                           std::string_view symbol, const IndexDates& dates) {
    std::vector<std::uint8_t> result = emaster;
    SetEmasterDates(result, fileNumber, symbol, dates);
    return result;
}

std::unordered_map<std::uint16_t, std::vector<std::size_t>> XmasterRecordsByNumber(
    const std::vector<std::uint8_t>& xmaster) {
    std::unordered_map<std::uint16_t, std::vector<std::size_t>> byNumber;
    constexpr auto size = static_cast<std::size_t>(qfile::XmasterRecordSize);
    if (xmaster.size() < size) {
        return byNumber;
    }
    // XMASTER keeps its count at offset 10, where EMASTER has it at 0.
    const std::size_t records = ListedRecords(xmaster, qfile::LoadU16Le(xmaster.data() + 10), size);
    for (std::size_t r = 1; r <= records; ++r) {
        // Several records may share a number; all are kept, in ascending order. Setting dates
        // alters neither the count nor the numbers, so one map serves many SetXmasterRecordDates
        // calls on the same bytes.
        byNumber[qfile::LoadU16Le(xmaster.data() + r * size + 65)].push_back(r);
    }
    return byNumber;
}

void SetXmasterRecordDates(std::vector<std::uint8_t>& xmaster, const std::vector<std::size_t>& records,
                           const IndexDates& dates) {
    constexpr auto size = static_cast<std::size_t>(qfile::XmasterRecordSize);
    for (const std::size_t r : records) {
        // Record r ends at (r + 1) * size; one that does not lie wholly within the bytes is
        // skipped, so a list made from a longer index cannot cause a write past the end.
        if ((r + 1) * size > xmaster.size()) {
            continue;
        }
        std::uint8_t* record = xmaster.data() + r * size;
        if (dates.First) {
            const std::uint32_t value = FullDate(dates.First->Day);
            // The copy at 104 follows only where it held the first date; elsewhere it is "unset".
            if (qfile::LoadU32Le(record + qfile::XmasterFirstDateCopyOffset) ==
                qfile::LoadU32Le(record + qfile::XmasterFirstDateOffset)) {
                qfile::StoreU32Le(record + qfile::XmasterFirstDateCopyOffset, value);
            }
            // Must follow the comparison above, which needs the old first date: stored earlier, it
            // would leave a copy of the old date behind.
            qfile::StoreU32Le(record + qfile::XmasterFirstDateOffset, value);
        }
        if (dates.Last) {
            qfile::StoreU32Le(record + qfile::XmasterLastDateOffset, FullDate(dates.Last->Day));
        }
    }
}

void SetXmasterDates(std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber, const IndexDates& dates) {
    const auto byNumber = XmasterRecordsByNumber(xmaster);
    if (const auto found = byNumber.find(fileNumber); found != byNumber.end()) {
        SetXmasterRecordDates(xmaster, found->second, dates);
    }
}

std::vector<std::uint8_t> WithXmasterDates(const std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber,
                                           const IndexDates& dates) {
    std::vector<std::uint8_t> result = xmaster;
    SetXmasterDates(result, fileNumber, dates);
    return result;
}

StepStatus ReadIndexSnapshot(OpenFile& file, qfile::SecurityIndex index, IndexSnapshot& snapshot) {
    snapshot = IndexSnapshot{};
    snapshot.Index = index;
    snapshot.Name = file.Name();
    StepStatus status = file.StatRegular(snapshot.Info);
    if (!status.Ok()) {
        return status;
    }
    // The cap bounds the memory used whatever size the file claims. Bytes beyond it are not in the
    // snapshot; AddIndexBytes copies them straight from the file.
    const auto size =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(snapshot.Info.st_size), MaxIndexBytes);
    snapshot.Bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    status = file.ReadAt(snapshot.Bytes.data(), snapshot.Bytes.size(), 0, got);
    // Fewer bytes than the status promised means the file shrank between the two calls.
    if (status.Ok() && got < snapshot.Bytes.size()) {
        status = ChangedByAnotherProgram(snapshot.Name);
    }
    // Guarantees a whole header to anyone who uses a snapshot read with success.
    if (status.Ok() && snapshot.Bytes.size() < RecordSizeOf(index)) {
        status = StepFailed(StepError::ReadFailed, snapshot.Name + " is shorter than its header");
    }
    return status;
}

StepStatus CheckIndexUnchanged(OpenFile& file, const IndexSnapshot& snapshot) {
    if (!StillSameFile(file, snapshot.Info)) {
        return ChangedByAnotherProgram(snapshot.Name);
    }
    // A write can leave size and modification time as they were, so the bytes are read again and
    // compared as well.
    std::vector<std::uint8_t> bytes(snapshot.Bytes.size());
    std::size_t got = 0;
    const StepStatus status = file.ReadAt(bytes.data(), bytes.size(), 0, got);
    if (!status.Ok()) {
        return status;
    }
    return got == bytes.size() && bytes == snapshot.Bytes ? StepStatus{}
                                                          : ChangedByAnotherProgram(snapshot.Name);
}

StepStatus CheckListedRecord(const IndexSnapshot& snapshot, const qfile::SecurityEntry& security) {
    const std::size_t size = RecordSizeOf(snapshot.Index);
    const auto record = static_cast<std::size_t>(security.Record);
    // The security's record position is used directly, so it must come from the same index as the
    // snapshot. Position 0 is the header and can describe no security; record 3 needs four whole
    // records in the bytes.
    if (record == 0 || (record + 1) * size > snapshot.Bytes.size()) {
        return ChangedByAnotherProgram(snapshot.Name);
    }
    const std::uint8_t* bytes = snapshot.Bytes.data() + record * size;
    // XMASTER has a two-byte number at 65 and field bits at 70; EMASTER has a one-byte number at 2
    // and a field count at 6, so there a number above 255 never matches.
    const bool same =
        snapshot.Index == qfile::SecurityIndex::Xmaster
            ? qfile::LoadU16Le(bytes + 65) == security.FileNumber() && bytes[70] == security.FieldBits
            : bytes[2] == security.FileNumber() && bytes[6] == security.Entry.FieldCount;
    return same ? StepStatus{} : ChangedByAnotherProgram(snapshot.Name);
}

StepStatus AddIndexDates(ReplacementSet& set, std::vector<IndexRead>& indexes,
                         const qfile::SecurityEntry& security, const IndexDates& dates,
                         std::vector<std::unique_ptr<ReplacementFile>>& newFiles,
                         std::vector<std::string>& changed) {
    if (!dates.Any()) {
        return {};
    }
    const auto number = security.FileNumber();
    for (IndexRead& index : indexes) {
        const IndexSnapshot& snapshot = index.Snapshot;
        std::vector<std::uint8_t> updated;
        if (snapshot.Index == qfile::SecurityIndex::Xmaster) {
            updated = WithXmasterDates(snapshot.Bytes, number, dates);
        } else {
            // A MASTER security's EMASTER record names MASTER's symbol; EMASTER's own its own.
            const std::string symbol = security.Index == qfile::SecurityIndex::Master
                                           ? qfile::EmasterSymbolOf(security.Entry)
                                           : security.Symbol;
            updated = WithEmasterDates(snapshot.Bytes, static_cast<std::uint8_t>(number), symbol, dates);
        }
        const StepStatus status = AddIndexBytes(set, index, updated, newFiles, changed);
        // An early return can leave earlier indexes already in set and newFiles, so only a
        // successful result stands for the complete group.
        if (!status.Ok()) {
            return status;
        }
    }
    return {};
}

// updated must be as long as the snapshot's bytes, since copying the rest of the file starts at
// updated.size().
StepStatus AddIndexBytes(ReplacementSet& set, IndexRead& index, const std::vector<std::uint8_t>& updated,
                         std::vector<std::unique_ptr<ReplacementFile>>& newFiles,
                         std::vector<std::string>& changed) {
    const IndexSnapshot& snapshot = index.Snapshot;
    if (updated == snapshot.Bytes) {
        return {};
    }
    {
        const std::string& name = snapshot.Name;
        const DirectoryHandle& directory = index.File->Directory();
        // Renaming a file over another needs write permission on the directory, not on the file
        // replaced. Without this check a read-only index would be replaced all the same.
        if (directory.Files().Access(directory.Fd(), name, W_OK) != 0) {
            return StepFailedErrno(StepError::NotPermitted,
                                   "you may not change " + name + "; the change would replace it");
        }
        // Held by pointer, so the object given to set stays where it is when newFiles grows. It is
        // added before Create, so after a failed step it still has an owner that removes the
        // working file.
        newFiles.push_back(
            std::make_unique<ReplacementFile>(index.File->Directory(), name + "." + InCaseOf(name, "NEW")));
        ReplacementFile& newFile = *newFiles.back();
        StepStatus status = newFile.Create();
        if (status.Ok()) {
            status = newFile.Append(updated.data(), updated.size());
        }
        if (status.Ok()) {
            // Whatever lies past what was read (nothing, for an index of a sound size) as it is.
            status = CopyRange(*index.File, updated.size(), static_cast<std::uint64_t>(snapshot.Info.st_size),
                               newFile);
        }
        if (status.Ok()) {
            status = newFile.Finish(OwnershipOf(snapshot.Info));
        }
        if (!status.Ok()) {
            return status;
        }
        set.AddWritten(newFile, name);
        // The digest covers the index as it stands, over the size seen when the snapshot was
        // taken, and goes to set with that status to describe the file that becomes the backup.
        ContentDigest digest;
        status = index.File->Digest(static_cast<std::uint64_t>(snapshot.Info.st_size), digest);
        if (status.Ok()) {
            status = set.AddSameAs(*index.File, snapshot.Info, name + "." + InCaseOf(name, "TMB"),
                                   name + "." + InCaseOf(name, "BAK"), digest);
        }
        if (!status.Ok()) {
            return status;
        }
        // Reached only when both the new index and its backup are registered, so changed never
        // names an index that was half added.
        changed.push_back(name);
    }
    return {};
}

namespace {

struct ByteRange {
    std::size_t From;
    std::size_t To;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> DatesBeforeFromBackup(const DirectoryHandle& folder,
                                                               const std::string& name,
                                                               qfile::SecurityIndex index,
                                                               const std::vector<std::uint8_t>& current,
                                                               std::uint16_t fileNumber) {
    std::size_t size = qfile::MasterRecordSize;
    // Ranges are half open and relative to the record; these defaults are MASTER's, covering bytes
    // 25 to 32. For XMASTER they come to 104 to 111 and 116 to 119, so a difference at 112 rejects
    // the backup.
    std::vector<ByteRange> dates = {{25, 33}};
    if (index == qfile::SecurityIndex::Emaster) {
        size = qfile::EmasterRecordSize;
        dates = {{qfile::EmasterFirstDateOffset, qfile::EmasterLastTimeOffset + 4}, {126, 130}};
    } else if (index == qfile::SecurityIndex::Xmaster) {
        size = qfile::XmasterRecordSize;
        dates = {{qfile::XmasterFirstDateCopyOffset, qfile::XmasterFirstDateOffset + 4},
                 {qfile::XmasterLastDateOffset, qfile::XmasterLastDateOffset + 4}};
    }
    const auto numberOf = [&](const std::uint8_t* record) -> std::uint16_t {
        return index == qfile::SecurityIndex::Master    ? record[0]
               : index == qfile::SecurityIndex::Emaster ? record[2]
                                                        : qfile::LoadU16Le(record + 65);
    };
    OpenFile backup(folder, SiblingName(name, "BAK"));
    struct stat info {};
    // The backup may be longer than current, as when only MASTER's counted bytes are given; just
    // the first current.size() bytes are compared.
    if (!backup.OpenRead().Ok() || !backup.StatRegular(info).Ok() ||
        static_cast<std::uint64_t>(info.st_size) < current.size() || current.size() < size) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(current.size());
    std::size_t got = 0;
    if (!backup.ReadAt(bytes.data(), bytes.size(), 0, got).Ok() || got != bytes.size()) {
        return std::nullopt;
    }
    bool differs = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == current[at]) {
            continue;
        }
        const std::size_t record = at / size;
        const std::size_t within = at % size;
        const bool isDate = std::any_of(dates.begin(), dates.end(), [&](const ByteRange& range) {
            return within >= range.From && within < range.To;
        });
        // The order of the tests matters: the number lies before every date range in its record,
        // so once isDate holds it can be read even from a cut-off last record. Taking it from
        // current is enough, because a backup with another number there differs outside the date
        // ranges and is refused.
        if (record == 0 || !isDate || numberOf(current.data() + record * size) != fileNumber) {
            return std::nullopt;
        }
        differs = true;
    }
    // A backup identical to current shows no earlier dates, so it gives nullopt as well.
    return differs ? std::optional<std::vector<std::uint8_t>>(std::move(bytes)) : std::nullopt;
}

}  // namespace editing
