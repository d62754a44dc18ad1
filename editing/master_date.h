#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/file_layer.h"
#include "editing/file_steps.h"

// The FirstDate and LastDate of a security's MASTER entry, rewritten when a delete removes the first or
// last bar of its data file. The MASTER is replaced whole: its old contents go to MASTER.BAK, the new
// ones are written to MASTER.NEW, flushed, and renamed over it.
namespace editing {

enum class MasterDateField { First, Last };

using MbfBytes = std::array<std::uint8_t, 4>;

// The MASTER's bytes with FirstDate (first) and LastDate (last), where given, set in every listed
// security entry (records 1..EntryCount, not sub-directory entries) whose FileNumber is fileNumber.
// Every other byte, a trailing partial record included, stays as it is.
std::vector<std::uint8_t> WithMasterDates(const std::vector<std::uint8_t>& master, std::uint8_t fileNumber,
                                          const std::optional<MbfBytes>& first,
                                          const std::optional<MbfBytes>& last);

// text in the letter case of reference: its own case when reference is all upper or all lower case
// (FollowCase), else the case of its last letter ("Master" gives "bak" for "BAK").
std::string InCaseOf(const std::string& reference, const std::string& text);

// The name of a file written beside found: its name with the extension replaced, in the letter case
// of found's own extension ("f7.dat", "TMP" gives "f7.tmp"); a name without extension gets one. The
// MASTER's companions are its name followed by "." and the extension in its case ("master.bak").
std::string SiblingName(const std::string& found, const std::string& extension);

// Sets FirstDate (which = First) or LastDate of every entry of the MASTER at masterPath whose
// FileNumber is fileNumber to value (MBF bytes). 0 on success; otherwise a negative status, and the
// MASTER is as it was.
std::int16_t UpdateMasterDate(const std::string& masterPath, MasterDateField which, std::uint8_t fileNumber,
                              const MbfBytes& value, FileLayer& files = SystemFileLayer());

// The same as steps of a larger change: Prepare writes MASTER.BAK and a flushed MASTER.NEW, Commit
// renames MASTER.NEW over MASTER, Restore puts the MASTER as it was back after a commit.
class MasterDateUpdate {
  public:
    MasterDateUpdate(FileLayer& files, const DirectoryHandle& directory, std::string masterName);

    StepStatus Prepare(std::uint8_t fileNumber, const std::optional<MbfBytes>& first,
                       const std::optional<MbfBytes>& last);
    StepStatus Commit();
    StepStatus Restore();

    const std::string& MasterName() const { return m_masterName; }
    const std::string& BackupName() const { return m_backupName; }

  private:
    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::string m_masterName;
    std::string m_backupName;
    std::string m_newName;
    ReplacementFile m_new;
    std::vector<std::uint8_t> m_old;
    mode_t m_mode = 0644;
};

}  // namespace editing
