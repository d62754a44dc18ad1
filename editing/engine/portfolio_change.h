#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"

// A change that writes several files of one portfolio directory as one: new securities, appended bars,
// renamed entries. Every new content is written under a working name beside its file and flushed
// before any file is replaced; a file the change was computed from must still hold what it held then.
namespace editing {

struct FileWrite {
    std::string Name;  // in the directory, in its own letter case (or the case a new file gets)
    std::vector<std::uint8_t> Bytes;
    // A new file: refused when the directory holds a file of that name in any letter case.
    bool Create = false;
    // The contents the change was made from; refused when the file holds anything else by now.
    std::optional<std::vector<std::uint8_t>> Basis;
    // When set, the file as it was is kept under this name (F7.BAK, MASTER.BAK).
    std::string BackupName;
    // When set, the file is extended where it lies instead (Bytes, Basis and BackupName unused): it
    // must still be OldSize bytes long with OldHead and OldLast in place; its device and inode are
    // filled in. The state before is recorded rather than copied (appended_states.h).
    std::optional<JournalAppend> Append = std::nullopt;
};

struct ChangeOutcome {
    StepStatus Status;
    // On success: the change is made but may not yet be on the disk, and why.
    std::string Warning;

    bool Ok() const { return Status.Ok(); }
};

// The files are put in place in the order given (the data file first, MASTER last), after every
// backup, through a journal: when a step fails before the change is recorded, nothing has changed;
// once it is recorded, the change is completed whole (now, or by the next open of the portfolio).
// Every change of the directory holds its lock (MASTER's, else EMASTER's or XMASTER's; a new portfolio
// is locked by its MASTER's working file) from before it plans until it is made.
// top, when given, is the portfolio the directory was found below: the way down from it follows no
// symbolic link, so that a link in the MASTER tree cannot lead the change into another directory.
// Told before each file is written under its working name (done of total) and once more before the
// change is made (total of total); false stops the change there, with nothing changed (Cancelled).
using ChangeProgress = std::function<bool(std::size_t done, std::size_t total)>;

ChangeOutcome ApplyFileWrites(const std::string& directory, const std::vector<FileWrite>& writes,
                              FileLayer& files = SystemFileLayer(), const std::string& top = {},
                              const ChangeProgress& progress = {});

// Plans the change under the directory's lock, once every interrupted change there is completed and
// the working files of those that never counted as made are removed: plan reads the files as they
// are now and gives the writes (none: nothing to change), or why it cannot. It runs again when the
// files it planned on were changed meanwhile by the completion of an interrupted change.
using ChangePlan = std::function<StepStatus(std::vector<FileWrite>& writes)>;
ChangeOutcome ApplyPlannedChange(const std::string& directory, const ChangePlan& plan,
                                 FileLayer& files = SystemFileLayer(), const std::string& top = {},
                                 const ChangeProgress& progress = {});

}  // namespace editing
