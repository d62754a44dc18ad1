#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/kept_states.h"

// The states of a security an undo goes back to, those recorded for bars added in place
// (appended_states.h) among those kept as files (kept_states.h).
namespace editing {

// The kept states of the security of file number fileNumber whose data file is dataName, newest first,
// as an undo counts its steps once it has settled them: the recorded ones first, then F<n>.BAK
// (backupName, when there is one) and the history's. Reads only.
std::vector<KeptState> ListSecurityStates(const std::string& directory, std::uint16_t fileNumber,
                                          const std::string& dataName, const std::string& backupName);

// The name of dataName's backup there (F7.BAK in the letter case found), empty when there is none:
// the one named after dataName, else the one made last.
std::string BackupNameOf(const std::string& directory, const std::string& dataName);

}  // namespace editing
