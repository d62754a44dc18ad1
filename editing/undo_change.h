#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editing/file_layer.h"
#include "qfile/date_time.h"

// Undo of the last change to a security's data: every rewrite leaves the data as it was in F<n>.BAK,
// so F<n>.DAT and F<n>.BAK change places, and a second undo redoes the change. The exchange is one
// atomic step where the file system offers it (renameat2 with RENAME_EXCHANGE); elsewhere both files
// are copied to flushed temporary files that are renamed into place, so neither name is ever missing.
// When the MASTER entry's first or last date does not match the restored file's first or last bar,
// it is set as a delete sets it (MASTER.BAK, MASTER.NEW). When any step fails, every file is as it was.
namespace editing {

// How an undo ended.
enum class UndoResult {
    Done,
    SecurityNotFound,  // no MASTER below the directory lists the key
    MasterUnreadable,  // a MASTER of the walk could not be read
    LayoutUnreadable,  // F<n>.DOP cannot be read (and no standard layout stands in)
    LayoutRefused,     // records the layout does not fit, or no DATE field
    OpenFailed,        // F<n>.DAT or F<n>.BAK (or the MASTER) cannot be opened or is not a file
    NoBackup,          // the security has no F<n>.BAK: no change to undo
    ReadFailed,
    WriteFailed,
    RenameFailed,  // the files could not be put in place
};

// The result in a few words.
const char* UndoResultText(UndoResult result);

struct UndoOutcome {
    UndoResult Result = UndoResult::Done;
    std::string Reason;   // what failed, in words; empty on success
    std::string Warning;  // on success: the change is made but may not yet be on the disk
    bool Atomic = false;  // exchanged in one step, not through copies
    std::int32_t BarsRestored = 0;
    std::optional<qfile::DayNumber> NewFirstDay;  // MASTER dates written
    std::optional<qfile::DayNumber> NewLastDay;
    std::string DataFile;  // paths of F<n>.DAT and F<n>.BAK as found
    std::string BackupFile;
};

// The path of the security's F<n>.BAK, when it has one: what an undo would restore.
std::optional<std::string> FindBackupFile(std::string_view directory, std::string_view key);

// directory and key as the reader takes them.
UndoOutcome UndoLastChange(std::string_view directory, std::string_view key,
                           FileLayer& files = SystemFileLayer());

}  // namespace editing
