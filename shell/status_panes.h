#pragma once

#include <QString>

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

}  // namespace shell
