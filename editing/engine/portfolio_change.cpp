#include "editing/engine/portfolio_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "editing/engine/change_journal.h"
#include "editing/engine/change_lock.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/change_session.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/master_date.h"
#include "editing/engine/replacement_set.h"
#include "qfile/file_names.h"

namespace editing {
namespace {

constexpr std::size_t ReadBlock = 64 * 1024;

// F7.DAT is written as F7.TMP, MASTER as MASTER.NEW; backups are made as F7.TMB, MASTER.TMB.
std::string WorkingName(const std::string& name) {
    return SiblingName(name, name.find('.') == std::string::npos ? "NEW" : "TMP");
}

// The working names of a change's writes, each its own: a second file of one number (F7.DAT and
// F7.DOP) is written as F7.NEW.
std::vector<std::string> WorkingNames(const std::vector<FileWrite>& writes) {
    std::vector<std::string> names;
    for (const FileWrite& write : writes) {
        std::string name = WorkingName(write.Name);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            name = SiblingName(write.Name, "NEW");
        }
        names.push_back(std::move(name));
    }
    return names;
}

// A file the change replaces, locked and read under the lock.
struct Replaced {
    std::unique_ptr<OpenFile> File;
    struct stat Info {};
    ContentDigest Digest;
    std::vector<std::uint8_t> Bytes;
};

StepStatus ReadWhole(Replaced& replaced) {
    const auto size = static_cast<std::uint64_t>(replaced.Info.st_size);
    replaced.Bytes.resize(static_cast<std::size_t>(size));
    std::uint64_t offset = 0;
    while (offset < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ReadBlock, size - offset));
        std::size_t got = 0;
        StepStatus status = replaced.File->ReadAt(replaced.Bytes.data() + offset, want, offset, got);
        if (!status.Ok()) {
            return status;
        }
        if (got < want) {
            return ChangedByAnotherProgram(replaced.File->Name());
        }
        offset += got;
    }
    replaced.Digest.Add(replaced.Bytes.data(), replaced.Bytes.size());
    return {};
}

// An append's file under the lock: the one the plan read, as long as it was then.
StepStatus CheckAppendBasis(Replaced& replaced, JournalAppend& append) {
    OpenFile& file = *replaced.File;
    const auto size = static_cast<std::uint64_t>(replaced.Info.st_size);
    bool same = size == append.OldSize && append.OldHead.size() <= size && append.OldLast.size() <= size;
    for (const auto& [offset, expected] : {std::pair{std::uint64_t{0}, &append.OldHead},
                                           std::pair{size - append.OldLast.size(), &append.OldLast}}) {
        if (!same) {
            break;
        }
        std::vector<std::uint8_t> found(expected->size());
        std::size_t got = 0;
        StepStatus status = file.ReadAt(found.data(), found.size(), offset, got);
        if (!status.Ok()) {
            return status;
        }
        same = got == found.size() && found == *expected;
    }
    if (!same) {
        return StepFailed(StepError::ChangedElsewhere,
                          file.Name() + " was changed by another program meanwhile");
    }
    append.Target = file.Name();
    return {};
}

StepStatus WriteWorking(ReplacementFile& file, const FileOwnership& like,
                        const std::vector<std::uint8_t>& bytes) {
    StepStatus status = file.Create();
    if (status.Ok()) {
        status = file.Append(bytes.data(), bytes.size());
    }
    return status.Ok() ? file.Finish(like) : status;
}

StepStatus NoneThere(const DirectoryHandle& folder, const std::string& name) {
    struct stat info {};
    for (const std::string& found : qfile::NamesNoCase(folder.Path(), name)) {
        if (folder.Files().StatAt(folder.Fd(), found, info) == 0) {
            return StepFailed(StepError::ChangedElsewhere, found + " exists already");
        }
    }
    return {};
}

// A name the change keeps a backup under must be free, or a file the backup may take the place of.
StepStatus BackupNameUsable(const DirectoryHandle& folder, const std::string& name) {
    struct stat info {};
    for (const std::string& found : qfile::NamesNoCase(folder.Path(), name)) {
        if (folder.Files().StatAt(folder.Fd(), found, info) == 0 && !S_ISREG(info.st_mode) &&
            !S_ISLNK(info.st_mode)) {
            return StepFailed(StepError::Unsafe,
                              found + (S_ISDIR(info.st_mode) ? " is a folder" : " is no file") +
                                  " where the change keeps its backup; nothing was "
                                  "written: move it away and try again");
        }
    }
    return {};
}

// Whether the change goes on after done of total files; Cancelled in status when not.
bool GoesOn(const ChangeProgress& progress, std::size_t done, std::size_t total, StepStatus& status) {
    if (!progress || progress(done, total)) {
        return true;
    }
    status = StepFailed(StepError::Cancelled, "stopped before anything was written");
    return false;
}

std::string JoinWarnings(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

// A new portfolio: only new files, in a directory with no index to lock it by yet. Its MASTER's working
// file is written first and locked, and stands for the directory's lock until the change is made; the
// files go into place through a journal, MASTER last, so the folder reads as a portfolio only whole.
ChangeOutcome CreateFiles(const DirectoryHandle& folder, const std::vector<FileWrite>& writes,
                          const ChangeProgress& progress) {
    ChangeOutcome outcome;
    const FileOwnership like{::geteuid(), ::getegid(), 0644};
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    for (const FileWrite& write : writes) {
        if (!write.Create) {
            outcome.Status = StepFailed(StepError::OpenFailed, "MASTER is missing in " + folder.Path());
            return outcome;
        }
        outcome.Status = NoneThere(folder, write.Name);
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    const std::size_t primary = writes.size() - 1;
    const std::vector<std::string> names = WorkingNames(writes);
    std::vector<std::unique_ptr<ReplacementFile>> working(writes.size());
    OpenFile lock(folder, names[primary]);
    ReplacementSet set(folder, writes[primary].Name);
    for (std::size_t step = 0; step < writes.size(); ++step) {
        const std::size_t i = step == 0 ? primary : step - 1;
        if (!GoesOn(progress, step, writes.size(), outcome.Status)) {
            return outcome;
        }
        working[i] = std::make_unique<ReplacementFile>(folder, names[i]);
        outcome.Status = WriteWorking(*working[i], like, writes[i].Bytes);
        if (outcome.Ok() && i == primary) {
            std::string warning;
            outcome.Status = OpenAndLock(lock, deadline, warning);
            outcome.Warning = warning;
        }
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        set.AddWritten(*working[i], writes[i].Name);
    }
    if (!GoesOn(progress, writes.size(), writes.size(), outcome.Status)) {
        return outcome;
    }
    std::string commitWarning;
    outcome.Status = set.Commit(
        [&]() -> StepStatus {
            StepStatus check;
            for (std::size_t i = 0; i < writes.size() && check.Ok(); ++i) {
                check = NoneThere(folder, writes[i].Name);
            }
            return check;
        },
        commitWarning);
    outcome.Warning = JoinWarnings(outcome.Warning, commitWarning);
    return outcome;
}

bool IsIndexName(const std::string& name) {
    return name.find('.') == std::string::npos;
}

// One attempt of the change in the open folder. again: an interrupted change of a file the plan
// replaces was completed after it was planned; nothing is written, and the change is planned anew.
ChangeOutcome ApplyLocked(const DirectoryHandle& folder, const ChangePlan& plan,
                          const ChangeProgress& progress, bool& again) {
    again = false;
    ChangeOutcome outcome;
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    const std::optional<std::string> lockName = DirectoryLockName(folder.Path());
    std::vector<FileWrite> writes;
    if (!lockName) {
        outcome.Status = plan(writes);
        if (outcome.Ok() && !writes.empty()) {
            outcome = CreateFiles(folder, writes, progress);
        }
        return outcome;
    }

    // The directory's lock first: every change of the directory takes it before any other.
    const std::string& masterName = *lockName;
    std::string warning;
    Replaced master;
    master.File = std::make_unique<OpenFile>(folder, masterName);
    outcome.Status = OpenAndLock(*master.File, deadline, warning, &master.Info);
    if (!outcome.Ok()) {
        return outcome;
    }
    // Changes cut short are completed, and what never counted as made is cleared, before the plan
    // reads anything.
    RecoveryOutcome recovery;
    outcome.Status = RecoverLockedDirectory(folder, masterName, deadline, recovery);
    if (recovery.Changed() || recovery.Cleared > 0) {
        qfile::DirectoryListingScope::Forget(folder.Path());
    }
    if (!outcome.Ok()) {
        outcome.Status.Reason = "an interrupted change cannot be completed first: " + outcome.Status.Reason;
        return outcome;
    }
    if (recovery.Changed() && !StillSameFile(*master.File, master.Info)) {
        again = true;  // the lock is on a file replaced meanwhile
        return outcome;
    }
    outcome.Status = plan(writes);
    if (!outcome.Ok() || writes.empty()) {
        return outcome;
    }
    for (const FileWrite& write : writes) {
        if (!write.BackupName.empty() && outcome.Ok()) {
            outcome.Status = BackupNameUsable(folder, write.BackupName);
        }
    }
    if (!outcome.Ok()) {
        return outcome;
    }
    const auto isMaster = [&](const FileWrite& write) {
        return !write.Create && qfile::EqualsNoCase(write.Name, masterName);
    };

    // Then the other indexes, then the data files: a change that locks an index and then a data
    // file never waits for one that holds them the other way round.
    std::vector<Replaced> replaced(writes.size());
    for (const bool indexes : {true, false}) {
        for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
            if (writes[i].Create || isMaster(writes[i]) || IsIndexName(writes[i].Name) != indexes) {
                continue;
            }
            replaced[i].File = std::make_unique<OpenFile>(folder, writes[i].Name);
            std::string lockWarning;
            outcome.Status = OpenAndLock(*replaced[i].File, deadline, lockWarning, &replaced[i].Info);
            warning = JoinWarnings(warning, lockWarning);
        }
    }
    if (!outcome.Ok()) {
        return outcome;
    }
    // A change of one of these files alone (a rewrite whose MASTER the user may not change) that was
    // cut short is completed first; this change was planned on the files as they were.
    RecoveryOutcome own;
    for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
        if (replaced[i].File) {
            outcome.Status = RecoverLockedJournal(folder, JournalNameFor(writes[i].Name), own);
        }
    }
    if (!outcome.Ok()) {
        outcome.Status.Reason = "an interrupted change cannot be completed first: " + outcome.Status.Reason;
        return outcome;
    }
    if (own.Changed()) {
        qfile::DirectoryListingScope::Forget(folder.Path());
        again = true;
        return outcome;
    }

    // What the change was made from must be what the files hold now.
    outcome.Status = ReadWhole(master);
    for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
        Replaced& file = isMaster(writes[i]) ? master : replaced[i];
        if (writes[i].Create) {
            outcome.Status = NoneThere(folder, writes[i].Name);
        } else if (writes[i].Append) {
            outcome.Status = isMaster(writes[i])
                                 ? StepFailed(StepError::WriteFailed, "an index is not extended")
                                 : CheckAppendBasis(file, *writes[i].Append);
        } else {
            outcome.Status = isMaster(writes[i]) ? StepStatus{} : ReadWhole(file);
            if (outcome.Ok() && writes[i].Basis && *writes[i].Basis != file.Bytes) {
                outcome.Status = StepFailed(StepError::ChangedElsewhere,
                                            writes[i].Name + " was changed by another program meanwhile");
            }
        }
    }
    if (!outcome.Ok()) {
        outcome.Status.Reason += "; nothing written";
        return outcome;
    }

    ReplacementSet set(folder, masterName);
    std::vector<std::unique_ptr<ReplacementFile>> working;
    const std::vector<std::string> names = WorkingNames(writes);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!GoesOn(progress, i, writes.size(), outcome.Status)) {
            return outcome;
        }
        const Replaced& old = isMaster(writes[i]) ? master : replaced[i];
        if (writes[i].Append) {
            set.AddAppend(*replaced[i].File, *writes[i].Append);
            continue;
        }
        working.push_back(std::make_unique<ReplacementFile>(folder, names[i]));
        outcome.Status = WriteWorking(*working.back(), OwnershipOf(writes[i].Create ? master.Info : old.Info),
                                      writes[i].Bytes);
        if (!outcome.Ok()) {
            return outcome;
        }
        set.AddWritten(*working.back(), writes[i].Name);
    }
    // The old contents become the backups, as second names of the old files, when the change is made.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].Create || writes[i].Append || writes[i].BackupName.empty()) {
            continue;
        }
        Replaced& old = isMaster(writes[i]) ? master : replaced[i];
        outcome.Status = set.AddSameAs(*old.File, old.Info, SiblingName(writes[i].Name, "TMB"),
                                       writes[i].BackupName, old.Digest);
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    if (!GoesOn(progress, writes.size(), writes.size(), outcome.Status)) {
        return outcome;
    }
    std::string commitWarning;
    outcome.Status = set.Commit(
        [&]() -> StepStatus {
            StepStatus check = ChangeSession::CheckFileUnchanged(*master.File, master.Info, master.Digest);
            for (std::size_t i = 0; i < writes.size() && check.Ok(); ++i) {
                check = writes[i].Create   ? NoneThere(folder, writes[i].Name)
                        : writes[i].Append ? (StillSameFile(*replaced[i].File, replaced[i].Info)
                                                  ? StepStatus{}
                                                  : ChangedByAnotherProgram(writes[i].Name))
                        : replaced[i].File ? ChangeSession::CheckFileUnchanged(
                                                 *replaced[i].File, replaced[i].Info, replaced[i].Digest)
                                           : StepStatus{};
                if (check.Ok() && !writes[i].BackupName.empty() && !writes[i].Append) {
                    check = BackupNameUsable(folder, writes[i].BackupName);
                }
            }
            return check;
        },
        commitWarning);
    outcome.Warning = JoinWarnings(warning, commitWarning);
    return outcome;
}

}  // namespace

ChangeOutcome ApplyPlannedChange(const std::string& directory, const ChangePlan& plan, FileLayer& files,
                                 const std::string& top, const ChangeProgress& progress) {
    const qfile::DirectoryListingScope listings;
    DirectoryHandle folder(files);
    ChangeOutcome outcome;
    outcome.Status =
        top.empty() ? folder.Open(qfile::WithTrailingSlash(directory))
                    : folder.OpenBelow(qfile::WithTrailingSlash(top), qfile::WithTrailingSlash(directory));
    if (outcome.Ok() && files.Access(folder.Fd(), ".", W_OK | X_OK) != 0) {
        outcome.Status =
            StepFailedErrno(StepError::NotPermitted, "you may not change files in " + folder.Path());
    }
    for (int attempt = 0; outcome.Ok(); ++attempt) {
        bool again = false;
        outcome = ApplyLocked(folder, plan, progress, again);
        qfile::DirectoryListingScope::Forget(folder.Path());
        if (!again) {
            break;
        }
        if (attempt == 2) {
            outcome.Status = StepFailed(StepError::ChangedElsewhere,
                                        "the files of " + folder.Path() +
                                            " were changed by another program meanwhile; nothing written, "
                                            "try again");
            break;
        }
    }
    // A working file that could not be removed stays: the user hears of it.
    AppendNote(outcome.Ok() ? outcome.Warning : outcome.Status.Reason, LeftoversText(folder.Leftovers()));
    return outcome;
}

ChangeOutcome ApplyFileWrites(const std::string& directory, const std::vector<FileWrite>& writes,
                              FileLayer& files, const std::string& top, const ChangeProgress& progress) {
    return ApplyPlannedChange(
        directory,
        [&writes](std::vector<FileWrite>& planned) {
            planned = writes;
            return StepStatus{};
        },
        files, top, progress);
}

}  // namespace editing
