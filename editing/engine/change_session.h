#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/change_lock.h"
#include "editing/engine/change_recovery.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"
#include "editing/engine/index_dates.h"
#include "editing/engine/master_date.h"
#include "editing/engine/security_files.h"
#include "qfile/master_directory.h"

// What every change of a security (a rewrite, an undo) does before it reads what it will replace, and
// checks before it replaces anything: the security's files found, its directory opened without going
// through a link, MASTER and the data file locked against other changes, interrupted changes completed,
// the user's right to change the files checked by the kernel, and MASTER read under the lock. A
// directory without MASTER has its EMASTER or XMASTER (the one that lists the security) locked in its
// place; the EMASTER or XMASTER whose dates the change may set is read under the lock as well.
namespace editing {

class ChangeSession {
  public:
    explicit ChangeSession(FileLayer& files) : m_files(files), m_folder(files) {}
    ChangeSession(const ChangeSession&) = delete;
    ChangeSession& operator=(const ChangeSession&) = delete;

    StepStatus Open(std::string_view directory, std::string_view key);

    const SecurityFiles& Security() const { return m_security; }
    // The entry as the locked MASTER lists it (dates converted), which may be newer than the lookup's.
    const qfile::MasterEntry& Entry() const { return m_entry; }
    const DirectoryHandle& Folder() const { return m_folder; }
    OpenFile& Data() { return *m_data; }
    const struct stat& DataInfo() const { return m_dataInfo; }
    // MASTER, when the directory has one (always for a security MASTER lists).
    bool HasMaster() const { return m_master != nullptr; }
    OpenFile& Master() { return *m_master; }
    const MasterSnapshot& MasterRead() const { return m_snapshot; }
    // EMASTER and XMASTER as far as they list the security (the ones its dates live in besides MASTER).
    std::vector<IndexRead>& Indexes() { return m_indexes; }
    // A change that replaces MASTER needs its lock (which needs the right to change it).
    StepStatus RequireMasterChange() const;

    // Whether the data file (digested as basis when it was read) and MASTER are still the files the
    // change read: same file, size, time and bytes. ChangedElsewhere when another program changed them.
    StepStatus CheckUnchanged(const ContentDigest& basis);
    // The same for another file the change read.
    static StepStatus CheckFileUnchanged(OpenFile& file, const struct stat& before,
                                         const ContentDigest& basis);

    // Warnings on the way (a lock the file system does not offer, an interrupted change completed).
    const std::string& Warning() const { return m_warning; }
    const RecoveryOutcome& Recovery() const { return m_recovery; }

  private:
    StepStatus OpenOnce(std::string_view directory, std::string_view key, bool& again);
    // Reads MASTER under the lock and takes the security's entry from it, which must still be the one
    // the lookup found and, where key named it by name or symbol, still answer to key.
    StepStatus ReadMaster(std::string_view key);
    // Opens (locking the first when there is no MASTER) and reads the EMASTER or XMASTER files the
    // security's dates live in, completing first the interrupted changes that replaced them.
    StepStatus ReadIndexes(ChangeClock::time_point deadline, bool& again);
    void CloseFiles();

    FileLayer& m_files;
    SecurityFiles m_security;
    qfile::MasterEntry m_entry;
    DirectoryHandle m_folder;
    std::unique_ptr<OpenFile> m_master;
    std::unique_ptr<OpenFile> m_data;
    struct stat m_dataInfo {};
    bool m_masterLocked = false;
    std::string m_masterLockProblem;
    MasterSnapshot m_snapshot;
    std::vector<IndexRead> m_indexes;
    std::string m_warning;
    RecoveryOutcome m_recovery;
};

}  // namespace editing
