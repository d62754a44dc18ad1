#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace shell {

// What the browser view knows for the program's whole run. Other parts of the program (discovery,
// the editing commands, the series report and the split search) read it, and some write it, through
// the view's State() and MutableState(). Counts and rows are 32-bit: real intraday files hold more
// than 32,767 bars.
struct ViewState {
    static constexpr int kMaxSymbols = 255;

    bool FirstUpdate = true;  // cleared once the grids are bound to their adapters
    int FoundCount = 0;       // portfolios found by the last search
    QString DriveLetter =
        QStringLiteral("?");       // mount path of the volume searched last ("?" before the first)
    QString MasterPath;            // the current portfolio's MASTER file
    bool MasterPathSet = false;    // a master path has been accepted
    bool TimerStarted = false;     // the deferred set-up has been started
    bool QuotesLoaded = false;     // a quotes fill has completed; never cleared
    bool Busy = false;             // while set, the grids' ROWCOLCHANGE events are ignored
    bool PortfolioListed = false;  // the portfolio list holds the current volume's portfolios
    int SymbolsCol = 0;            // the symbols grid's last reported column
    int SymbolsColCount = 0;
    int QuotesCol = 0;  // the quotes grid's last reported column
    int QuotesColCount = 0;
    QStringList Symbols;        // the securities' symbols, in MASTER order
    QStringList Names;          // their issue names
    QString PortfolioDir;       // directory of the master path
    int SymbolCount = 0;        // securities read from the current MASTER file
    int CurrentSymbolRow = 1;   // selected data row of the symbols grid (security index + 1)
    int QuoteCount = 0;         // bars of the selected security
    int CurrentQuoteRow = 1;    // selected data row of the quotes grid (1 = newest bar)
    QString FirstDateText;      // date of the oldest bar on display
    QString LastDateText;       // date of the newest bar on display
    std::int32_t FirstDay = 0;  // DayNumber of the oldest bar on display (0: none)
    std::int32_t LastDay = 0;   // DayNumber of the newest bar on display
    // Why the quotes grid is blank for the selected security ("KEY could not be read: File Open");
    // empty while it shows a security's bars. The status bar's message pane shows it.
    QString QuotesProblem;
    // What the index files of the portfolio on display warn of (a damaged XMASTER read as far as it is
    // sound, and the like), one line each; the message pane counts them and Check Data lists them.
    QStringList IndexWarnings;
    // What the last change did, in words ("Split 2 for 1 on 06/01/23: 336 bars scaled. Undo restores
    // them."); cleared when another security or portfolio is shown.
    QString LastAction;
    bool SplitSearchOpen = false;  // the split search's window is open
    QString StartFolder;           // a folder given on the command line, to browse as a volume
};

}  // namespace shell
