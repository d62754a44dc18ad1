#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/widget_wait.h"

// Helpers shared by the dialog tests.
namespace ui_test {

inline fixtures::Bar PricedBar(std::int32_t date, float high, float low, float close) {
    fixtures::Bar bar;
    bar.Date = date;
    bar.Open = close;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = 1000.0F;
    bar.OpenInterest = 10.0F;
    return bar;
}

// One bar a day from 2 January 1995 on with these closes, each bar's range 2 % either side of its
// close.
inline std::vector<fixtures::Bar> BarsWithCloses(const std::vector<float>& closes) {
    std::vector<fixtures::Bar> bars;
    const std::int32_t first = fixtures::FileDate(1995, 1, 2);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const float c = closes[i];
        bars.push_back(PricedBar(fixtures::AddDays(first, static_cast<int>(i)), c * 1.02F, c * 0.98F, c));
    }
    return bars;
}

using fixtures::MakeSecurity;

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The text of the dialog's label or text box of that control id.
inline QString Text(const QWidget& dialog, int id) {
    const QString name = QString::number(id);
    if (const auto* label = dialog.findChild<QLabel*>(name)) return label->text();
    if (const auto* edit = dialog.findChild<QPlainTextEdit*>(name)) return edit->toPlainText();
    return QStringLiteral("(no control %1)").arg(id);
}

inline QPushButton* Ok(const QWidget& dialog) {
    return dialog.findChild<QPushButton*>(QStringLiteral("IDOK"));
}

// MM/DD/YY of an on-file date, as the program writes it.
inline std::string DateText(std::int32_t fileDate) {
    return qfile::FormatDateText(qfile::DayNumberFromFileDate(static_cast<float>(fileDate)),
                                 qfile::DateOrder::MM_DD_YY, '/');
}

// Runs interact on the modal dialog of type Dialog that the next call opens, or on nullptr when no
// such dialog is open: queued before that call, it runs once the dialog's own event loop does.
// Whatever modal dialog interact leaves open is then closed, one of another type too, so that a
// test fails rather than hangs. Ran() says whether it found the dialog. A queued action that has
// not run by the end of the scope is dropped, so that it cannot fire into a later test with its
// captures gone.
template <typename Dialog>
class WhenModalOpens {
  public:
    explicit WhenModalOpens(std::function<void(Dialog*)> interact) {
        QTimer::singleShot(0, &m_scope, [this, interact = std::move(interact)] {
            const QPointer<QDialog> modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            m_ran = dialog != nullptr;
            interact(dialog);
            if (modal && modal->isVisible()) modal->reject();
        });
    }
    WhenModalOpens(const WhenModalOpens&) = delete;
    WhenModalOpens& operator=(const WhenModalOpens&) = delete;
    bool Ran() const { return m_ran; }

  private:
    QObject m_scope;
    bool m_ran = false;
};

}  // namespace ui_test
