/*
 * Undoes a change by letting a security's data file and its backup trade names, and moves the
 * MASTER dates to match the bars that return. UndoLastChange finds the files, opens both and reads
 * the backup's bars before anything is changed; it then commits the MASTER dates that differ, and
 * exchanges the two files last. A failed exchange takes the MASTER change back, so this order has
 * to stay. The steps report a StepStatus, whose error ResultOf turns into the caller's UndoResult.
 */
#include "editing/undo_change.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "editing/edit_request.h"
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

// ReadBackupFacts rounds this down to whole records, so that no record is split between two reads:
// a record length of 28 gives 65536 / 28 = 2340 records, or 65520 bytes.
constexpr std::size_t BlockSize = 64 * 1024;

// There is no default case, so a compiler can warn when StepError gains a value; the return after
// the switch covers a number outside the enum.
UndoResult ResultOf(StepError error) {
    switch (error) {
        case StepError::None:
            return UndoResult::Done;
        case StepError::NotListed:
            return UndoResult::SecurityNotFound;
        case StepError::MasterUnreadable:
            return UndoResult::MasterUnreadable;
        case StepError::LayoutUnreadable:
            return UndoResult::LayoutUnreadable;
        case StepError::LayoutRefused:
            return UndoResult::LayoutRefused;
        case StepError::OpenFailed:
            return UndoResult::OpenFailed;
        case StepError::NoBackup:
            return UndoResult::NoBackup;
        case StepError::ReadFailed:
            return UndoResult::ReadFailed;
        case StepError::RenameFailed:
            return UndoResult::RenameFailed;
        // UndoResult has no value of its own for a rejected delete or a value out of range, so
        // both count as a failed write.
        case StepError::WriteFailed:
        case StepError::DeleteRejected:
        case StepError::ValueOutOfRange:
            return UndoResult::WriteFailed;
    }
    return UndoResult::WriteFailed;
}

// The security's files and, in the letter case the rewrite writes it, its backup.
StepStatus Locate(std::string_view directory, std::string_view key, SecurityFiles& security) {
    StepStatus status = LocateSecurity(directory, key, security);
    if (!status.Ok()) {
        return status;
    }
    const int n = security.Entry.FileNumber;
    const std::optional<std::string> backup = qfile::FindSecurityFile(security.Directory, n, "BAK");
    if (!backup) {
        return StepFailed(StepError::NoBackup, "there is no " + qfile::SecurityFileName(n, "BAK") + " in " +
                                                   security.Directory + ": no change to undo");
    }
    // Only the name is kept, because the later steps open and rename inside the folder's handle;
    // UndoLastChange puts the directory in front again for the outcome.
    security.BackupName = FileNameOf(*backup);
    return {};
}

// What the backup holds: its bars and the days of its first and last bar.
struct BackupFacts {
    // While this is 0 the two days below are not set and must not be used.
    std::int32_t Bars = 0;
    qfile::DayNumber FirstDay = 0;
    qfile::DayNumber LastDay = 0;
};

// Reads the header record, then blocks of records, and stops at the header's last record or at the
// end of the file, whichever comes first. A file with fewer bars than its header promises is no
// error: the facts then cover the bars that are there.
StepStatus ReadBackupFacts(InputFile& backup, const SecurityFiles& security, BackupFacts& facts) {
    const auto length = static_cast<std::size_t>(security.Entry.RecordLength);
    std::vector<std::uint8_t> block((BlockSize / length) * length);
    std::size_t got = 0;
    StepStatus status = backup.Read(block.data(), length, got);
    if (!status.Ok()) {
        return status;
    }
    if (got < length) {
        return StepFailed(StepError::ReadFailed,
                          security.BackupName + " is shorter than its header");
    }
    // The number of the last record counts the header as record 1, so 4 means three bars and 1
    // means none.
    const std::uint16_t lastRecord = qfile::LoadU16Le(block.data() + 2);
    std::int32_t record = 0;
    while (status.Ok()) {
        status = backup.Read(block.data(), block.size(), got);
        if (!status.Ok()) {
            break;
        }
        // The condition leaves out an incomplete record at the end of the file.
        for (std::size_t offset = 0; offset + length <= got; offset += length) {
            ++record;
            // record is the bar's own number here, one less than its record number. With
            // lastRecord 4, bars 1, 2 and 3 are taken and the fourth pass returns.
            if (record >= lastRecord) {
                return {};
            }
            const qfile::DayNumber day = RecordDay(block.data() + offset, security.Layout);
            if (facts.Bars == 0) {
                facts.FirstDay = day;
            }
            // Overwritten by each bar, so it ends as the day of the last bar in file order, not
            // the latest day found.
            facts.LastDay = day;
            ++facts.Bars;
        }
        // A block that is not full is taken as the end of the file.
        if (got < block.size()) {
            break;
        }
    }
    return status;
}

// A flushed copy of one file of the directory under a temporary name.
StepStatus CopyTo(FileLayer& files, const DirectoryHandle& directory, const std::string& source,
                  ReplacementFile& copy, mode_t mode) {
    InputFile input(files, directory, source);
    const StepStatus status = input.Open();
    return status.Ok() ? CopyRestInto(input, copy, mode) : status;
}

// These errors say that the kernel or the file system lacks the exchange, so going through copies
// can still work. Any other error is a real failure and ends the undo.
bool ExchangeUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// F<n>.DAT and F<n>.BAK change places through copies: the backup's copy is renamed over F<n>.DAT,
// then the data's copy over F<n>.BAK. Should the second rename fail, the data's copy goes back over
// F<n>.DAT.
StepStatus ExchangeThroughCopies(FileLayer& files, DirectoryHandle& directory, const SecurityFiles& security,
                                 mode_t dataMode, mode_t backupMode) {
    // Both copies exist at the same time, so they need different temporary names.
    ReplacementFile newData(files, directory, SiblingName(security.DataName, "TMP"));
    ReplacementFile newBackup(files, directory, SiblingName(security.DataName, "TMB"));
    // The mode stays with the file name, not with the contents: the backup's bytes take the mode
    // of F<n>.DAT, and the data's bytes that of F<n>.BAK.
    StepStatus status = CopyTo(files, directory, security.BackupName, newData, dataMode);
    if (status.Ok()) {
        status = CopyTo(files, directory, security.DataName, newBackup, backupMode);
    }
    // Both copies must be complete before the first rename, since the second copy is read from
    // F<n>.DAT, which that rename replaces.
    if (status.Ok()) {
        status = directory.Sync();
    }
    if (status.Ok()) {
        status = newData.PutInPlaceOf(security.DataName);
    }
    if (!status.Ok()) {
        return status;
    }
    status = newBackup.PutInPlaceOf(security.BackupName);
    if (!status.Ok()) {
        // After the first rename this copy is what still holds the data as it was. The undo has
        // failed even when the copy goes back, so status keeps the error of the second rename; if
        // it cannot go back, the reason names the file to recover the data from.
        const StepStatus back = newBackup.PutInPlaceOf(security.DataName);
        if (!back.Ok()) {
            status.Reason += "; " + security.DataName + " now holds the backup and could not be put back (" +
                             back.Reason + "); " + newBackup.Name() + " holds the data as it was";
        }
    }
    return status;
}

}  // namespace

// An unlisted key, an unreadable MASTER and a missing backup all give nullopt. The search uses the
// directory of the MASTER that lists the key, which need not be the directory passed in.
std::optional<std::string> FindBackupFile(std::string_view directory, std::string_view key) {
    qfile::MasterEntry entry;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindMasterEntry(directory, key, entry, entryDirectory))) {
        return std::nullopt;
    }
    return qfile::FindSecurityFile(entryDirectory, entry.FileNumber, "BAK");
}

// The texts are string literals, so the pointer stays valid and is not to be freed.
const char* UndoResultText(UndoResult result) {
    switch (result) {
        case UndoResult::Done:
            return "the last change is undone";
        case UndoResult::SecurityNotFound:
            return "the security is not listed in MASTER";
        case UndoResult::MasterUnreadable:
            return "a MASTER file cannot be read";
        case UndoResult::LayoutUnreadable:
            return "the field layout cannot be read";
        case UndoResult::LayoutRefused:
            return "the data file's records do not fit its field layout";
        case UndoResult::OpenFailed:
            return "a file of the security cannot be opened";
        case UndoResult::NoBackup:
            return "there is no backup: no change to undo";
        case UndoResult::ReadFailed:
            return "a file of the security cannot be read";
        case UndoResult::WriteFailed:
            return "the restored data cannot be written";
        case UndoResult::RenameFailed:
            return "the restored data cannot be put in place";
    }
    return "unknown result";
}

UndoOutcome UndoLastChange(std::string_view directory, std::string_view key, FileLayer& files) {
    UndoOutcome outcome;
    // Returns a copy of outcome, so a failure still carries the paths and the bar count filled in
    // before it.
    auto failed = [&outcome](const StepStatus& status) {
        outcome.Result = ResultOf(status.Error);
        outcome.Reason = status.Reason;
        return outcome;
    };

    SecurityFiles security;
    StepStatus status = Locate(directory, key, security);
    if (!status.Ok()) {
        return failed(status);
    }
    outcome.DataFile = security.Directory + security.DataName;
    outcome.BackupFile = security.Directory + security.BackupName;

    DirectoryHandle folder(files);
    status = folder.Open(security.Directory);
    if (!status.Ok()) {
        return failed(status);
    }
    mode_t dataMode = 0644;
    mode_t backupMode = 0644;
    BackupFacts facts;
    {
        // The data file is opened though none of its bytes are needed here: a file that cannot be
        // opened has to stop the undo before MASTER changes. The block closes both files before
        // the exchange.
        InputFile data(files, folder, security.DataName);
        status = OpenRegularFile(data, true, dataMode);
        if (!status.Ok()) {
            return failed(status);
        }
        InputFile backup(files, folder, security.BackupName);
        status = OpenRegularFile(backup, false, backupMode);
        if (status.Ok()) {
            status = ReadBackupFacts(backup, security, facts);
        }
        if (!status.Ok()) {
            return failed(status);
        }
    }
    outcome.BarsRestored = facts.Bars;

    // The MASTER dates the restored file calls for, prepared before anything changes.
    std::optional<MasterDateUpdate> master;
    // Without a bar or a DATE field there is no day to write, and MASTER keeps its dates.
    if (facts.Bars > 0 && security.Layout.Has(qfile::FieldDate)) {
        std::optional<MbfBytes> first;
        std::optional<MbfBytes> last;
        // Only a date that differs is handed on; nullopt leaves the other alone. If MASTER ends at
        // 1010105 and the backup's last bar is 2001-01-04, only last and NewLastDay are set.
        if (qfile::DayNumberFromFileDate(security.Entry.FirstDate) != facts.FirstDay) {
            outcome.NewFirstDay = facts.FirstDay;
            first = MbfDate(facts.FirstDay);
        }
        if (qfile::DayNumberFromFileDate(security.Entry.LastDate) != facts.LastDay) {
            outcome.NewLastDay = facts.LastDay;
            last = MbfDate(facts.LastDay);
        }
        if (first || last) {
            status = PrepareMasterDates(files, folder, security.Entry.FileNumber, first, last, master);
            if (status.Ok()) {
                status = folder.Sync();
            }
            // Until this commit nothing the security uses has changed, so the returns above need
            // no rollback.
            if (status.Ok()) {
                status = master->Commit();
            }
            if (!status.Ok()) {
                return failed(status);
            }
        }
    }

    // errno is tested straight after the call, before another call can overwrite it.
    if (files.Exchange(folder.Fd(), security.DataName, security.BackupName) == 0) {
        outcome.Atomic = true;
    } else if (ExchangeUnsupported(errno)) {
        status = ExchangeThroughCopies(files, folder, security, dataMode, backupMode);
    } else {
        status = StepFailedErrno(StepError::RenameFailed,
                                 "cannot exchange " + security.DataName + " and " + security.BackupName);
    }
    if (!status.Ok()) {
        // master is empty when no date had to change. The new days are cleared because the outcome
        // must not report dates that were taken back.
        RestoreMasterAfter(master, status);
        outcome.NewFirstDay.reset();
        outcome.NewLastDay.reset();
        return failed(status);
    }
    // The files have already changed places, so a failed sync is a warning and the result stays
    // Done.
    const StepStatus synced = folder.Sync();
    if (!synced.Ok()) {
        outcome.Warning = "the change is undone, but " + synced.Reason;
    }
    return outcome;
}

}  // namespace editing
