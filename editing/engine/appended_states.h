#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"

// The states of data files before a change extended them where they lie (an update of many
// securities appends each one's new bars in place rather than copying every file). No backup file is
// written for them: the state before an append is the data file's first bytes with its old header, so
// the journal of the change, once the change is made and flushed, is kept as the record of those
// states, .barvane/appended/<seq>.JNL. A state counts while the data file is still the one the
// append extended and holds the bars it wrote (and those of later appends, each recorded): then an
// undo gives it back. Before anything else replaces the security's backup, its recorded states go
// into the history (kept_states.h) like any other, oldest first, and the records forget the file.
namespace editing {

// Once a change with appends is made and flushed: its journal becomes a record (the oldest beyond the
// history's count of states go). When it cannot, the journal is removed and status says the states are
// not kept.
StepStatus KeepAppendedJournal(const DirectoryHandle& directory, const std::string& journalName);

// One state an append replaced.
struct AppendedState {
    std::uint64_t Size = 0;          // the state is the data file's first Size bytes,
    std::vector<std::uint8_t> Head;  // with these in front
    std::time_t When = 0;            // the change that replaced it
    std::string Verb;
    std::string Text;
    std::string Record;  // the record it is kept in
};

// The states the appends to dataName (in directory, as named there) replaced and that still count,
// newest first.
std::vector<AppendedState> ListAppendedStates(const std::string& directory, const std::string& dataName);

// The bytes of a state, read from the data file as it is now.
StepStatus ReadAppendedState(const std::string& directory, const std::string& dataName,
                             const AppendedState& state, std::vector<std::uint8_t>& bytes);

// Within a change that holds directory's lock and is about to replace backupName (F7.BAK) of the data
// file dataName by a file of digest incoming: the current backup and then each recorded state of the
// data file, oldest first, go into the history, and the records forget the file. When the newest state
// is the incoming backup (it is put in place as F<n>.BAK), it is only noted, under its own change, and
// incomingNoted tells the caller so. Says what could not be done.
StepStatus KeepAppendedStatesInHistory(const DirectoryHandle& directory, const std::string& dataName,
                                       const std::string& backupName, std::uint64_t incoming,
                                       bool& incomingNoted);

// The records forget dataName (they no longer hold a state of it).
StepStatus ForgetAppendedStates(const DirectoryHandle& directory, const std::string& dataName);

// The security key names below directory as a security without recorded states: its newest becomes
// F<n>.BAK (a locked, journalled change), the current backup and the older ones go into the history,
// so that the security's kept states are as if each append had been a change of its own. Does
// nothing for a security without any. Undo and the history do this first.
StepStatus SettleAppendedStates(const std::string& directory, const std::string& key,
                                FileLayer& files = SystemFileLayer());

}  // namespace editing
