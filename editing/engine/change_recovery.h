#pragma once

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
    // What could not be done, in words (a working file that is not whole, a file that may not be
    // changed); the files concerned are left as they are.
    std::vector<std::string> Problems;

    bool Changed() const { return Completed + Removed > 0; }
};

// Every interrupted change recorded in directory (a folder holding a MASTER and its data files).
RecoveryOutcome RecoverDirectory(std::string_view directory, FileLayer& files = SystemFileLayer());

// The interrupted change of the security that key names below directory, if there is one.
RecoveryOutcome RecoverSecurity(std::string_view directory, std::string_view key,
                                FileLayer& files = SystemFileLayer());

// Within a change that holds the lock of journalName's primary file: completes that journal, if any.
StepStatus RecoverLockedJournal(const DirectoryHandle& directory, const std::string& journalName,
                                RecoveryOutcome& outcome);

// Within a change that holds the lock of masterName: completes every other journal of the directory
// whose change replaced masterName (waiting until deadline for the lock of each), so that the MASTER
// the change reads is the one those changes left. ownJournal is left to the caller.
StepStatus RecoverJournalsOfMaster(const DirectoryHandle& directory, const std::string& masterName,
                                   const std::string& ownJournal, ChangeClock::time_point deadline,
                                   RecoveryOutcome& outcome);

}  // namespace editing
