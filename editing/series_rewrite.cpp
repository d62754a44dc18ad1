/*
 * Changes or deletes bars of one security by writing complete new files next to the old ones and
 * then renaming them into place. RewriteSeriesDetailed copies the data file for the backup, has
 * WriteChangedCopy stream the records into a second copy, and for a delete that moves an end of
 * the series prepares new index dates. Only after a sync are the backup, the index and the data
 * put in place, in that order. Each step hands back a StepStatus, which ends the run on failure
 * and is turned into a RewriteResult by ResultOf. RewriteSeries reduces the outcome to a 16-bit
 * status code.
 */
#include "editing/series_rewrite.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "editing/file_steps.h"
#include "editing/master_date.h"
#include "editing/record_edit.h"
#include "editing/security_files.h"
#include "qfile/data_file.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/status.h"

namespace editing {
namespace {

// An upper limit: WriteChangedCopy rounds it down to whole records.
constexpr std::size_t ReadBlockSize = 64 * 1024;

std::string DateText(qfile::DayNumber day) {
    return qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-');
}

// NoBackup and OpenFailed share one result. The switch has no default, so a compiler can warn
// about an enumerator left out; the return after it serves values outside the enumeration.
RewriteResult ResultOf(StepError error) {
    switch (error) {
        case StepError::None:
            return RewriteResult::Done;
        case StepError::NotListed:
            return RewriteResult::SecurityNotFound;
        case StepError::MasterUnreadable:
            return RewriteResult::MasterUnreadable;
        case StepError::LayoutUnreadable:
            return RewriteResult::LayoutUnreadable;
        case StepError::LayoutRefused:
            return RewriteResult::LayoutRefused;
        case StepError::OpenFailed:
        case StepError::NoBackup:
            return RewriteResult::OpenFailed;
        case StepError::ReadFailed:
            return RewriteResult::ReadFailed;
        case StepError::WriteFailed:
            return RewriteResult::WriteFailed;
        case StepError::RenameFailed:
            return RewriteResult::RenameFailed;
        case StepError::DeleteRejected:
            return RewriteResult::DeleteRejected;
        case StepError::ValueOutOfRange:
            return RewriteResult::ValueOutOfRange;
    }
    return RewriteResult::WriteFailed;
}

// F<n>.DAT as it is, copied to F<n>.TMB; it becomes F<n>.BAK only when the change is made, so a
// rewrite that fails or is refused keeps the previous backup, the state an undo restores.
StepStatus Backup(FileLayer& files, const DirectoryHandle& directory, const SecurityFiles& security,
                  ReplacementFile& copy, mode_t& mode) {
    InputFile data(files, directory, security.DataName);
    // mode goes back to the caller by reference, which then creates the changed copy with it.
    const StepStatus status = OpenRegularFile(data, true, mode);
    return status.Ok() ? CopyRestInto(data, copy, mode) : status;
}

// What a pass over the records found out about a delete.
struct DeleteFacts {
    bool DayFound = false;  // a bar carries FromDay itself
    bool FirstBarRemoved = false;
    // Set by each removed bar and cleared by each kept one, so after the pass it tells about the
    // last bar of the file.
    bool LastBarRemoved = false;
    std::int32_t BarsKept = 0;
    // This day and the next field have a meaning only when BarsKept is above 0.
    qfile::DayNumber FirstKeptDay = 0;
    qfile::DayNumber LastKeptDay = 0;
};

// Writes the changed copy of F<n>.DAT into output: the header, then every record, either as read or
// with the action applied to its value fields, then any partial record at the end as it is.
StepStatus WriteChangedCopy(FileLayer& files, const DirectoryHandle& directory, const SecurityFiles& security,
                            const EditRequest& request, ReplacementFile& output, RewriteOutcome& outcome,
                            DeleteFacts& facts) {
    InputFile data(files, directory, security.DataName);
    StepStatus status = data.Open();
    if (!status.Ok()) {
        return status;
    }
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    std::vector<std::uint8_t> header(length);
    std::size_t got = 0;
    status = data.Read(header.data(), length, got);
    if (!status.Ok()) {
        return status;
    }
    // The header takes up the room of one whole record, so a shorter file has no complete header
    // to copy.
    if (got < length) {
        return StepFailed(StepError::ReadFailed, security.DataName + " is shorter than its header");
    }
    const std::uint16_t lastRecord = qfile::LoadU16Le(header.data() + 2);
    status = output.Append(header.data(), length);

    const bool deleting = request.Action == EditAction::DeleteBars;
    const std::int16_t dateColumn = security.Layout.Column[qfile::FieldDate];
    // Columns count from 1 and each field takes 4 bytes, so column 1 is at offset 0 and column 3
    // at offset 8. The layout must have a DATE column: 0 would put the offset before the record.
    const std::size_t dateOffset = 4 * static_cast<std::size_t>(dateColumn - 1);
    // Bars of one day follow each other: a DATE field equal to the previous one has its day.
    std::uint8_t lastDate[4] = {};
    // Makes the first record decode its date even when its DATE bytes are all zero, which is what
    // lastDate starts with.
    bool haveLastDate = false;
    qfile::DayNumber lastDay = 0;

    // The block holds whole records, so none is split between two reads. With 28-byte records it
    // is 2340 * 28 = 65520 bytes.
    std::vector<std::uint8_t> block((ReadBlockSize / length) * length);
    std::int32_t recordNumber = 0;  // of the header; bars are records 1 .. lastRecord - 1
    while (status.Ok()) {
        status = data.Read(block.data(), block.size(), got);
        if (!status.Ok()) {
            break;
        }
        // With 28-byte records, a last read of 100 bytes gives 84 bytes of whole records and 16
        // left over.
        const std::size_t whole = got - got % length;
        // Records are edited in place; a delete moves the kept ones up over the removed.
        std::size_t kept = 0;
        for (std::size_t offset = 0; offset < whole; offset += length) {
            std::uint8_t* record = block.data() + offset;
            ++recordNumber;
            // Records beyond the header's count are edited or dropped like the others and count in
            // RecordsInRange, but stay out of BarsRemoved and the facts. Otherwise the new header
            // count would come out too low.
            const bool isBar = recordNumber < lastRecord;
            if (!haveLastDate || std::memcmp(lastDate, record + dateOffset, 4) != 0) {
                std::memcpy(lastDate, record + dateOffset, 4);
                haveLastDate = true;
                lastDay = RecordDay(record, security.Layout);
            }
            const qfile::DayNumber day = lastDay;
            const bool inRange = DayInRange(request, day) && TimeMatches(request, record, security.Layout);
            if (inRange) {
                ++outcome.RecordsInRange;
            }
            if (deleting) {
                if (inRange) {
                    if (isBar) {
                        ++outcome.BarsRemoved;
                        facts.DayFound = facts.DayFound || day == request.FromDay;
                        facts.FirstBarRemoved = facts.FirstBarRemoved || recordNumber == 1;
                        facts.LastBarRemoved = true;
                    }
                    // kept does not advance here, so the next kept record takes this one's place.
                    continue;
                }
                if (isBar) {
                    facts.LastBarRemoved = false;
                    if (facts.BarsKept == 0) {
                        facts.FirstKeptDay = day;
                    }
                    facts.LastKeptDay = day;
                    ++facts.BarsKept;
                }
                // kept equals offset until the first removal in the block. With 28-byte records
                // and the second one removed, the third moves from offset 56 to 28.
                if (kept != offset) {
                    std::memmove(block.data() + kept, record, length);
                }
            } else if (inRange) {
                qfile::FieldKind refused = qfile::FieldOpen;
                // One value that does not fit gives up the whole copy. Earlier records were
                // changed only in the block and in output, so F<n>.DAT still has its old values.
                if (!ApplyValues(request, security.Layout, record, &refused)) {
                                return StepFailed(
                        StepError::ValueOutOfRange,
                        std::string("the new ") + qfile::FieldKindNames[refused] + " of the bar dated " +
                            DateText(day) +
                            " does not fit the data file's number format (too large, or not a number)");
                }
            }
            kept += length;
        }
        status = output.Append(block.data(), kept);
        // A read that does not fill the block is taken as the end of the file. When the file ends
        // exactly with a block, the next pass reads 0 bytes and ends here.
        if (status.Ok() && got < block.size()) {
            // A partial record at the end is kept as it is.
            status = output.Append(block.data() + whole, got - whole);
            break;
        }
    }
    if (!status.Ok()) {
        return status;
    }
    // The header went out with the old number, since the removals are known only after the pass.
    // The number is one more than the bars: 10 bars are stored as 11, and removing 3 patches bytes
    // 2 and 3 to 8.
    if (deleting && outcome.BarsRemoved > 0) {
        std::uint8_t count[2];
        qfile::StoreU16Le(count, static_cast<std::uint16_t>(lastRecord - outcome.BarsRemoved));
        status = output.Patch(2, count, sizeof count);
    }
    return status;
}

}  // namespace

// Up to the first PutInPlaceOf, F<n>.DAT and F<n>.BAK keep their contents, so a refusal or failure
// before it costs only the working files. New checks that can refuse the change belong before that
// point.
RewriteOutcome RewriteSeriesDetailed(const EditRequest& request, std::string_view directory,
                                     std::string_view key, std::int32_t shownCount, FileLayer& files) {
    RewriteOutcome outcome;
    // Fills in the shared outcome and returns it, so paths and counts gathered so far also reach
    // the caller on failure. A count above 0 is therefore no sign that the change was made.
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Result = ResultOf(status.Error);
        outcome.Reason = status.Reason;
        return outcome;
    };

    SecurityFiles security;
    StepStatus status = LocateSecurity(directory, key, security);
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.DataFile = security.Directory + security.DataName;

    DirectoryHandle folder(files);
    status = folder.Open(security.Directory);
    if (!status.Ok()) {
        return failed(status);
    }
    mode_t mode = 0644;
    ReplacementFile backup(files, folder, security.BackupTempName);
    status = Backup(files, folder, security, backup, mode);
    if (!status.Ok()) {
        return failed(status);
    }
    // The path the backup will have; until the rename further down, the copy is still under its
    // working name.
    outcome.BackupFile = security.Directory + security.BackupName;

    const bool deleting = request.Action == EditAction::DeleteBars;
    // shownCount is the caller's number, not one counted in the file. Changes of values have no
    // such minimum.
    if (deleting && shownCount < 3) {
        return failed(StepFailed(StepError::DeleteRejected, "a delete needs at least three bars shown"));
    }

    ReplacementFile changed(files, folder, security.TempName);
    DeleteFacts facts;
    status = changed.Create(mode);
    if (status.Ok()) {
        status = WriteChangedCopy(files, folder, security, request, changed, outcome, facts);
    }
    if (!status.Ok()) {
        return failed(status);
    }
    // The range has to start on a bar that is really removed. With FromDay on the 10th and the
    // first bar in range on the 11th, the delete is refused although it would have removed bars.
    if (deleting && !facts.DayFound) {
        return failed(StepFailed(StepError::DeleteRejected, "no bar is dated " + DateText(request.FromDay)));
    }
    // Also ensures that the first and last kept days used for the index below were set.
    if (deleting && facts.BarsKept == 0) {
        return failed(StepFailed(StepError::DeleteRejected, "the delete would leave no bar"));
    }
    status = changed.Finish();
    if (!status.Ok()) {
        return failed(status);
    }

    // Stays empty when both ends of the series remain, as the index dates then still hold. Only
    // the end that moved is given a date: a delete of just the newest bars sets last and leaves
    // first empty.
    std::optional<MasterDateUpdate> master;
    if (deleting && (facts.FirstBarRemoved || facts.LastBarRemoved)) {
        std::optional<MbfBytes> first;
        std::optional<MbfBytes> last;
        if (facts.FirstBarRemoved) {
            outcome.NewFirstDay = facts.FirstKeptDay;
            first = MbfDate(facts.FirstKeptDay);
        }
        if (facts.LastBarRemoved) {
            outcome.NewLastDay = facts.LastKeptDay;
            last = MbfDate(facts.LastKeptDay);
        }
        // Only prepared here and committed after the backup is in place, so a failure at this
        // point comes before any of the replacements below.
        status = PrepareMasterDates(files, folder, security.Entry.FileNumber, first, last, master);
        if (!status.Ok()) {
            return failed(status);
        }
    }

    // The new files and the renamed backups reach the disk before anything is replaced.
    status = folder.Sync();
    if (!status.Ok()) {
        return failed(status);
    }
    // The backup goes in place first: should a later step fail, F<n>.BAK then holds the data as it
    // still is, never an older state an undo would wrongly restore.
    status = backup.PutInPlaceOf(security.BackupName);
    if (!status.Ok()) {
        return failed(status);
    }
    // The index goes before the data, so a failed commit ends the run with F<n>.DAT not yet
    // replaced.
    if (master) {
        status = master->Commit();
        if (!status.Ok()) {
            return failed(status);
        }
    }
    // From this rename on, readers of F<n>.DAT get the changed bars. If it fails, the index may
    // already have its new dates, so the update goes to RestoreMasterAfter before the failure is
    // reported; master may be empty there.
    status = changed.PutInPlaceOf(security.DataName);
    if (!status.Ok()) {
        RestoreMasterAfter(master, status);
        return failed(status);
    }
    // The files are already in place, so a failed sync is no reason to report the change as not
    // made; it becomes a warning.
    const StepStatus synced = folder.Sync();
    if (!synced.Ok()) {
        outcome.Warning = "the change is made, but " + synced.Reason;
    }
    return outcome;
}

// Fixed texts for the kind of result, which the caller must not free. Details such as the date or
// the file concerned are in the outcome's Reason.
const char* RewriteResultText(RewriteResult result) {
    switch (result) {
        case RewriteResult::Done:
            return "the change is made";
        case RewriteResult::SecurityNotFound:
            return "the security is not listed in MASTER";
        case RewriteResult::MasterUnreadable:
            return "a MASTER file cannot be read";
        case RewriteResult::LayoutUnreadable:
            return "the field layout cannot be read";
        case RewriteResult::LayoutRefused:
            return "the data file's records do not fit its field layout";
        case RewriteResult::OpenFailed:
            return "a file of the security cannot be opened";
        case RewriteResult::ReadFailed:
            return "a file of the security cannot be read";
        case RewriteResult::WriteFailed:
            return "the changed data cannot be written";
        case RewriteResult::RenameFailed:
            return "the changed data cannot be put in place";
        case RewriteResult::DeleteRejected:
            return "the delete is refused";
        case RewriteResult::ValueOutOfRange:
            return "a new value does not fit the data file's number format";
    }
    return "unknown result";
}

// Several results share a code: an unreadable MASTER, a refused layout and a failed read all give
// FileRead. A caller that must tell them apart needs the RewriteResult itself.
std::int16_t RewriteStatusCode(RewriteResult result) {
    auto code = [](qfile::QfStatus status) { return static_cast<std::int16_t>(status); };
    switch (result) {
        case RewriteResult::Done:
            return 0;
        case RewriteResult::SecurityNotFound:
            return code(qfile::QfStatus::FileNotFound);
        case RewriteResult::MasterUnreadable:
        case RewriteResult::LayoutRefused:
        case RewriteResult::ReadFailed:
            return code(qfile::QfStatus::FileRead);
        case RewriteResult::LayoutUnreadable:
        case RewriteResult::OpenFailed:
            return code(qfile::QfStatus::FileOpen);
        case RewriteResult::WriteFailed:
            return code(qfile::QfStatus::FileWrite);
        case RewriteResult::RenameFailed:
            // This value and the -201 below are written out as numbers and not taken from
            // QfStatus.
            return -1;
        case RewriteResult::DeleteRejected:
            // Without the enumeration's name in front, this is a separate constant and not
            // RewriteResult::DeleteRejected.
            return DeleteRejected;
        case RewriteResult::ValueOutOfRange:
            return -201;
    }
    return code(qfile::QfStatus::FileWrite);
}

// Keeps only the code: the reason, the counts and the warning are dropped, so 0 can also stand for
// a change whose last sync failed.
std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount) {
    return RewriteStatusCode(RewriteSeriesDetailed(request, directory, key, shownCount).Result);
}

}  // namespace editing
