#include "shell/status_panes.h"

#include <cstdint>

namespace shell {

QString SymbolsPaneText(int symbolCount, int currentSymbolRow) {
    if (symbolCount == 0) return QStringLiteral("No Symbols Read");
    // The row is shown by its low 16 bits, as the pane always has.
    const int row = static_cast<std::int16_t>(static_cast<std::uint32_t>(currentSymbolRow) & 0xFFFFu);
    return QStringLiteral("Symbol %1 of %2").arg(row).arg(symbolCount);
}

QString QuotesPaneText(int quoteCount, int currentQuoteRow) {
    if (quoteCount == 0) return QStringLiteral("No Quotes Read");
    return QStringLiteral("Quote %1 of %2").arg(quoteCount - currentQuoteRow + 1).arg(quoteCount);
}

QString SymbolsPaneSizingText() {
    return QStringLiteral("Symbols: xxxxxxxxxxxxxxxx");
}
QString QuotesPaneSizingText() {
    return QStringLiteral("Quotes: xxxxxxxxxxxxxxxx");
}
QString IdleMessageText() {
    return QStringLiteral("For Help, press F1");
}

}  // namespace shell
