#pragma once

#include <QString>

#include "shell/view_state.h"

namespace shell {

// Text of status pane 1: "No Symbols Read", or the current symbol row of the symbol count.
QString SymbolsPaneText(int symbolCount, int currentSymbolRow);

// Text of status pane 3. The quotes grid lists the newest bar first, so the pane counts in date
// order: with N bars, row 1 is bar N of N and row N is bar 1 of N.
QString QuotesPaneText(int quoteCount, int currentQuoteRow);

// The texts the two panes are sized to fit.
QString SymbolsPaneSizingText();
QString QuotesPaneSizingText();

// The idle text of the message pane.
QString IdleMessageText();

// What the message pane shows when no menu item is pointed at: why the quotes grid is blank, else
// what the last change did, else how many warnings the portfolio's indexes gave ("2 index warnings:
// Portfolio > Check Data"), else the idle text.
QString MessagePaneText(const ViewState& state);

// A count with the locale's group separators, also in the C locale ("2,846").
QString GroupedNumber(qint64 count);

}  // namespace shell
