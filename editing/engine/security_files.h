#pragma once

#include <string>
#include <string_view>

#include "editing/engine/file_steps.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

// Finding the files of the security a change is made to, with the reason in words when one is missing.
// The rewrite and the undo locate a security the same way, so they refuse the same files alike.
namespace editing {

struct SecurityFiles {
    qfile::SecurityEntry Listed;  // as the directory's indexes list it (MASTER, EMASTER or XMASTER)
    qfile::MasterEntry Entry;     // Listed.Entry: the entry in MASTER's terms
    qfile::FieldLayout Layout;
    std::string Directory;  // the entry directory, ending with "/"
    std::string DataName;   // F<n>.DAT (F<n>.MWD for an XMASTER security) in its own letter case
    // The names written beside it, in the data file's letter case.
    std::string TempName;        // F<n>.TMP: the changed copy while it is written
    std::string BackupTempName;  // F<n>.TMB: the backup until it becomes F<n>.BAK
    std::string BackupName;      // F<n>.BAK
};

// The security below directory that key names (qfile::FindSecurity: MASTER, then XMASTER, or @N),
// its field layout (which must fit its records and hold a DATE field) and the name of its data file.
StepStatus LocateSecurity(std::string_view directory, std::string_view key, SecurityFiles& security);

}  // namespace editing
