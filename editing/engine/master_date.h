#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"
#include "qfile/date_time.h"

// The FirstDate and LastDate of a security's MASTER entry, rewritten when a delete removes the first or
// last bar of its data file (or an undo brings them back). The MASTER is replaced whole, as part of the
// change: the new one is written to MASTER.NEW, the old one becomes MASTER.BAK, both only when the
// change is made.
namespace editing {

class ReplacementSet;

enum class MasterDateField { First, Last };

using MbfBytes = std::array<std::uint8_t, 4>;

// A day as the MBF bytes of a MASTER date field.
MbfBytes MbfDate(qfile::DayNumber day);

// The MASTER's bytes with FirstDate (first) and LastDate (last), where given, set in every listed
// security entry (the records the header counts, not sub-directory entries) whose FileNumber is
// fileNumber. Every other byte, a trailing partial record included, stays as it is.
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

// The MASTER as a change read it: the header and the records it counts (as far as the file holds them
// whole); the rest of the file is never read into memory, whatever its size.
struct MasterSnapshot {
    std::string Name;
    struct stat Info {};
    std::vector<std::uint8_t> Counted;
};
StepStatus ReadMasterSnapshot(OpenFile& master, MasterSnapshot& snapshot);
// Whether master is still the file the snapshot was read from, with the same size, time and counted
// bytes; ChangedElsewhere when another program changed it.
StepStatus CheckMasterUnchanged(OpenFile& master, const MasterSnapshot& snapshot);

// Adds to set the MASTER with the dates given set (written to MASTER.NEW: the counted records with the
// dates, then the rest of the file as it is, holes kept) and the MASTER as it is, to become MASTER.BAK.
// newMaster keeps the working file until the set is committed.
StepStatus AddMasterDates(ReplacementSet& set, OpenFile& master, const MasterSnapshot& snapshot,
                          std::uint8_t fileNumber, const std::optional<MbfBytes>& first,
                          const std::optional<MbfBytes>& last, std::unique_ptr<ReplacementFile>& newMaster);

// How an update of a MASTER's dates ended.
enum class MasterDateResult {
    Done,
    OpenFailed,  // the MASTER (or its directory) is missing, cannot be opened or is not a regular file
    ReadFailed,  // it cannot be read, or is shorter than its header
    WriteFailed,
    RenameFailed,  // the new MASTER could not be put in place
    Refused,       // a link, a change in progress, the user may not change it, or changed meanwhile
};

// The result in a few words.
const char* MasterDateResultText(MasterDateResult result);

struct MasterDateOutcome {
    MasterDateResult Result = MasterDateResult::Done;
    std::string Reason;  // what failed, in words; empty when done
};

// Sets FirstDate (which = First) or LastDate of every entry of the MASTER at masterPath whose
// FileNumber is fileNumber to value (MBF bytes), as one change (locked, MASTER.BAK refreshed). When it
// fails, the MASTER is as it was.
MasterDateOutcome UpdateMasterDateDetailed(const std::string& masterPath, MasterDateField which,
                                           std::uint8_t fileNumber, const MbfBytes& value,
                                           FileLayer& files = SystemFileLayer());

// The same giving a status: 0 when done; otherwise FileOpen, FileRead or FileWrite, or -1 when the new
// MASTER could not be put in place.
std::int16_t UpdateMasterDate(const std::string& masterPath, MasterDateField which, std::uint8_t fileNumber,
                              const MbfBytes& value, FileLayer& files = SystemFileLayer());

}  // namespace editing
