#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editing/engine/file_steps.h"
#include "qfile/date_time.h"
#include "qfile/portfolio_index.h"

// Every index that lists a security kept in step with its data file: when a change moves the first or
// last bar, MASTER (MBF YYYMMDD; see master_date.h), EMASTER (IEEE YYYMMDD, and HHMMSS for a file with
// times) and XMASTER (YYYYMMDD) each get the new date in their own form, replaced as part of the same
// change (<index>.NEW becomes the index, the index as it was becomes <index>.BAK); no other byte of an
// index changes.
namespace editing {

class ReplacementSet;

// A first or last bar as the indexes record it.
struct BarStamp {
    qfile::DayNumber Day = 0;
    std::optional<float> Time;  // HHMMSS, for a file with times
};

struct IndexDates {
    std::optional<BarStamp> First;
    std::optional<BarStamp> Last;

    bool Any() const { return First.has_value() || Last.has_value(); }
};

// EMASTER's bytes with the dates (offsets 64 and 72) and, where given, the times (68 and 76) set in
// every record (1..its count) of the file number whose symbol is symbol. Every other byte stays.
std::vector<std::uint8_t> WithEmasterDates(const std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber,
                                           std::string_view symbol, const IndexDates& dates);
// The same in place, for a change that sets the dates of many securities.
void SetEmasterDates(std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber, std::string_view symbol,
                     const IndexDates& dates);

// XMASTER's bytes with the dates set in every record (1..its count) of the file number: the first date
// at 108 (and at 104 when that held the old first date), the last at 116. Every other byte stays.
std::vector<std::uint8_t> WithXmasterDates(const std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber,
                                           const IndexDates& dates);
void SetXmasterDates(std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber, const IndexDates& dates);
// The records (1..its count) of each file number, for a change that sets the dates of many
// securities; and the dates set in such records as SetXmasterDates sets them.
std::unordered_map<std::uint16_t, std::vector<std::size_t>> XmasterRecordsByNumber(
    const std::vector<std::uint8_t>& xmaster);
void SetXmasterRecordDates(std::vector<std::uint8_t>& xmaster, const std::vector<std::size_t>& records,
                           const IndexDates& dates);

// An EMASTER or XMASTER as a change read it, whole (such an index is at most a few megabytes).
struct IndexSnapshot {
    qfile::SecurityIndex Index = qfile::SecurityIndex::Emaster;
    std::string Name;
    struct stat Info {};
    std::vector<std::uint8_t> Bytes;
};

// One index a change may replace: the open file and what was read of it.
struct IndexRead {
    std::unique_ptr<OpenFile> File;
    IndexSnapshot Snapshot;
};

StepStatus ReadIndexSnapshot(OpenFile& file, qfile::SecurityIndex index, IndexSnapshot& snapshot);
// Whether file is still the one the snapshot was read from, with the same size, time and bytes;
// ChangedElsewhere when another program changed it.
StepStatus CheckIndexUnchanged(OpenFile& file, const IndexSnapshot& snapshot);

// Whether the record the list found a security at still describes it in the index as read: the same
// file number and field layout. ChangedElsewhere when not.
StepStatus CheckListedRecord(const IndexSnapshot& snapshot, const qfile::SecurityEntry& security);

// Adds to set, for each index read that lists security and whose bytes the dates change, the index
// with the dates (written to <index>.NEW) and the index as it is, to become <index>.BAK. newFiles keeps
// the working files until the set is committed; changed receives the names of the indexes replaced.
StepStatus AddIndexDates(ReplacementSet& set, std::vector<IndexRead>& indexes,
                         const qfile::SecurityEntry& security, const IndexDates& dates,
                         std::vector<std::unique_ptr<ReplacementFile>>& newFiles,
                         std::vector<std::string>& changed);

// The index as it was before the last change of the security's dates, where its backup shows it: the
// backup (<index>.BAK, read through folder) holds the same bytes as current (an index's bytes, or
// MASTER's counted ones) but for date fields of the records of that file number. nullopt when it
// holds anything else, or is missing: the backup is then another change's.
std::optional<std::vector<std::uint8_t>> DatesBeforeFromBackup(const DirectoryHandle& folder,
                                                               const std::string& name,
                                                               qfile::SecurityIndex index,
                                                               const std::vector<std::uint8_t>& current,
                                                               std::uint16_t fileNumber);

// Adds to set the index with the given bytes (the index's size; what lies past them as it is) and the
// index as it is, to become its backup; changed gets its name. Nothing when the bytes are the same.
StepStatus AddIndexBytes(ReplacementSet& set, IndexRead& index, const std::vector<std::uint8_t>& updated,
                         std::vector<std::unique_ptr<ReplacementFile>>& newFiles,
                         std::vector<std::string>& changed);

}  // namespace editing
