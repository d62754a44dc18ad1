/*
 * Carries a security's new first and last dates into the index files that list it. The byte
 * functions work on a whole file in memory: each copies the old bytes, patches the matching
 * records and returns the copy. IndexDatesUpdate picks the indexes by where the security is
 * listed, wraps the matching function in a transform for each and keeps the pending updates in
 * m_updates. Prepare comes first, Commit then puts the files in place in the same order, and
 * RestoreAfter walks that list when a step fails.
 */
#include "editing/index_dates.h"

#include <bit>
#include <cstring>

#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"
#include "qfile/xmaster.h"

namespace editing {
namespace {

// Records 1..n an index's header count and its size allow, as the reader reads them.
std::size_t ListedRecords(const std::vector<std::uint8_t>& bytes, std::size_t count, std::size_t recordSize) {
    // Record 0 is the header, so a file of 3 whole records lists at most 2, even when its header
    // says 5. The cut keeps the loops inside the buffer, and a partial record at the end is
    // dropped by the division.
    const std::size_t whole = bytes.size() / recordSize;
    return std::min(count, whole > 0 ? whole - 1 : 0);
}

// The float's bits are stored unchanged, low byte first whatever the host's own order.
void PutIeee(std::uint8_t* to, float value) {
    qfile::StoreU32Le(to, std::bit_cast<std::uint32_t>(value));
}

std::vector<std::uint8_t> WithMasterBytes(const std::vector<std::uint8_t>& master, std::uint8_t fileNumber,
                                          const IndexDates& dates) {
    // A date not given stays nullopt, which tells WithMasterDates to leave that field alone. Only
    // the day is used; a time in the stamp has no place in MASTER.
    const std::optional<MbfBytes> first =
        dates.First ? std::optional(MbfDate(dates.First->Day)) : std::nullopt;
    const std::optional<MbfBytes> last = dates.Last ? std::optional(MbfDate(dates.Last->Day)) : std::nullopt;
    return WithMasterDates(master, fileNumber, first, last);
}

}  // namespace

std::vector<std::uint8_t> WithEmasterDates(const std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber,
                                           std::string_view symbol, const IndexDates& dates) {
    std::vector<std::uint8_t> result = emaster;
    constexpr auto size = static_cast<std::size_t>(qfile::EmasterRecordSize);
    // The header count can only be read from a file that holds a whole header; a shorter one comes
    // back unchanged.
    if (emaster.size() < size) {
        return result;
    }
    const std::size_t records = ListedRecords(emaster, qfile::LoadU16Le(emaster.data()), size);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* record = result.data() + r * size;
        // The number alone does not settle the match: a record with the same number but another
        // symbol keeps its dates. There is no early exit, so duplicates of a matching record are
        // all updated.
        if (record[2] != fileNumber || qfile::IndexText(record + 11, 14) != symbol) {
            continue;
        }
        if (dates.First) {
            PutIeee(record + qfile::EmasterFirstDateOffset, qfile::FileDateFromDayNumber(dates.First->Day));
            // Without a time in the stamp the record's old time bytes stay, even though its date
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
    return result;
}

std::vector<std::uint8_t> WithXmasterDates(const std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber,
                                           const IndexDates& dates) {
    std::vector<std::uint8_t> result = xmaster;
    constexpr auto size = static_cast<std::size_t>(qfile::XmasterRecordSize);
    if (xmaster.size() < size) {
        return result;
    }
    const std::size_t records = ListedRecords(xmaster, qfile::LoadU16Le(xmaster.data() + 10), size);
    for (std::size_t r = 1; r <= records; ++r) {
        std::uint8_t* record = result.data() + r * size;
        // XMASTER is matched by its two-byte file number alone; no symbol is compared here.
        if (qfile::LoadU16Le(record + 65) != fileNumber) {
            continue;
        }
        if (dates.First) {
            // The day passes through the file form first: 31 December 1999 is 991231 there and
            // 19991231 once converted for XMASTER.
            const auto value = static_cast<std::uint32_t>(
                qfile::YyyymmddFromFileDate(qfile::FileDateFromDayNumber(dates.First->Day)));
            // The copy at 104 follows only where it held the first date; elsewhere it is "unset".
            if (qfile::LoadU32Le(record + qfile::XmasterFirstDateCopyOffset) ==
                qfile::LoadU32Le(record + qfile::XmasterFirstDateOffset)) {
                qfile::StoreU32Le(record + qfile::XmasterFirstDateCopyOffset, value);
            }
            // Written after the copy, because the comparison above needs the old first date still
            // in its field.
            qfile::StoreU32Le(record + qfile::XmasterFirstDateOffset, value);
        }
        if (dates.Last) {
            qfile::StoreU32Le(record + qfile::XmasterLastDateOffset,
                              static_cast<std::uint32_t>(qfile::YyyymmddFromFileDate(
                                  qfile::FileDateFromDayNumber(dates.Last->Day))));
        }
    }
    return result;
}

IndexDatesUpdate::IndexDatesUpdate(FileLayer& files, const DirectoryHandle& directory)
    : m_files(files), m_directory(directory) {}

StepStatus IndexDatesUpdate::Prepare(const qfile::SecurityEntry& security, const IndexDates& masterDates,
                                     const IndexDates& dates) {
    // Each call starts a fresh set, so updates left from an earlier Prepare can no longer be
    // committed or restored.
    m_updates.clear();
    // The index files as the reader finds them, in any letter case.
    auto prepare = [this](qfile::SecurityIndex index, const IndexFileUpdate::Transform& transform,
                          std::size_t headerSize, bool keepUnchanged, bool required) -> StepStatus {
        const std::optional<std::string> path =
            qfile::FindFileNoCase(m_directory.Path(), qfile::IndexFileName(index));
        if (!path) {
            // Only an index the security cannot do without makes its absence a failure. For a
            // MASTER security a missing EMASTER counts as success and adds no update.
            if (required) {
                return StepFailed(StepError::OpenFailed, std::string(qfile::IndexFileName(index)) +
                                                             " is missing in " + m_directory.Path());
            }
            return {};
        }
        // Built directly inside the deque, since an update cannot be moved. It stays in the list
        // even when its own Prepare fails; RestoreAfter passes over it because it was not
        // committed.
        m_updates.emplace_back(m_files, m_directory, FileNameOf(*path));
        return m_updates.back().Prepare(transform, headerSize, keepUnchanged);
    };
    const auto number = security.FileNumber();
    StepStatus status;
    switch (security.Index) {
        case qfile::SecurityIndex::Master: {
            // MASTER has its own set of dates, so it may be skipped while EMASTER is still
            // updated: status starts out as success.
            if (masterDates.Any()) {
                status = prepare(
                    qfile::SecurityIndex::Master,
                    [&](const std::vector<std::uint8_t>& old) {
                        return WithMasterBytes(old, static_cast<std::uint8_t>(number), masterDates);
                    },
                    qfile::MasterRecordSize, true, true);
            }
            // EMASTER follows only when MASTER was prepared without failure and the security has
            // an EMASTER record. The symbol to match is derived from the MASTER entry, not taken
            // from security.Symbol.
            if (status.Ok() && dates.Any() && security.EmasterRecord != 0) {
                const std::string symbol = qfile::EmasterSymbolOf(security.Entry);
                status = prepare(
                    qfile::SecurityIndex::Emaster,
                    [&](const std::vector<std::uint8_t>& old) {
                        return WithEmasterDates(old, static_cast<std::uint8_t>(number), symbol, dates);
                    },
                    qfile::EmasterRecordSize, false, false);
            }
            break;
        }
        case qfile::SecurityIndex::Emaster:
            if (dates.Any()) {
                status = prepare(
                    qfile::SecurityIndex::Emaster,
                    [&](const std::vector<std::uint8_t>& old) {
                        return WithEmasterDates(old, static_cast<std::uint8_t>(number), security.Symbol,
                                                dates);
                    },
                    qfile::EmasterRecordSize, false, true);
            }
            break;
        case qfile::SecurityIndex::Xmaster:
            if (dates.Any()) {
                status = prepare(
                    qfile::SecurityIndex::Xmaster,
                    [&](const std::vector<std::uint8_t>& old) {
                        return WithXmasterDates(old, number, dates);
                    },
                    qfile::XmasterRecordSize, false, true);
            }
            break;
    }
    return status;
}

// Indexes already replaced stay replaced when a later one fails. Nothing is rolled back here, so
// the caller has to pass the failure on to RestoreAfter.
StepStatus IndexDatesUpdate::Commit() {
    for (IndexFileUpdate& update : m_updates) {
        StepStatus status = update.Commit();
        if (!status.Ok()) {
            return status;
        }
    }
    return {};
}

void IndexDatesUpdate::RestoreAfter(StepStatus& failure) {
    for (IndexFileUpdate& update : m_updates) {
        // An index that was not committed still has its old contents in place and needs no write.
        if (!update.Committed()) {
            continue;
        }
        const StepStatus restored = update.Restore();
        if (!restored.Ok()) {
            // Only the reason grows; the error kind of the first failure is kept, and the loop
            // goes on so that one failed restore does not leave the other indexes changed.
            failure.Reason += "; the dates in " + update.Name() +
                              " were changed and could not be put back (" + restored.Reason + "); " +
                              update.BackupName() + " holds " + update.Name() + " as it was";
        }
    }
}

std::vector<std::string> IndexDatesUpdate::Changed() const {
    std::vector<std::string> names;
    for (const IndexFileUpdate& update : m_updates) {
        if (update.Changed()) {
            names.push_back(update.Name());
        }
    }
    return names;
}

}  // namespace editing
