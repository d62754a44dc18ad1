#include "editing/engine/change_recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include "editing/engine/appended_states.h"
#include "editing/engine/security_files.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

namespace editing {
namespace {

constexpr const char* WorkingExtensions[] = {"TMP", "TMB", "NEW", "JNT"};

// The file that locks the change of journal name: its primary, when the journal is whole, else the
// data file of the same stem (F7.JNL: F7.DAT) or the MASTER (MASTER.JNL).
std::optional<std::string> PrimaryOf(const DirectoryHandle& directory, const std::string& journalName,
                                     const std::optional<Journal>& journal) {
    if (journal) {
        return journal->Primary;
    }
    const std::string stem = journalName.substr(0, journalName.size() - 4);
    for (const std::string& candidate : {stem + ".DAT", stem}) {
        const std::vector<std::string> names = qfile::NamesNoCase(directory.Path(), candidate);
        if (!names.empty()) {
            return names.front();
        }
    }
    return std::nullopt;
}

bool TouchesFile(const Journal& journal, const std::string& name) {
    for (const JournalStep& step : journal.Steps) {
        if (qfile::EqualsNoCase(step.To, name)) {
            return true;
        }
    }
    return false;
}

// Completes (or removes, when it is not whole) the journal of that name; the caller holds its lock.
StepStatus CompleteJournal(const DirectoryHandle& directory, const std::string& journalName,
                           RecoveryOutcome& outcome) {
    bool found = false;
    std::optional<Journal> journal;
    StepStatus status = ReadJournal(directory, journalName, found, journal);
    if (!status.Ok() || !found) {
        return status;
    }
    FileLayer& files = directory.Files();
    if (!journal) {
        // Journals are renamed into place whole: this one was never a change that counts as made.
        if (files.Unlink(directory.Fd(), journalName) != 0) {
            return StepFailedErrno(StepError::Unsafe, journalName +
                                                          " is not a whole record of a change and "
                                                          "cannot be removed");
        }
        (void)directory.Sync();
        ++outcome.Removed;
        outcome.Problems.push_back(journalName + " was not a whole record of a change; it was removed");
        return {};
    }
    int done = 0;
    // The appends first, flushed file by file: the renames may put a MASTER in place that counts
    // their bars.
    status = ApplyJournalAppends(directory, *journal, outcome.Problems, done);
    if (status.Ok()) {
        status = ApplyJournal(directory, *journal, true, outcome.Problems, done);
    }
    if (!status.Ok()) {
        return status;
    }
    status = directory.Sync();
    if (!status.Ok()) {
        return status;
    }
    if (!journal->Appends.empty()) {
        // Kept as the record of the states the appends replaced.
        const StepStatus kept = KeepAppendedJournal(directory, journalName);
        if (!kept.Ok()) {
            outcome.Problems.push_back(kept.Reason);
        }
        ++outcome.Completed;
        return {};
    }
    // Gone already: the change it records removed it as it ended (its renames are all made).
    if (files.Unlink(directory.Fd(), journalName) != 0 && errno != ENOENT) {
        return StepFailedErrno(StepError::WriteFailed, "cannot remove " + journalName);
    }
    (void)directory.Sync();
    ++outcome.Completed;
    return {};
}

// Takes the lock of the journal's primary file, then completes the journal. A change that makes a
// new file its lock is locked by that file's working name until the file is in place.
StepStatus RecoverWithLock(const DirectoryHandle& directory, const std::string& journalName,
                           ChangeClock::time_point deadline, RecoveryOutcome& outcome) {
    bool found = false;
    std::optional<Journal> journal;
    StepStatus status = ReadJournal(directory, journalName, found, journal);
    if (!status.Ok() || !found) {
        return status;
    }
    std::optional<std::string> primary = PrimaryOf(directory, journalName, journal);
    if (!primary) {
        return StepFailed(StepError::OpenFailed, journalName + " names no file of this directory");
    }
    if (journal && qfile::NamesNoCase(directory.Path(), *primary).empty()) {
        for (const JournalStep& step : journal->Steps) {
            if (qfile::EqualsNoCase(step.To, *primary)) {
                primary = step.From;
            }
        }
    }
    OpenFile lock(directory, *primary);
    std::string warning;
    status = OpenAndLock(lock, deadline, warning);
    if (!status.Ok()) {
        return status;
    }
    return CompleteJournal(directory, journalName, outcome);
}

// "F7" of "F7.TMP": the stem of a data file's family; nullopt for an index's (MASTER.NEW).
std::optional<std::string> DataStemOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = name.substr(0, dot);
    if (stem.size() < 2 || (stem[0] != 'F' && stem[0] != 'f')) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') {
            return std::nullopt;
        }
    }
    return std::string(stem);
}

// The working names the journals of the directory name: their files are the changes' own.
StepStatus NamedByJournals(const DirectoryHandle& directory, const std::vector<std::string>& names,
                           std::vector<std::string>& named) {
    for (const std::string& name : names) {
        if (!IsJournalName(name)) {
            continue;
        }
        bool found = false;
        std::optional<Journal> journal;
        const StepStatus status = ReadJournal(directory, name, found, journal);
        if (!status.Ok()) {
            return status;
        }
        for (const JournalStep& step : journal ? journal->Steps : std::vector<JournalStep>{}) {
            named.push_back(step.From);
        }
    }
    return {};
}

// Removes the working files of changes that stopped before they were recorded; the caller holds the
// directory's lock, so no change that could still use them is running (but one of a data file whose
// MASTER it may not change, which holds the data file's lock only).
StepStatus RemoveAbandonedWorkingFiles(const DirectoryHandle& directory, RecoveryOutcome& outcome) {
    std::vector<std::string> names;
    StepStatus status = directory.List(names);
    std::vector<std::string> named;
    if (status.Ok()) {
        status = NamedByJournals(directory, names, named);
    }
    if (!status.Ok()) {
        return status;
    }
    FileLayer& files = directory.Files();
    for (const std::string& name : names) {
        if (!IsPortfolioWorkingName(name) ||
            std::any_of(named.begin(), named.end(),
                        [&](const std::string& own) { return qfile::EqualsNoCase(own, name); })) {
            continue;
        }
        struct stat info {};
        if (files.StatAt(directory.Fd(), name, info) != 0 || S_ISDIR(info.st_mode)) {
            continue;  // a folder at a working name is named by the change that needs the name
        }
        std::optional<OpenFile> dataLock;
        if (const std::optional<std::string> stem = DataStemOf(name)) {
            std::vector<std::string> data = qfile::NamesNoCase(directory.Path(), *stem + ".DAT");
            if (data.empty()) {
                data = qfile::NamesNoCase(directory.Path(), *stem + ".MWD");
            }
            if (!data.empty()) {
                dataLock.emplace(directory, data.front());
                std::string warning;
                if (!OpenAndLock(*dataLock, ChangeClock::now(), warning).Ok()) {
                    continue;  // its change may be running
                }
            }
        }
        if (files.Unlink(directory.Fd(), name) == 0) {
            ++outcome.Cleared;
        } else if (errno != ENOENT) {
            outcome.Problems.push_back(name + ", left by a change that was interrupted before it was made, " +
                                       "cannot be removed: " + std::strerror(errno));
        }
    }
    if (outcome.Cleared > 0) {
        (void)directory.Sync();
    }
    return {};
}

void Note(RecoveryOutcome& outcome, const std::string& journalName, const StepStatus& status) {
    // Busy: the change is not interrupted but running; it completes itself.
    if (!status.Ok() && status.Error != StepError::Busy) {
        outcome.Problems.push_back("the change recorded in " + journalName +
                                   " cannot be completed now: " + status.Reason);
    }
}

}  // namespace

StepStatus RecoverLockedJournal(const DirectoryHandle& directory, const std::string& journalName,
                                RecoveryOutcome& outcome) {
    return CompleteJournal(directory, journalName, outcome);
}

StepStatus RecoverJournalsOfMaster(const DirectoryHandle& directory, const std::string& masterName,
                                   const std::string& ownJournal, ChangeClock::time_point deadline,
                                   RecoveryOutcome& outcome) {
    std::vector<std::string> names;
    StepStatus status = directory.List(names);
    if (!status.Ok()) {
        return status;
    }
    for (const std::string& name : names) {
        if (!IsJournalName(name) || name == ownJournal) {
            continue;
        }
        bool found = false;
        std::optional<Journal> journal;
        status = ReadJournal(directory, name, found, journal);
        if (!status.Ok()) {
            return status;
        }
        if (!found || !journal || !TouchesFile(*journal, masterName)) {
            continue;
        }
        // A change locked by MASTER itself: the caller holds that lock already, and a second lock of
        // the same file would wait on it.
        status = qfile::EqualsNoCase(journal->Primary, masterName)
                     ? CompleteJournal(directory, name, outcome)
                     : RecoverWithLock(directory, name, deadline, outcome);
        if (!status.Ok()) {
            return status;
        }
    }
    return {};
}

StepStatus RecoverLockedDirectory(const DirectoryHandle& directory, const std::string& lockName,
                                  ChangeClock::time_point deadline, RecoveryOutcome& outcome) {
    std::vector<std::string> names;
    StepStatus status = directory.List(names);
    if (!status.Ok()) {
        return status;
    }
    const std::string ownJournal = JournalNameFor(lockName);
    for (const std::string& name : names) {
        if (!IsJournalName(name)) {
            continue;
        }
        // The lock's own journal: the caller holds that lock already, and a second lock of the same
        // file would wait on it.
        bool own = qfile::EqualsNoCase(name, ownJournal);
        if (!own) {
            bool found = false;
            std::optional<Journal> journal;
            status = ReadJournal(directory, name, found, journal);
            if (!status.Ok()) {
                return status;
            }
            own = found && journal && qfile::EqualsNoCase(journal->Primary, lockName);
        }
        status = own ? CompleteJournal(directory, name, outcome)
                     : RecoverWithLock(directory, name, deadline, outcome);
        if (!status.Ok()) {
            return status;
        }
    }
    return RemoveAbandonedWorkingFiles(directory, outcome);
}

std::optional<std::string> DirectoryLockName(const std::string& directoryPath) {
    for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
        const std::vector<std::string> names = qfile::NamesNoCase(directoryPath, index);
        if (!names.empty()) {
            return names.front();
        }
    }
    return std::nullopt;
}

bool IsPortfolioWorkingName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = name.substr(dot + 1);
    const std::string_view stem = name.substr(0, dot);
    const bool working = std::any_of(std::begin(WorkingExtensions), std::end(WorkingExtensions),
                                     [&](const char* end) { return qfile::EqualsNoCase(extension, end); });
    if (!working) {
        return false;
    }
    if (DataStemOf(name)) {
        return true;
    }
    for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
        if (qfile::EqualsNoCase(stem, index)) {
            return true;
        }
    }
    return false;
}

namespace {

// Readers take no lock but to tidy: with the directory's lock free at once, every journal is
// completed and the abandoned working files go; with a change running there (or a MASTER the user may
// not change), each journal is completed under its own file's lock as far as it can be.
void RecoverOpened(const DirectoryHandle& directory, RecoveryOutcome& outcome) {
    std::vector<std::string> names;
    if (!directory.List(names).Ok()) {
        return;  // nothing to read there either; the reader reports it
    }
    const bool anything = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return IsJournalName(name) || IsPortfolioWorkingName(name);
    });
    if (!anything) {
        return;
    }
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    std::optional<std::string> lockName = DirectoryLockName(directory.Path());
    if (!lockName) {
        // A portfolio being made is locked by its MASTER's working file.
        const std::vector<std::string> making = qfile::NamesNoCase(directory.Path(), "MASTER.NEW");
        if (!making.empty()) {
            lockName = making.front();
        }
    }
    std::optional<OpenFile> lock;
    std::string warning;
    if (lockName) {
        lock.emplace(directory, *lockName);
        if (!OpenAndLock(*lock, ChangeClock::now(), warning).Ok()) {
            lock.reset();
        }
    }
    if (lock || !lockName) {
        const StepStatus status =
            RecoverLockedDirectory(directory, lockName.value_or(std::string()), deadline, outcome);
        if (!status.Ok() && status.Error != StepError::Busy) {
            outcome.Problems.push_back("an interrupted change cannot be completed now: " + status.Reason);
        }
    } else {
        for (const std::string& name : names) {
            if (IsJournalName(name)) {
                Note(outcome, name, RecoverWithLock(directory, name, deadline, outcome));
            }
        }
    }
    if (!directory.Leftovers().empty()) {
        outcome.Problems.push_back(LeftoversText(directory.Leftovers()));
    }
    if (outcome.Changed() || outcome.Cleared > 0) {
        qfile::DirectoryListingScope::Forget(directory.Path());
    }
}

}  // namespace

RecoveryOutcome RecoverDirectory(std::string_view directoryText, FileLayer& files) {
    RecoveryOutcome outcome;
    const qfile::DirectoryListingScope listings;
    DirectoryHandle directory(files);
    if (directory.Open(std::string(directoryText)).Ok()) {
        RecoverOpened(directory, outcome);
    }
    return outcome;
}

RecoveryOutcome RecoverSecurity(std::string_view directoryText, std::string_view key, FileLayer& files) {
    RecoveryOutcome outcome;
    const qfile::DirectoryListingScope listings;
    qfile::SecurityEntry security;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindSecurity(directoryText, key, security, entryDirectory))) {
        // Perhaps only an interrupted change keeps it from being found: the top is tidied then.
        return RecoverDirectory(directoryText, files);
    }
    DirectoryHandle directory(files);
    // A directory reached through a link is not written in; whatever is there is not ours to complete.
    if (directory.OpenBelow(qfile::WithTrailingSlash(directoryText), entryDirectory).Ok()) {
        RecoverOpened(directory, outcome);
    }
    return outcome;
}

}  // namespace editing
