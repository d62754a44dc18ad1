#include "shell/commands/edit_command.h"

#include <QCoreApplication>
#include <QWidget>
#include <limits>

#include "editing/field_text.h"
#include "shell/commands/quotes_context.h"
#include "shell/ui_seams.h"

namespace shell {

BusyScope::BusyScope(QuotesContext& view) : m_view(view) {
    m_view.SetBusy(true);
}

BusyScope::~BusyScope() {
    m_view.SetBusy(false);
}

bool CheckMaxChars(QWidget* control, const QString& text, int maxChars) {
    if (text.size() <= maxChars) return true;
    shell::BarvaneMessageBox(
        QCoreApplication::translate("shell::EditCommand", "Please enter no more than %1 characters.")
            .arg(maxChars),
        shell::MB_OK | shell::MB_ICONEXCLAMATION);
    if (control && control->focusPolicy() != Qt::NoFocus) control->setFocus(Qt::OtherFocusReason);
    return false;
}

float FieldValueOrKeep(const QString& text) {
    const std::optional<float> value = editing::ReadFieldNumber(text.toStdString());
    return value ? *value : std::numeric_limits<float>::quiet_NaN();
}

float FactorValue(const QString& text) {
    return editing::ReadFieldNumber(text.toStdString()).value_or(0.0F);
}

qfile::DayNumber TypedDay(const QString& text) {
    return editing::ReadTypedDate(text.toStdString());
}

bool IsWholeDateText(const QString& text) {
    return text.size() == 8 && !text.contains(u' ');
}

bool IsShownDateText(const QString& text, qfile::DayNumber firstDay, qfile::DayNumber lastDay) {
    const qfile::DayNumber day = TypedDay(text);
    return IsWholeDateText(text) && day != 0 && firstDay <= day && day <= lastDay;
}

void ShowInvalidData() {
    shell::BarvaneMessageBox(QCoreApplication::translate("shell::EditCommand", "Invalid Data Entered"),
                             shell::MB_OK);
}

void ShowCommandFailure(const QString& message) {
    shell::BarvaneMessageBox(message, shell::MB_OK);
}

void ReloadAt(QuotesContext& view, qfile::DayNumber day, std::optional<qfile::TimeCode> time) {
    view.FillQuotesGrid();
    const int count = view.QuoteCount();
    if (count < 1) return;
    int row = count;
    for (int r = 1; r <= count; ++r) {
        const qfile::DayNumber rowDay = view.QuoteRowDay(r);
        const std::optional<qfile::TimeCode> rowTime = view.QuoteRowTime(r);
        // Within a day rows run from the latest time to the earliest.
        if (rowDay < day || (rowDay == day && (!time || !rowTime || *rowTime <= *time))) {
            row = r;
            break;
        }
    }
    view.SelectQuoteRow(row);
}

}  // namespace shell
