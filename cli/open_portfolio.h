#pragma once

#include <string>

#include "cli/command_table.h"

// What every verb does before it reads a portfolio: complete the changes that were interrupted there
// (a crash, a kill, the power going), so that MASTER and the data files it reads agree. Such a
// completion is noted on err; what cannot be completed is told there as a warning.
namespace cli {

// Every interrupted change in directory (the verbs that read the whole MASTER).
void CompleteInterruptedChanges(const Invocation& invocation, const char* verb, const std::string& directory);
// The interrupted change of the security key names, if any (the verbs that open one security).
void CompleteInterruptedChanges(const Invocation& invocation, const char* verb, const std::string& directory,
                                const std::string& key);

}  // namespace cli
