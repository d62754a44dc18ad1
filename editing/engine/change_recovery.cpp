#include "editing/engine/change_recovery.h"

#include <optional>

#include "editing/engine/security_files.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

namespace editing {
namespace {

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
    status = ApplyJournal(directory, *journal, true, outcome.Problems, done);
    if (!status.Ok()) {
        return status;
    }
    status = directory.Sync();
    if (!status.Ok()) {
        return status;
    }
    if (files.Unlink(directory.Fd(), journalName) != 0) {
        return StepFailedErrno(StepError::WriteFailed, "cannot remove " + journalName);
    }
    (void)directory.Sync();
    ++outcome.Completed;
    return {};
}

// Takes the lock of the journal's primary file, then completes the journal.
StepStatus RecoverWithLock(const DirectoryHandle& directory, const std::string& journalName,
                           ChangeClock::time_point deadline, RecoveryOutcome& outcome) {
    bool found = false;
    std::optional<Journal> journal;
    StepStatus status = ReadJournal(directory, journalName, found, journal);
    if (!status.Ok() || !found) {
        return status;
    }
    const std::optional<std::string> primary = PrimaryOf(directory, journalName, journal);
    if (!primary) {
        return StepFailed(StepError::OpenFailed, journalName + " names no file of this directory");
    }
    OpenFile lock(directory, *primary);
    std::string warning;
    status = OpenAndLock(lock, deadline, warning);
    if (!status.Ok()) {
        return status;
    }
    return CompleteJournal(directory, journalName, outcome);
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

RecoveryOutcome RecoverDirectory(std::string_view directoryText, FileLayer& files) {
    RecoveryOutcome outcome;
    const qfile::DirectoryListingScope listings;
    DirectoryHandle directory(files);
    std::vector<std::string> names;
    if (!directory.Open(std::string(directoryText)).Ok() || !directory.List(names).Ok()) {
        return outcome;  // nothing to read there either; the reader reports it
    }
    const ChangeClock::time_point deadline = ChangeClock::now() + ChangeLockWait;
    for (const std::string& name : names) {
        if (IsJournalName(name)) {
            Note(outcome, name, RecoverWithLock(directory, name, deadline, outcome));
        }
    }
    if (!directory.Leftovers().empty()) {
        outcome.Problems.push_back(LeftoversText(directory.Leftovers()));
    }
    if (outcome.Changed()) {
        qfile::DirectoryListingScope::Forget(directory.Path());
    }
    return outcome;
}

RecoveryOutcome RecoverSecurity(std::string_view directoryText, std::string_view key, FileLayer& files) {
    RecoveryOutcome outcome;
    const qfile::DirectoryListingScope listings;
    qfile::SecurityEntry security;
    std::string entryDirectory;
    if (qfile::Failed(qfile::FindSecurity(directoryText, key, security, entryDirectory))) {
        return outcome;
    }
    const std::optional<std::string> data =
        qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
    if (!data) {
        return outcome;
    }
    const std::string journalName = JournalNameFor(FileNameOf(*data));
    DirectoryHandle directory(files);
    // A directory reached through a link is not written in; whatever is there is not ours to complete.
    if (!directory.OpenBelow(qfile::WithTrailingSlash(directoryText), entryDirectory).Ok()) {
        return outcome;
    }
    Note(outcome, journalName,
         RecoverWithLock(directory, journalName, ChangeClock::now() + ChangeLockWait, outcome));
    if (!directory.Leftovers().empty()) {
        outcome.Problems.push_back(LeftoversText(directory.Leftovers()));
    }
    if (outcome.Changed()) {
        qfile::DirectoryListingScope::Forget(directory.Path());
    }
    return outcome;
}

}  // namespace editing
