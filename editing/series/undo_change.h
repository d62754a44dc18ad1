#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/file_layer.h"
#include "qfile/date_time.h"

// Undo of the last change to a security's data: every change leaves the data as it was in F<n>.BAK,
// so F<n>.DAT and F<n>.BAK change places, and a second undo redoes the change. The backup restored is
// the one the last change wrote (named after the data file, in its letter case); backups in other
// spellings are reported and left alone. The exchange is a change like any other (locked, checked,
// recorded in a journal): each file gets a second name for the other's contents (or a copy, where the
// file system has no such names) and both are renamed into place, so neither name is ever missing and
// after a crash the next open finds all old or all new. When the MASTER entry's first or last date
// does not match the restored file's first or last bar, it is set as a delete sets it (MASTER.BAK,
// MASTER.NEW), and so are the dates of every other index that lists the security (EMASTER, XMASTER;
// see index_dates.h). F<n>.MWD and its F<n>.BAK of an XMASTER security alike. When a step fails before
// the journal is in place, every file is as it was.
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
    RenameFailed,      // the files could not be put in place (the next open completes the undo)
    NotPermitted,      // the user may not change the files or write in their directory
    UnsafeFiles,       // a symbolic link in the way, or a working name that cannot be cleared
    ChangeInProgress,  // another change of the security's files did not finish in time
    ChangedElsewhere,  // another program changed the files while the undo was made
};

// The result in a few words.
const char* UndoResultText(UndoResult result);

struct UndoOutcome {
    UndoResult Result = UndoResult::Done;
    std::string Reason;  // what failed, in words; empty on success
    // On success: the change may not yet be on the disk; backups in other spellings left alone; an
    // interrupted earlier change completed first.
    std::string Warning;
    bool Copied = false;  // the files were copied (no second names on this file system)
    std::int32_t BarsRestored = 0;
    std::optional<qfile::DayNumber> NewFirstDay;  // dates the security's own index was given
    std::optional<qfile::DayNumber> NewLastDay;
    std::vector<std::string> IndexesChanged;  // the indexes replaced (MASTER, EMASTER, XMASTER as found)
    std::string DataFile;                     // paths of F<n>.DAT and F<n>.BAK as found
    std::string BackupFile;
};

// The path of the security's F<n>.BAK, when it has one: what an undo would restore. A security whose
// last change added bars in place has none yet: the path the undo first gives its state before.
std::optional<std::string> FindBackupFile(std::string_view directory, std::string_view key);

// directory and key as the reader takes them.
UndoOutcome UndoLastChange(std::string_view directory, std::string_view key,
                           FileLayer& files = SystemFileLayer());

// Both first make the states an update recorded for the security (appended_states.h) its F<n>.BAK and
// history; when that fails, so does the undo, with its reason.
// Goes back steps changes: 1 is UndoLastChange; more restores the state kept that many changes ago in
// the history (kept_states.h) as the data, the data as it is becoming F<n>.BAK, so that the undo is
// itself a change an undo of one step takes back, and the F<n>.BAK it replaces is kept in the history
// like any other. NoBackup when fewer changes are kept.
UndoOutcome UndoChanges(std::string_view directory, std::string_view key, int steps,
                        FileLayer& files = SystemFileLayer());

// What an Undo used again and again goes back to next: the newest kept state that is not the data as
// it is and was not replaced by an undo (so each Undo goes one change further back, over the undos
// made on the way), as the steps UndoChanges takes and the words of the change it undoes.
struct UndoTarget {
    int Steps = 1;
    std::string Verb;
    std::string Text;
};
std::optional<UndoTarget> NextUndoTarget(std::string_view directory, std::string_view key);

}  // namespace editing
