#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/file_layer.h"
#include "editing/file_steps.h"
#include "qfile/date_time.h"

// The FirstDate and LastDate of a security's MASTER entry, rewritten when a delete removes the first or
// last bar of its data file. The MASTER is replaced whole: its old contents go to MASTER.BAK, the new
// ones are written to MASTER.NEW, flushed, and renamed over it.
namespace editing {

enum class MasterDateField { First, Last };

using MbfBytes = std::array<std::uint8_t, 4>;

// A day as the MBF bytes of a MASTER date field.
MbfBytes MbfDate(qfile::DayNumber day);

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

// How an update of a MASTER's dates ended.
enum class MasterDateResult {
    Done,
    OpenFailed,  // the MASTER (or its directory) is missing, cannot be opened or is not a regular file
    ReadFailed,  // it cannot be read, or is shorter than its header
    WriteFailed,
    RenameFailed,  // the new MASTER could not be put in place
};

// The result in a few words.
const char* MasterDateResultText(MasterDateResult result);

struct MasterDateOutcome {
    MasterDateResult Result = MasterDateResult::Done;
    std::string Reason;  // what failed, in words; empty when done
};

// Sets FirstDate (which = First) or LastDate of every entry of the MASTER at masterPath whose
// FileNumber is fileNumber to value (MBF bytes). When it fails, the MASTER is as it was.
MasterDateOutcome UpdateMasterDateDetailed(const std::string& masterPath, MasterDateField which,
                                           std::uint8_t fileNumber, const MbfBytes& value,
                                           FileLayer& files = SystemFileLayer());

// The same giving a status: 0 when done; otherwise FileOpen, FileRead or FileWrite, or -1 when the new
// MASTER could not be put in place.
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

// Finds the MASTER of directory and prepares the update of the dates given into update (see
// MasterDateUpdate::Prepare).
StepStatus PrepareMasterDates(FileLayer& files, const DirectoryHandle& directory, std::uint8_t fileNumber,
                              const std::optional<MbfBytes>& first, const std::optional<MbfBytes>& last,
                              std::optional<MasterDateUpdate>& update);

// After failure, a step that followed a commit of update (if any): puts the MASTER as it was back;
// should that fail too, failure's reason says so and where the old MASTER is kept.
void RestoreMasterAfter(std::optional<MasterDateUpdate>& update, StepStatus& failure);

}  // namespace editing
