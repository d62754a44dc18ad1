/*
 * Produces the translated texts of the status bar's panes from counts, rows and the view's state.
 * Numbers pass through GroupedNumber, so they carry group separators whatever the locale's
 * default.
 */
#include "shell/status_panes.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdint>

namespace shell {

// Rows up to 32,767 show unchanged, but row 40,000 would read -25,536, while the count keeps its
// full value.
QString SymbolsPaneText(int symbolCount, int currentSymbolRow) {
    if (symbolCount == 0) return QCoreApplication::translate("shell::StatusPanes", "No Symbols Read");
    // The row is shown by its low 16 bits, as the pane always has.
    const int row = static_cast<std::int16_t>(static_cast<std::uint32_t>(currentSymbolRow) & 0xFFFFu);
    return QCoreApplication::translate("shell::StatusPanes", "Symbol %1 of %2")
        .arg(GroupedNumber(row), GroupedNumber(symbolCount));
}

QString QuotesPaneText(int quoteCount, int currentQuoteRow) {
    if (quoteCount == 0) return QCoreApplication::translate("shell::StatusPanes", "No Quotes Read");
    // Row 3 of 250 is quote 248.
    return QCoreApplication::translate("shell::StatusPanes", "Quote %1 of %2")
        .arg(GroupedNumber(quoteCount - currentQuoteRow + 1), GroupedNumber(quoteCount));
}

// The sizing texts follow the language too, so that a translated pane text still fits.
QString SymbolsPaneSizingText() {
    // The third argument only tells translators what the text is for; it is not displayed.
    return QCoreApplication::translate("shell::StatusPanes", "Symbols: xxxxxxxxxxxxxxxx", "pane width");
}
QString QuotesPaneSizingText() {
    return QCoreApplication::translate("shell::StatusPanes", "Quotes: xxxxxxxxxxxxxxxx", "pane width");
}
QString IdleMessageText() {
    return QCoreApplication::translate("shell::StatusPanes", "For Help, press F1");
}

QString MessagePaneText(const ViewState& state) {
    if (!state.QuotesProblem.isEmpty()) return state.QuotesProblem;
    if (!state.LastAction.isEmpty()) return state.LastAction;
    const auto warnings = static_cast<qint64>(state.IndexWarnings.size());
    if (warnings == 1)
        return QCoreApplication::translate("shell::StatusPanes", "1 index warning: Portfolio > Check Data");
    if (warnings > 1)
        return QCoreApplication::translate("shell::StatusPanes", "%1 index warnings: Portfolio > Check Data")
            .arg(GroupedNumber(warnings));
    return IdleMessageText();
}

QString GroupedNumber(qint64 count) {
    QLocale locale;
    // The C locale omits group separators by default. Clearing just that flag leaves the locale's
    // other number options as they are.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

}  // namespace shell
