/*
 * Opens one security for a change and holds its files while the change is prepared. Open repeats
 * OpenOnce, which finds the security, locks MASTER and then the data file, completes interrupted
 * changes and finally records what the files look like now. That record, m_dataInfo and
 * m_snapshot, is what CheckUnchanged later compares the files with, so Open has to come before it.
 * A MASTER that may only be read does not stop the opening; RequireMasterChange turns down the
 * changes that would replace it.
 */
#include "editing/change_session.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "editing/change_journal.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"

namespace editing {
namespace {

constexpr std::size_t RecordSize = qfile::MasterRecordSize;



}  // namespace

// Leaves m_recovery alone, so its counts add up over the passes of Open.
void ChangeSession::CloseFiles() {
    m_data.reset();
    m_master.reset();
    m_folder.Close();
    m_masterLocked = false;
}

StepStatus ChangeSession::Open(std::string_view directory, std::string_view key) {
    // Completing an interrupted change replaces the very files just locked: then all is opened again.
    for (int attempt = 0;; ++attempt) {
        bool again = false;
        StepStatus status = OpenOnce(directory, key, again);
        if (!status.Ok() || !again || attempt == 2) {
            return status;
        }
        // The open descriptors still refer to the files as they were before the recovery renamed
        // others over them, so the next pass has to open and lock by name again.
        CloseFiles();
    }
}

StepStatus ChangeSession::OpenOnce(std::string_view directory, std::string_view key, bool& again) {
    again = false;
    StepStatus status = LocateSecurity(directory, key, m_security);
    if (!status.Ok()) {
        return status;
    }
    status = m_folder.OpenBelow(qfile::WithTrailingSlash(directory), m_security.Directory);
    if (!status.Ok()) {
        return status;
    }
    // The kernel's own answer, not the mode bits: root may change a read-only file, a user may not
    // change another's file however open the folder is.
    if (m_files.Access(m_folder.Fd(), ".", W_OK | X_OK) != 0) {
        return StepFailedErrno(StepError::NotPermitted, "you may not change files in " + m_folder.Path());
    }
    // A data file that does not exist passes this test; opening it further down decides what is
    // reported.
    if (m_files.Access(m_folder.Fd(), m_security.DataName, W_OK) != 0 && errno != ENOENT) {
        return StepFailedErrno(StepError::NotPermitted, "you may not change " + m_security.DataName);
    }
    const std::optional<std::string> masterPath = qfile::FindMasterFile(m_security.Directory);
    if (!masterPath) {
        return StepFailed(StepError::OpenFailed, "MASTER is missing in " + m_folder.Path());
    }
    // One deadline serves both locks and the recovery of other journals, so time spent waiting for
    // MASTER is taken from the rest. Each pass of Open sets a new one.
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    // MASTER first, then the data file: every change takes them in this order.
    m_master = std::make_unique<OpenFile>(m_folder, FileNameOf(*masterPath));
    std::string warning;
    status = OpenAndLock(*m_master, deadline, warning);
    // Set before the read-only fallback below, whose success must not count as a lock.
    m_masterLocked = status.Ok();
    if (status.Error == StepError::NotPermitted) {
        // A MASTER the user may not change is not locked; a change that would replace it is refused.
        m_masterLockProblem = status.Reason;
        status = m_master->OpenRead();
    }
    if (!status.Ok()) {
        return status;
    }
    m_data = std::make_unique<OpenFile>(m_folder, m_security.DataName);
    std::string dataWarning;
    status = OpenAndLock(*m_data, deadline, dataWarning);
    if (!status.Ok()) {
        return status;
    }
    // Only one warning is kept, and the data file's goes before MASTER's.
    m_warning = !dataWarning.empty() ? dataWarning : warning;

    // The counts run on over the passes, so only a difference shows work done in this one: 0
    // before and 1 after asks for another pass, which then finds 1 and 1 and goes on.
    const int before = m_recovery.Completed + m_recovery.Removed;
    status = RecoverLockedJournal(m_folder, JournalNameFor(m_security.DataName), m_recovery);
    if (status.Ok() && m_masterLocked) {
        status = RecoverJournalsOfMaster(m_folder, m_master->Name(), JournalNameFor(m_security.DataName),
                                         deadline, m_recovery);
    }
    if (!status.Ok()) {
        status.Reason = "an interrupted change cannot be completed first: " + status.Reason;
        return status;
    }
    if (m_recovery.Completed + m_recovery.Removed != before) {
        qfile::DirectoryListingScope::Forget(m_security.Directory);
        again = true;
        return {};
    }
    status = m_data->StatRegular(m_dataInfo);
    if (status.Ok()) {
        status = ReadMaster(key);
    }
    return status;
}

// Takes the snapshot and looks the key up in it again, because MASTER may have changed between the
// unlocked lookup and the lock.
StepStatus ChangeSession::ReadMaster(std::string_view key) {
    StepStatus status = ReadMasterSnapshot(*m_master, m_snapshot);
    if (!status.Ok()) {
        return status;
    }
    // Record 0 is the header, so the entries start at 1: a Counted of four records gives 3, and r
    // runs from 1 to 3.
    const std::size_t counted = m_snapshot.Counted.size() / RecordSize - 1;
    // The entry the lookup found, as the locked MASTER has it now.
    for (std::size_t r = 1; r <= counted; ++r) {
        const qfile::MasterEntry entry = qfile::DecodeMasterEntry(m_snapshot.Counted.data() + r * RecordSize);
        if (qfile::IsSubdirectoryEntry(entry) || !qfile::EntryMatchesKey(entry, key)) {
            continue;
        }
        const qfile::MasterEntry& located = m_security.Entry;
        // The first entry that matches decides. A different file number, record length or field
        // count means the located data file or its layout no longer applies; differences in other
        // fields are accepted, and m_entry takes the newer values.
        if (entry.FileNumber != located.FileNumber || entry.RecordLength != located.RecordLength ||
            entry.FieldCount != located.FieldCount) {
            return ChangedByAnotherProgram(m_snapshot.Name);
        }
        m_entry = entry;
        return {};
    }
    return ChangedByAnotherProgram(m_snapshot.Name);
}

StepStatus ChangeSession::RequireMasterChange() const {
    if (m_masterLocked) {
        return {};
    }
    return StepFailed(StepError::NotPermitted,
                      m_masterLockProblem.empty()
                          ? "the change would replace " + m_snapshot.Name + ", which cannot be locked"
                          : m_masterLockProblem + "; the change would replace it");
}

// The digest covers as many bytes as the file had in before, so basis must have been taken over
// that same length.
StepStatus ChangeSession::CheckFileUnchanged(OpenFile& file, const struct stat& before,
                                             const ContentDigest& basis) {
    if (!StillSameFile(file, before)) {
        return ChangedByAnotherProgram(file.Name());
    }
    ContentDigest digest;
    const StepStatus status = file.Digest(static_cast<std::uint64_t>(before.st_size), digest);
    if (!status.Ok()) {
        return status;
    }
    return digest == basis ? StepStatus{} : ChangedByAnotherProgram(file.Name());
}

StepStatus ChangeSession::CheckUnchanged(const ContentDigest& basis) {
    const StepStatus status = CheckFileUnchanged(*m_data, m_dataInfo, basis);
    return status.Ok() ? CheckMasterUnchanged(*m_master, m_snapshot) : status;
}

}  // namespace editing
