#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/change_lock.h"
#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"

// Completing changes that were interrupted (a crash, a kill, the power going) on the next open of the
// portfolio: every read and every change of a security first completes what its journal records, so
// that MASTER and the data file agree again before anything is shown or changed.
namespace editing {

struct RecoveryOutcome {
    int Completed = 0;  // interrupted changes carried to their end
    int Removed = 0;    // journals that were not whole (never those of a change that counts as made)
    // Working files (F7.TMP, MASTER.NEW, MASTER.JNT, ...) of changes that stopped before they counted
    // as made, removed: nothing of those changes is in place.
    int Cleared = 0;
    // What could not be done, in words (a working file that is not whole, a file that may not be
    // changed); the files concerned are left as they are.
    std::vector<std::string> Problems;

    bool Changed() const { return Completed + Removed > 0; }
};

// Every interrupted change recorded in directory (a folder holding a MASTER and its data files), and
// the working files of changes that never counted as made removed (when no change is running there).
RecoveryOutcome RecoverDirectory(std::string_view directory, FileLayer& files = SystemFileLayer());

// The same for the directory that holds the security key names below directory.
RecoveryOutcome RecoverSecurity(std::string_view directory, std::string_view key,
                                FileLayer& files = SystemFileLayer());

// The file every change of a directory is locked by: its MASTER, else its EMASTER, else its XMASTER
// (as the directory spells it); nullopt when it has none of them.
std::optional<std::string> DirectoryLockName(const std::string& directoryPath);

// Whether name is the working name of a portfolio file (F7.TMP, F7.TMB, MASTER.NEW, MASTER.TMB,
// MASTER.JNT, in any letter case).
bool IsPortfolioWorkingName(std::string_view name);

// Within a change that holds the lock of journalName's primary file: completes that journal, if any.
StepStatus RecoverLockedJournal(const DirectoryHandle& directory, const std::string& journalName,
                                RecoveryOutcome& outcome);

// Within a change that holds the lock of masterName: completes every other journal of the directory
// whose change replaced masterName (waiting until deadline for the lock of each), so that the MASTER
// the change reads is the one those changes left. ownJournal is left to the caller.
StepStatus RecoverJournalsOfMaster(const DirectoryHandle& directory, const std::string& masterName,
                                   const std::string& ownJournal, ChangeClock::time_point deadline,
                                   RecoveryOutcome& outcome);

// Within a change that holds the directory's lock (DirectoryLockName): completes every journal of the
// directory (waiting until deadline for the lock of each one's own file), then removes the working
// files no journal names, those of a data file only when its own lock is free at once.
StepStatus RecoverLockedDirectory(const DirectoryHandle& directory, const std::string& lockName,
                                  ChangeClock::time_point deadline, RecoveryOutcome& outcome);

}  // namespace editing
