#include "editing/engine/change_session.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "editing/engine/change_journal.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

constexpr std::size_t RecordSize = qfile::MasterRecordSize;

}  // namespace

void ChangeSession::CloseFiles() {
    m_data.reset();
    m_indexes.clear();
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
    if (m_files.Access(m_folder.Fd(), m_security.DataName, W_OK) != 0 && errno != ENOENT) {
        return StepFailedErrno(StepError::NotPermitted, "you may not change " + m_security.DataName);
    }
    const std::optional<std::string> masterPath = qfile::FindMasterFile(m_security.Directory);
    if (!masterPath && m_security.Listed.Index == qfile::SecurityIndex::Master) {
        return StepFailed(StepError::OpenFailed, "MASTER is missing in " + m_folder.Path());
    }
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    // MASTER first (without one, the index that lists the security), then the data file: every change
    // takes them in this order.
    std::string warning;
    if (masterPath) {
        m_master = std::make_unique<OpenFile>(m_folder, FileNameOf(*masterPath));
        status = OpenAndLock(*m_master, deadline, warning);
        m_masterLocked = status.Ok();
        if (status.Error == StepError::NotPermitted) {
            // A MASTER the user may not change is not locked; a change that would replace it is refused.
            m_masterLockProblem = status.Reason;
            status = m_master->OpenRead();
        }
        if (!status.Ok()) {
            return status;
        }
    }
    status = ReadIndexes(deadline, again);
    if (!status.Ok() || again) {
        return status;
    }
    m_data = std::make_unique<OpenFile>(m_folder, m_security.DataName);
    std::string dataWarning;
    status = OpenAndLock(*m_data, deadline, dataWarning);
    if (!status.Ok()) {
        return status;
    }
    if (!dataWarning.empty() || !warning.empty()) {
        m_warning = !dataWarning.empty() ? dataWarning : warning;
    }

    const int before = m_recovery.Completed + m_recovery.Removed;
    status = RecoverLockedJournal(m_folder, JournalNameFor(m_security.DataName), m_recovery);
    if (status.Ok() && m_masterLocked && m_master) {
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
    for (const std::string& problem : m_recovery.Problems) {
        m_warning += (m_warning.empty() ? "" : "; ") + problem;
    }
    status = m_data->StatRegular(m_dataInfo);
    if (status.Ok() && m_master) {
        // The entry is checked where MASTER lists the security; otherwise MASTER is only kept as read.
        status = m_security.Listed.Index == qfile::SecurityIndex::Master
                     ? ReadMaster(key)
                     : ReadMasterSnapshot(*m_master, m_snapshot);
    }
    for (IndexRead& index : m_indexes) {
        if (status.Ok()) {
            status = ReadIndexSnapshot(*index.File, index.Snapshot.Index, index.Snapshot);
        }
        // The record the lookup found, as the index read under the lock has it.
        if (status.Ok() && index.Snapshot.Index == m_security.Listed.Index) {
            status = CheckListedRecord(index.Snapshot, m_security.Listed);
        }
    }
    if (m_security.Listed.Index != qfile::SecurityIndex::Master) {
        m_entry = m_security.Entry;
    }
    return status;
}

StepStatus ChangeSession::ReadIndexes(ChangeClock::time_point deadline, bool& again) {
    const qfile::SecurityEntry& listed = m_security.Listed;
    qfile::SecurityIndex index = listed.Index;
    if (index == qfile::SecurityIndex::Master) {
        // A MASTER security's dates live in EMASTER too, where a record there matches it.
        if (listed.EmasterRecord == 0) {
            return {};
        }
        index = qfile::SecurityIndex::Emaster;
    }
    const std::optional<std::string> path =
        qfile::FindFileNoCase(m_security.Directory, qfile::IndexFileName(index));
    if (!path) {
        // EMASTER alongside MASTER is a help, not a need; an index that lists the security is.
        if (listed.Index == qfile::SecurityIndex::Master) {
            return {};
        }
        return StepFailed(StepError::OpenFailed,
                          std::string(qfile::IndexFileName(index)) + " is missing in " + m_folder.Path());
    }
    IndexRead read;
    read.File = std::make_unique<OpenFile>(m_folder, FileNameOf(*path));
    read.Snapshot.Index = index;
    StepStatus status;
    if (!m_master) {
        // The index stands in for MASTER as the lock of every change in the directory.
        std::string warning;
        status = OpenAndLock(*read.File, deadline, warning);
        m_masterLocked = status.Ok();
        if (status.Error == StepError::NotPermitted) {
            m_masterLockProblem = status.Reason;
            status = read.File->OpenRead();
        }
        if (m_warning.empty()) {
            m_warning = warning;
        }
    } else {
        status = read.File->OpenRead();
    }
    if (!status.Ok()) {
        return status;
    }
    // Other changes interrupted while they replaced this index are completed before it is read.
    if (m_masterLocked) {
        const int before = m_recovery.Completed + m_recovery.Removed;
        status = RecoverJournalsOfMaster(m_folder, read.File->Name(), JournalNameFor(m_security.DataName),
                                         deadline, m_recovery);
        if (!status.Ok()) {
            status.Reason = "an interrupted change cannot be completed first: " + status.Reason;
            return status;
        }
        if (m_recovery.Completed + m_recovery.Removed != before) {
            qfile::DirectoryListingScope::Forget(m_security.Directory);
            again = true;
        }
    }
    m_indexes.push_back(std::move(read));
    return {};
}

StepStatus ChangeSession::ReadMaster(std::string_view key) {
    StepStatus status = ReadMasterSnapshot(*m_master, m_snapshot);
    if (!status.Ok()) {
        return status;
    }
    const std::size_t counted = m_snapshot.Counted.size() / RecordSize - 1;
    // The entry the lookup found, as the locked MASTER has it now: at the record the lookup found it at
    // (a key of a file number or a long name matches no entry by itself).
    const auto record = static_cast<std::size_t>(m_security.Listed.Record);
    if (record < 1 || record > counted) {
        return ChangedByAnotherProgram(m_snapshot.Name);
    }
    const qfile::MasterEntry entry =
        qfile::DecodeMasterEntry(m_snapshot.Counted.data() + record * RecordSize);
    const qfile::MasterEntry& located = m_security.Entry;
    if (qfile::IsSubdirectoryEntry(entry) || entry.FileNumber != located.FileNumber ||
        entry.RecordLength != located.RecordLength || entry.FieldCount != located.FieldCount) {
        return ChangedByAnotherProgram(m_snapshot.Name);
    }
    // A key that named the entry by its name or symbol must still name it: an entry renamed before the
    // lock is no longer the security the user asked for.
    if (qfile::EntryMatchesKey(located, key) && !qfile::EntryMatchesKey(entry, key)) {
        return ChangedByAnotherProgram(m_snapshot.Name);
    }
    m_entry = entry;
    return {};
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
    StepStatus status = CheckFileUnchanged(*m_data, m_dataInfo, basis);
    if (status.Ok() && m_master) {
        status = CheckMasterUnchanged(*m_master, m_snapshot);
    }
    for (IndexRead& index : m_indexes) {
        if (status.Ok()) {
            status = CheckIndexUnchanged(*index.File, index.Snapshot);
        }
    }
    return status;
}

}  // namespace editing
