/*
 * Connects the Quotes menu's command ids to the functions that carry them out, all working through
 * one shared context over the view.
 */
#include "shell/commands/quote_commands.h"

#include <memory>

#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/on_quotes_adjust.h"
#include "shell/commands/on_quotes_delete.h"
#include "shell/commands/on_quotes_edit.h"
#include "shell/commands/on_quotes_split.h"
#include "shell/commands/on_quotes_undo.h"
#include "shell/commands/view_quotes_context.h"

namespace shell {

void InstallQuoteCommands(shell::CBarvaneView& view) {
    // Each handler holds a copy of this pointer, so the context lives as long as the last of them.
    // The context refers to the view without owning it, so the view must still exist whenever a
    // handler runs.
    const auto context = std::make_shared<CViewQuotesContext>(view);
    shell::CommandMap& commands = view.Commands();
    commands.Set(shell::ID_QUOTES_EDIT, [context] { OnQuotesEdit(*context); });
    commands.Set(shell::ID_QUOTES_SPLIT, [context] { OnQuotesSplit(*context); });
    commands.Set(shell::ID_QUOTES_ADJUST, [context] { OnQuotesAdjust(*context); });
    commands.Set(shell::ID_QUOTES_DELETE, [context] { OnQuotesDelete(*context); });
    commands.Set(shell::ID_QUOTES_UNDO, [context] { OnQuotesUndo(*context); });
    // Evaluated on each query, so the item follows the security shown.
    commands.SetEnabledTest(shell::ID_QUOTES_UNDO, [context] { return QuotesUndoEnabled(*context); });
    commands.SetTextTest(shell::ID_QUOTES_UNDO, [context] { return QuotesUndoText(*context); });
}

}  // namespace shell
