#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_steps.h"

// The older states of a security's data, kept beyond F<n>.BAK. F<n>.BAK is the state before the last
// change, as always; when a change puts a new F<n>.BAK in place, the one it replaces is first given a
// second name in the portfolio's hidden folder, .barvane/history/F<n>/<seq>.BAK (a copy where the file
// system has no second names), and the change's description is added to .barvane/history/F<n>/CHANGES
// under the digest of the state it replaces. The folder's name starts with "." so that no walk lists
// it, and no index names its files. The oldest states go first when a security keeps more than the
// count or the portfolio's states together more than the size allowed.
namespace editing {

// The portfolio directory's hidden folder, ".barvane/" inside it.
std::string HiddenFolderOf(const std::string& directory);

struct HistoryLimits {
    int StatesPerSecurity = 20;                      // kept states of one security, F<n>.BAK aside
    std::uint64_t BytesPerPortfolio = 256ULL << 20;  // all kept states of a portfolio together
};
// The limits every change keeps to (BARVANE.INI and the command line set them).
void SetHistoryLimits(const HistoryLimits& limits);
HistoryLimits CurrentHistoryLimits();

// What the change being made is: its verb ("split") and what it does ("Split 2 for 1 on 06/01/23").
struct ChangeLabel {
    std::string Verb;
    std::string Text;
};
// The label of the changes made while it lives (one per thread); the one before it comes back after.
class ScopedChangeLabel {
  public:
    explicit ScopedChangeLabel(ChangeLabel label);
    ~ScopedChangeLabel();
    ScopedChangeLabel(const ScopedChangeLabel&) = delete;
    ScopedChangeLabel& operator=(const ScopedChangeLabel&) = delete;

  private:
    std::optional<ChangeLabel> m_before;
};
std::optional<ChangeLabel> CurrentChangeLabel();

// The file number of a data backup's name (F7.BAK in any letter case); nullopt for any other name.
std::optional<std::uint16_t> BackupFileNumber(const std::string& name);

// Within a change of directory about to put a new backupName in place: keeps the backupName there now
// (if any, and when keepFile) in the history, and notes the change's label under replacedDigest, the
// digest of the state the change replaces. Fails only when the history cannot be written; the change
// then goes on without (reason says why).
StepStatus KeepReplacedBackup(const DirectoryHandle& directory, const std::string& backupName,
                              std::uint64_t replacedDigest, bool keepFile);
// The backupName there now (if any) kept in the history, once.
StepStatus KeepBackupFile(const DirectoryHandle& directory, const std::string& backupName);
// A state given by its bytes kept in the history of file number number (once, however often it is
// asked), with the change that replaced it noted under its digest.
StepStatus KeepStateBytes(const DirectoryHandle& directory, std::uint16_t number,
                          const std::vector<std::uint8_t>& bytes, std::time_t when, const ChangeLabel& label);
// The note alone: the change label replaced the state of that digest.
StepStatus NoteReplacedState(const DirectoryHandle& directory, std::uint16_t number, std::uint64_t digest,
                             std::time_t when, const ChangeLabel& label);
// Then, once for the whole change: the oldest states beyond the limits go, first of the securities
// of fileNumbers (the history is listed once, however many securities the change kept states of).
void PruneKeptStates(const DirectoryHandle& directory, const std::vector<std::uint16_t>& fileNumbers);

// One state of a security a change replaced, newest first: F<n>.BAK, then the history's.
struct KeptState {
    std::string Path;       // the file holding it
    bool IsBackup = false;  // F<n>.BAK
    // Recorded for an append (appended_states.h): Path is the record, the bytes are the data file's.
    bool IsRecorded = false;
    std::uint64_t Size = 0;
    std::uint64_t Digest = 0;
    // The change that replaced it, when its note is there.
    std::optional<std::time_t> When;
    std::string Verb;
    std::string Text;
};

// The kept states of file number fileNumber of directory: F<n>.BAK (backupName, when there is one)
// and the history's, newest first, each once.
std::vector<KeptState> ListKeptStates(const std::string& directory, std::uint16_t fileNumber,
                                      const std::string& backupName);

}  // namespace editing
