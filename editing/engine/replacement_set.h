#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/file_steps.h"

// The files one change replaces, all in one directory, put in place as one change through a journal
// (see change_journal.h). Each new file stands under a working name of its own until the commit; when
// the change stops before its journal is in place, they are removed and nothing has changed.
namespace editing {

class ReplacementSet {
  public:
    // primary: the file the change is locked by, which names its journal.
    ReplacementSet(const DirectoryHandle& directory, std::string primary);
    ~ReplacementSet();
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    // A finished file that replaces target; the set takes its name over.
    void AddWritten(ReplacementFile& file, const std::string& target);
    // A working file that is source as it is (digest its contents), to replace target: a second name
    // for source where the file system has them (no copy, and the file keeps its owner, mode and holes),
    // else a copy.
    StepStatus AddSameAs(OpenFile& source, const struct stat& sourceInfo, const std::string& workingName,
                         const std::string& target, const ContentDigest& digest);

    // An extension of file (open for writing, locked, and checked to be as the change planned it)
    // where it lies, written once the change is recorded. The journal that records it is kept as the
    // record of the state before (appended_states.h).
    void AddAppend(OpenFile& file, JournalAppend append);

    // check runs once every working file is in place and before anything is replaced; a failure there
    // stops the change with nothing changed. On success warning may say that the change is made but
    // not yet sure to be on the disk.
    StepStatus Commit(const std::function<StepStatus()>& check, std::string& warning);

    // Whether a working file had to be a copy (no second names on this file system).
    bool CopiedAny() const { return m_copied; }

  private:
    // Keeps each data backup the change replaces in the history (kept_states.h); says what could not be.
    std::string KeepBackups();
    // Writes the appends and flushes them; false with status when one could not be written.
    bool WriteAppends(StepStatus& status, std::string& unflushed);

    struct Entry {
        std::string Working;
        std::string Target;
        std::uint64_t Size = 0;
        std::uint64_t Digest = 0;
        struct stat Info {};
    };

    const DirectoryHandle& m_directory;
    std::string m_primary;
    std::vector<Entry> m_entries;
    std::vector<std::pair<OpenFile*, JournalAppend>> m_appends;
    bool m_committed = false;
    bool m_copied = false;
};

}  // namespace editing
