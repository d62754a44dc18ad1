#pragma once

#include <QString>

namespace shell {

class QuotesContext;

// Quotes > Undo: once the user confirmed, the data of the security shown goes back one change, to the
// state before the change the menu item names ("Undo Split 2 for 1 on 06/01/23"); used again, it goes
// one change further back each time, over the undos made on the way ("Undo Last Change Failed" when
// no earlier change is kept); then the grid is reloaded. Each undo is a change the history keeps.
void OnQuotesUndo(QuotesContext& view);

// Whether the security shown has a backup to restore.
bool QuotesUndoEnabled(QuotesContext& view);
// The words of the Undo menu item: "&Undo" and the change an Undo would take back now.
QString QuotesUndoText(QuotesContext& view);

}  // namespace shell
