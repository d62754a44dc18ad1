#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qfile/date_time.h"
#include "tests/support/portfolio_fixture.h"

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

// MM/DD/YY of an on-file date, as the program writes it.
inline std::string DateText(std::int32_t fileDate) {
    return qfile::FormatDateText(qfile::DayNumberFromFileDate(static_cast<float>(fileDate)),
                                 qfile::DateOrder::MM_DD_YY, '/');
}

// Runs interact on the modal dialog that the next call opens: queued before that call, it runs
// once the dialog's own event loop does.
template <typename Dialog>
void WhenModalOpens(std::function<void(Dialog*)> interact) {
    QTimer::singleShot(0, [interact] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        interact(dialog);
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    });
}

}  // namespace ui_test

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
