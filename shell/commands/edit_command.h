#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "editing/series/undo_change.h"
#include "qfile/date_time.h"

class QWidget;

// The pattern every editing command follows around its dialog and the rewrite.
namespace shell {

class QuotesContext;

// Sets the view's busy flag for the command's whole run, whatever its outcome.
class BusyScope {
  public:
    explicit BusyScope(QuotesContext& view);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    QuotesContext& m_view;
};

// The dialogs' length check on OK: a text longer than maxChars shows "Please enter no more than %1
// characters.", puts the focus on its control and returns false; the dialog then stays open.
bool CheckMaxChars(QWidget* control, const QString& text, int maxChars);

// A number field's value for a rewrite: the number its text begins with, or NaN (keep each bar's
// stored value) when it does not read as a number.
float FieldValueOrKeep(const QString& text);
// A ratio or multiplier: the number its text reads as; 0 (refused) when it does not read as one.
float FactorValue(const QString& text);
// A typed date as a day number: the layout shown (two-digit years from 61 on 19YY, below 20YY) or
// YYYY-MM-DD; 0 for any other text.
qfile::DayNumber TypedDay(const QString& text);
// A date field that names a day from firstDay to lastDay (the series on display).
bool IsShownDateText(const QString& text, qfile::DayNumber firstDay, qfile::DayNumber lastDay);
// The dialogs' answer to an OK with a value out of bounds: "Invalid Data Entered".
// fields names the fields whose values are refused, below the text.
void ShowInvalidData(const QStringList& fields = {});

// The command's failure message ("Split Edit Failed"), with an OK button and, below it, the reason
// in words when there is one.
void ShowCommandFailure(const QString& message, const QString& reason = QString());

// Tells how a change ended: a failure as the command's failure text with the reason below it; a change
// that found every bar already as asked as "Nothing needed changing" (no file written, the backup
// kept); a change made with a warning (a final flush that failed, a lock the file system does not
// offer) as that warning. True when the files are as asked (changed, or already so): the command then
// logs its inputs and reloads.
bool TellRewriteOutcome(const editing::RewriteOutcome& outcome, const QString& failureText);
bool TellUndoOutcome(const editing::UndoOutcome& outcome, const QString& failureText);

// After a successful change: reads the security again and makes current the row of `day`, or where
// that day's bars were the next older bar (the oldest bar when there is none). With time, the row
// of that bar of the day, or the next older one. The row stands at place on screen (RowOnScreen of
// the row the command began on, taken before its dialog); done, when given, goes to the message pane.
void ReloadAt(QuotesContext& view, qfile::DayNumber day, std::optional<qfile::TimeOfDay> time = std::nullopt,
              const QString& done = QString(), int place = -1);

// Where the current quote row stands on screen, for ReloadAt.
int CurrentRowPlace(QuotesContext& view);

// "1 bar", "336 bars": a count and the words for one or for more, translated in the commands' context.
QString CountText(qint64 count, const char* one, const char* many);

// What a change of the bars did, for the message pane: its own words, or that nothing needed
// changing.
QString ChangeDoneText(const editing::RewriteOutcome& outcome, const QString& done);

}  // namespace shell
