#pragma once

namespace shell {

class QuotesContext;

// Quotes > Undo Last Change: once the user confirmed, F<n>.DAT and F<n>.BAK of the security shown
// change places, so the data is as it was before the last change and a second undo redoes it
// ("Undo Last Change Failed" when that cannot be done); then the grid is reloaded.
void OnQuotesUndo(QuotesContext& view);

// Whether the security shown has a backup to restore.
bool QuotesUndoEnabled(QuotesContext& view);

}  // namespace shell
