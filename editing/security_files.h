#pragma once

#include <string>
#include <string_view>

#include "editing/file_steps.h"
#include "qfile/master_directory.h"

// Finding the files of the security a change is made to, with the reason in words when one is missing.
namespace editing {

// The MASTER entry below directory that lists key, and the directory (ending with "/") that holds it.
StepStatus FindListedEntry(std::string_view directory, std::string_view key, qfile::MasterEntry& entry,
                           std::string& entryDirectory);

// The name of entry's F<n>.DAT in entryDirectory, in its own letter case.
StepStatus FindDataFileName(const std::string& entryDirectory, const qfile::MasterEntry& entry,
                            std::string& name);

}  // namespace editing
