/*
 * Declares the verb objects, so that code needing them can include this header without knowing how
 * each one is run.
 */
#pragma once

#include "cli/command_table.h"

// The verbs of barvane-cli, one file each.
namespace cli {

// A const object at namespace scope is private to its source file by default; the extern seen here
// before each definition makes it visible to the linker.
extern const Verb SymbolsVerb;
extern const Verb BarsVerb;
extern const Verb ExportVerb;
extern const Verb ChartVerb;
extern const Verb ReportVerb;
extern const Verb SplitsVerb;
extern const Verb CheckVerb;
extern const Verb EditVerb;
extern const Verb SplitVerb;
extern const Verb AdjustVerb;
extern const Verb DeleteVerb;
extern const Verb UndoVerb;
extern const Verb DemoVerb;
extern const Verb NewVerb;
extern const Verb ImportVerb;
extern const Verb AppendVerb;
extern const Verb RenameVerb;
extern const Verb CopyVerb;
extern const Verb MoveVerb;
extern const Verb RemoveVerb;
extern const Verb ConvertVerb;
extern const Verb HistoryVerb;
extern const Verb UpdateVerb;

}  // namespace cli
