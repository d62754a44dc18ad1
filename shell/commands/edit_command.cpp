/*
 * Holds the steps that editing commands share around a dialog: marking the view busy, checking and
 * reading typed fields, telling how a rewrite or undo ended, and returning the grid to the right
 * row. Text that cannot be read comes back as a marker value (NaN, 0 or NoDate), not as an error,
 * so callers must test for it. CurrentRowPlace has to be called before ReloadAt, which refills the
 * grid the place is measured in.
 */
#include "shell/commands/edit_command.h"

#include <QCoreApplication>
#include <QWidget>
#include <limits>

#include "editing/text/field_text.h"
#include "shell/commands/quotes_context.h"
#include "shell/display_options.h"
#include "shell/row_on_screen.h"
#include "shell/status_panes.h"
#include "shell/ui_seams.h"

namespace shell {

BusyScope::BusyScope(QuotesContext& view) : m_view(view) {
    m_view.SetBusy(true);
}

// Runs on an early return or an exception too; the view is held by reference and must outlive this
// object.
BusyScope::~BusyScope() {
    m_view.SetBusy(false);
}

bool CheckMaxChars(QWidget* control, const QString& text, int maxChars) {
    // A text of exactly maxChars passes. The size counts UTF-16 units, so a character outside the
    // basic plane counts as two.
    if (text.size() <= maxChars) return true;
    shell::BarvaneMessageBox(
        QCoreApplication::translate("shell::EditCommand", "Please enter no more than %1 characters.")
            .arg(maxChars),
        shell::MB_OK | shell::MB_ICONEXCLAMATION);
    // With a null control, or one that takes no focus, the message is all the user gets.
    if (control && control->focusPolicy() != Qt::NoFocus) control->setFocus(Qt::OtherFocusReason);
    return false;
}

float FieldValueOrKeep(const QString& text) {
    const std::optional<float> value = editing::ReadFieldNumber(text.toStdString());
    // NaN serves as the mark because 0 is a number a user can type. It compares unequal even to
    // itself, so test for it with isnan, not ==.
    return value ? *value : std::numeric_limits<float>::quiet_NaN();
}

float FactorValue(const QString& text) {
    return editing::ReadFieldNumber(text.toStdString()).value_or(0.0F);
}

qfile::DayNumber TypedDay(const QString& text) {
    return ReadShownDate(text);
}

bool IsShownDateText(const QString& text, qfile::DayNumber firstDay, qfile::DayNumber lastDay) {
    const qfile::DayNumber day = TypedDay(text);
    // NoDate is ruled out first so that unreadable text cannot pass when the range happens to
    // include that value. Both end days are accepted.
    return day != qfile::NoDate && firstDay <= day && day <= lastDay;
}

void ShowInvalidData(const QStringList& fields) {
    const QString detail = fields.isEmpty()
                               ? QString()
                               : QCoreApplication::translate("shell::EditCommand", "Not accepted: %1")
                                     .arg(fields.join(QStringLiteral(", ")));
    shell::BarvaneMessageBox(QCoreApplication::translate("shell::EditCommand", "Invalid Data Entered"),
                             shell::MB_OK, nullptr, detail);
}

void ShowCommandFailure(const QString& message, const QString& reason) {
    shell::BarvaneMessageBox(message, shell::MB_OK, nullptr, reason);
}

namespace {

QString Words(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

bool TellRewriteOutcome(const editing::RewriteOutcome& outcome, const QString& failureText) {
    switch (outcome.Result) {
        case editing::RewriteResult::Done:
            if (!outcome.Warning.empty()) {
                shell::BarvaneMessageBox(
                    QCoreApplication::translate("shell::EditCommand", "The change is made, with a warning"),
                    shell::MB_OK | shell::MB_ICONEXCLAMATION, nullptr, Words(outcome.Warning));
            }
            return true;
        case editing::RewriteResult::NothingToChange:
            shell::BarvaneMessageBox(
                QCoreApplication::translate("shell::EditCommand", "Nothing needed changing"),
                shell::MB_OK | shell::MB_ICONASTERISK, nullptr,
                QCoreApplication::translate("shell::EditCommand",
                                            "Every bar already holds what was asked; no file was written and "
                                            "the backup is kept as it was."));
            return true;
        // Any result without a case of its own counts as a failure, so a new kind of success needs
        // a case above.
        default:
            // The outcome's own reason is preferred; the general text for the result stands in
            // when it is empty.
            ShowCommandFailure(
                failureText,
                Words(outcome.Reason.empty() ? editing::RewriteResultText(outcome.Result) : outcome.Reason));
            return false;
    }
}

bool TellUndoOutcome(const editing::UndoOutcome& outcome, const QString& failureText) {
    if (outcome.Result != editing::UndoResult::Done) {
        ShowCommandFailure(failureText, Words(outcome.Reason.empty() ? editing::UndoResultText(outcome.Result)
                                                                     : outcome.Reason));
        return false;
    }
    if (!outcome.Warning.empty()) {
        shell::BarvaneMessageBox(
            QCoreApplication::translate("shell::EditCommand", "The last change is undone, with a warning"),
            shell::MB_OK | shell::MB_ICONEXCLAMATION, nullptr, Words(outcome.Warning));
    }
    return true;
}

QString CountText(qint64 count, const char* one, const char* many) {
    // Only a count of exactly 1 takes the first wording, so 0 reads "0 bars". Both wordings need a
    // %1 for the number, and since they arrive as variables, callers must mark them for
    // translation where they are written.
    return QCoreApplication::translate("shell::EditCommand", count == 1 ? one : many)
        .arg(GroupedNumber(count));
}

QString ChangeDoneText(const editing::RewriteOutcome& outcome, const QString& done) {
    if (outcome.Result == editing::RewriteResult::NothingToChange)
        return QCoreApplication::translate("shell::EditCommand",
                                           "Nothing needed changing; no file was written.");
    return done;
}

int CurrentRowPlace(QuotesContext& view) {
    return RowOnScreen(view.QuotesGrid(), view.CurrentQuoteRow());
}

void ReloadAt(QuotesContext& view, qfile::DayNumber day, std::optional<qfile::TimeOfDay> time,
              const QString& done, int place) {
    // The refill comes first because the count, days and times read below must be those of the
    // changed data.
    view.FillQuotesGrid();
    if (!done.isEmpty()) view.TellDone(done);
    const int count = view.QuoteCount();
    if (count < 1) return;
    // Rows count from 1 with the newest bar first, so the last row is the oldest bar and stands
    // when the loop finds no match.
    int row = count;
    // Stops at the first row not later than the bar sought. With rows of days 105, 103 and 102,
    // day 104 gives row 2. For 10:00 on a day with bars at 11:00 and 09:30, the 09:30 row is
    // taken; without a time on either side, the day's first row matches.
    for (int r = 1; r <= count; ++r) {
        const qfile::DayNumber rowDay = view.QuoteRowDay(r);
        const std::optional<qfile::TimeOfDay> rowTime = view.QuoteRowTime(r);
        // Within a day rows run from the latest time to the earliest.
        if (rowDay < day || (rowDay == day && (!time || !rowTime || *rowTime <= *time))) {
            row = r;
            break;
        }
    }
    view.SelectQuoteRow(row);
    PutRowOnScreen(view.QuotesGrid(), row, place);
}

}  // namespace shell
