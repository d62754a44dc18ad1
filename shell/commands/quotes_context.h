#pragma once

#include <QString>
#include <optional>
#include <string>

#include "qfile/date_time.h"

namespace shell {
class CGridControl;
}

namespace shell {

// What the editing commands and their dialogs need of the browser view: the quotes grid as the view
// fills it (row 0 the headings, rows 1..N the bars, newest first, each row carrying its bar's day
// number and time), the current quote row, the busy flag, the security shown and a way to read it again.
// CBarvaneView provides it for the program; tests provide their own over a real grid.
class QuotesContext {
  public:
    virtual ~QuotesContext() = default;

    virtual shell::CGridControl& QuotesGrid() = 0;
    virtual int QuoteCount() const = 0;
    // 1 = the newest bar.
    virtual int CurrentQuoteRow() const = 0;
    virtual void SetCurrentQuoteRow(int row) = 0;
    // While set, the view ignores the grid's ROWCOLCHANGE events.
    virtual void SetBusy(bool busy) = 0;

    // The grid has a Time column after Date (a security whose data file has a TIME field).
    virtual bool HasTimeColumn() const = 0;
    // The grid column of a field of the dialogs: 0 the date, 1 open ... 6 open interest; with a Time
    // column the values lie one column further right. The Time column itself is column 1.
    int QuotesGridColumn(int field) const { return field == 0 ? 0 : field + (HasTimeColumn() ? 1 : 0); }

    // The day number of the bar in data row `row`; 0 for no such row.
    virtual qfile::DayNumber QuoteRowDay(int row) const = 0;
    // The time of day of that bar when the security's data file has a TIME field (several bars a day);
    // nullopt otherwise, or for no such row.
    virtual std::optional<qfile::TimeOfDay> QuoteRowTime(int row) const = 0;
    // The oldest and newest bar on display, as day numbers and as the grid shows their dates.
    virtual qfile::DayNumber FirstDay() const = 0;
    virtual qfile::DayNumber LastDay() const = 0;
    virtual QString FirstDateText() const = 0;
    virtual QString LastDateText() const = 0;

    // The portfolio directory and the key of the security shown, as the library takes them; no key
    // when the selected row cannot be opened.
    virtual std::string PortfolioDirectory() const = 0;
    virtual std::optional<std::string> SecurityKey() = 0;

    // Reads the security again and refills the grid; the current quote row becomes 1.
    virtual void FillQuotesGrid() = 0;
    // Makes `row` the current quote row, highlighted and scrolled into view, as a click on it would.
    virtual void SelectQuoteRow(int row) = 0;
    // What a change did, in words, for the message pane.
    virtual void TellDone(const QString& text) { (void)text; }
};

}  // namespace shell
