#pragma once

#include "cli/command_table.h"

// The verbs of barvane-cli, one file each.
namespace cli {

extern const Verb SymbolsVerb;
extern const Verb BarsVerb;

}  // namespace cli
