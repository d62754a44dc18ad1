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

// Only new files: each is renamed into place in turn (MASTER last, so the folder reads as a portfolio
// only once it is whole); there is nothing old to keep.
ChangeOutcome CreateFiles(const DirectoryHandle& folder, const std::vector<FileWrite>& writes) {
    ChangeOutcome outcome;
    std::vector<std::unique_ptr<ReplacementFile>> working;
    const FileOwnership like{::geteuid(), ::getegid(), 0644};
    const std::vector<std::string> names = WorkingNames(writes);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const FileWrite& write = writes[i];
        outcome.Status = NoneThere(folder, write.Name);
        if (!outcome.Ok()) {
            return outcome;
        }
        working.push_back(std::make_unique<ReplacementFile>(folder, names[i]));
        outcome.Status = WriteWorking(*working.back(), like, write.Bytes);
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    outcome.Status = folder.Sync();
    for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
        if (folder.Files().Rename(folder.Fd(), working[i]->Name(), writes[i].Name) != 0) {
            outcome.Status = StepFailedErrno(StepError::RenameFailed,
                                             "cannot rename " + working[i]->Name() + " to " + writes[i].Name);
            // What is in place already goes again: the folder holds nothing of the change.
            for (std::size_t j = 0; j < i; ++j) {
                if (folder.Files().Unlink(folder.Fd(), writes[j].Name) != 0 && errno != ENOENT) {
                    const std::string error = std::strerror(errno);
                    outcome.Status.Reason += "; " + writes[j].Name + ", put in place already, cannot be " +
                                             "removed again (" + error + "): remove it";
                }
            }
            break;
        }
        working[i]->Keep();
    }
    if (outcome.Ok()) {
        const StepStatus synced = folder.Sync();
        if (!synced.Ok()) {
            outcome.Warning = "the change is made, but " + synced.Reason;
        }
    }
    return outcome;
}

std::string JoinWarnings(const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

// The change within folder (not yet open); every working file it made is removed or taken over by
// its end.
ChangeOutcome ApplyInFolder(DirectoryHandle& folder, const std::string& directory,
                            const std::vector<FileWrite>& writes, FileLayer& files, const std::string& top) {
    ChangeOutcome outcome;
    outcome.Status =
        top.empty() ? folder.Open(qfile::WithTrailingSlash(directory))
                    : folder.OpenBelow(qfile::WithTrailingSlash(top), qfile::WithTrailingSlash(directory));
    if (!outcome.Ok()) {
        return outcome;
    }
    if (files.Access(folder.Fd(), ".", W_OK | X_OK) != 0) {
        outcome.Status =
            StepFailedErrno(StepError::NotPermitted, "you may not change files in " + folder.Path());
        return outcome;
    }
    bool replacesAny = false;
    for (const FileWrite& write : writes) {
        replacesAny = replacesAny || !write.Create;
    }
    if (!replacesAny) {
        outcome = CreateFiles(folder, writes);
        qfile::DirectoryListingScope::Forget(folder.Path());
        return outcome;
    }

    // MASTER first: every change of the directory takes its lock before any other.
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    // The file every change of the directory is locked by: its MASTER, or without one the index that
    // stands in for it (EMASTER, else XMASTER), as the rewrite takes it.
    std::optional<std::string> masterPath = qfile::FindMasterFile(folder.Path());
    for (const char* index : {"EMASTER", "XMASTER"}) {
        if (!masterPath) {
            masterPath = qfile::FindFileNoCase(folder.Path(), index);
        }
    }
    if (!masterPath) {
        outcome.Status = StepFailed(StepError::OpenFailed, "MASTER is missing in " + folder.Path());
        return outcome;
    }
    const std::string masterName = FileNameOf(*masterPath);
    const std::string ownJournal = JournalNameFor(masterName);
    std::string warning;
    Replaced master;
    master.File = std::make_unique<OpenFile>(folder, masterName);
    outcome.Status = OpenAndLock(*master.File, deadline, warning);
    if (outcome.Ok()) {
        outcome.Status = master.File->StatRegular(master.Info);
    }
    // Then the other indexes, then the data files: a change that locks an index and then a data
    // file never waits for one that holds them the other way round.
    std::vector<Replaced> replaced(writes.size());
    for (const bool indexes : {true, false}) {
        for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
            const bool isIndex = writes[i].Name.find('.') == std::string::npos;
            if (writes[i].Create || writes[i].Name == masterName || isIndex != indexes) {
                continue;
            }
            replaced[i].File = std::make_unique<OpenFile>(folder, writes[i].Name);
            std::string lockWarning;
            outcome.Status = OpenAndLock(*replaced[i].File, deadline, lockWarning);
            if (outcome.Ok()) {
                outcome.Status = replaced[i].File->StatRegular(replaced[i].Info);
            }
            warning = JoinWarnings(warning, lockWarning);
        }
    }
    if (!outcome.Ok()) {
        return outcome;
    }

    // A change of these files that was cut short is completed first; this change was planned on the
    // files as they were, so it is not made then.
    RecoveryOutcome recovery;
    StepStatus status = RecoverLockedJournal(folder, ownJournal, recovery);
    for (std::size_t i = 0; i < writes.size() && status.Ok(); ++i) {
        if (replaced[i].File) {
            status = RecoverLockedJournal(folder, JournalNameFor(writes[i].Name), recovery);
        }
    }
    if (status.Ok()) {
        status = RecoverJournalsOfMaster(folder, masterName, ownJournal, deadline, recovery);
    }
    if (!status.Ok()) {
        outcome.Status = status;
        outcome.Status.Reason = "an interrupted change cannot be completed first: " + status.Reason;
        return outcome;
    }
    if (recovery.Changed()) {
        qfile::DirectoryListingScope::Forget(folder.Path());
        outcome.Status =
            StepFailed(StepError::ChangedElsewhere, "an interrupted change of " + folder.Path() +
                                                        " was completed first; nothing written, try again");
        return outcome;
    }

    // What the change was made from must be what the files hold now.
    outcome.Status = ReadWhole(master);
    for (std::size_t i = 0; i < writes.size() && outcome.Ok(); ++i) {
        const bool isMaster = writes[i].Name == masterName && !writes[i].Create;
        Replaced& file = isMaster ? master : replaced[i];
        if (writes[i].Create) {
            outcome.Status = NoneThere(folder, writes[i].Name);
        } else {
            outcome.Status = isMaster ? StepStatus{} : ReadWhole(file);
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
        const Replaced& old = writes[i].Name == masterName && !writes[i].Create ? master : replaced[i];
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
        if (writes[i].Create || writes[i].BackupName.empty()) {
            continue;
        }
        Replaced& old = writes[i].Name == masterName ? master : replaced[i];
        outcome.Status = set.AddSameAs(*old.File, old.Info, SiblingName(writes[i].Name, "TMB"),
                                       writes[i].BackupName, old.Digest);
        if (!outcome.Ok()) {
            return outcome;
        }
    }
    std::string commitWarning;
    outcome.Status = set.Commit(
        [&]() -> StepStatus {
            StepStatus check = ChangeSession::CheckFileUnchanged(*master.File, master.Info, master.Digest);
            for (std::size_t i = 0; i < writes.size() && check.Ok(); ++i) {
                check = writes[i].Create   ? NoneThere(folder, writes[i].Name)
                        : replaced[i].File ? ChangeSession::CheckFileUnchanged(
                                                 *replaced[i].File, replaced[i].Info, replaced[i].Digest)
                                           : StepStatus{};
            }
            return check;
        },
        commitWarning);
    qfile::DirectoryListingScope::Forget(folder.Path());
    outcome.Warning = JoinWarnings(warning, commitWarning);
    return outcome;
}

}  // namespace

ChangeOutcome ApplyFileWrites(const std::string& directory, const std::vector<FileWrite>& writes,
                              FileLayer& files, const std::string& top) {
    const qfile::DirectoryListingScope listings;
    DirectoryHandle folder(files);
    ChangeOutcome outcome = ApplyInFolder(folder, directory, writes, files, top);
    // A working file that could not be removed stays: the user hears of it.
    AppendNote(outcome.Ok() ? outcome.Warning : outcome.Status.Reason, LeftoversText(folder.Leftovers()));
    return outcome;
}

}  // namespace editing
