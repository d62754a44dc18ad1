// View > Date Format and View > Code Page on a portfolio on display: both apply at once, keep every
// name (EMASTER's long ones too) and keep the current rows where they were on screen.
#include "shell/display_options.h"
#include "shell/row_on_screen.h"
#include "tests/shell/browser_fixture.h"

namespace shell::browser_test {
namespace {

class DisplayOptionsTest : public BrowserTest {
  protected:
    void TearDown() override {
        SetShownDateLayout(editing::DateLayout::MonthDayYear);
        SetNamesEncoding(QStringLiteral("windows-1252"));
    }
};

TEST_F(DisplayOptionsTest, DateFormatAndCodePageApplyAtOnceKeepingLongNamesAndTheCurrentRows) {
    // Securities 1 to 3 of 300 bars each, the third with a long name in EMASTER; a fourth whose name
    // is two bytes above ASCII.
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 0, 300);
    portfolio.Add(fixtures::MakeSecurity(4, "CYR", "\xC0\xC1 CYR", fixtures::MakeDailyBars(300)));
    fixtures::WritePortfolio(drive.Path(), portfolio);
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString longName = "SECURITY 3 WITH A LONG NAME OF ITS OWN";
    ClickCell(Symbols(), 3, 0);
    ASSERT_EQ(view->State().CurrentSymbolRow, 3);
    ASSERT_EQ(Symbols().CellText(3, 1).trimmed(), longName);
    ClickCell(Quotes(), 250, 0);
    ASSERT_EQ(view->State().CurrentQuoteRow, 250);
    const int top = Quotes().TopRow();
    ASSERT_GT(top, 1);
    ASSERT_GE(RowOnScreen(Quotes(), 250), 0);
    const qfile::DayNumber day = view->QuoteRowDay(250);

    const struct {
        const char* What;
        std::function<void()> Choose;
        QString Cyrillic;  // the fourth security's name
        QString Date;      // of quote row 250
    } changes[] = {
        {"date format", [&] { frame->DateFormatAction(editing::DateLayout::YearMonthDay)->trigger(); },
         QString::fromUtf8("\u00C0\u00C1 CYR"),
         QString::fromStdString(qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-'))},
        {"code page", [&] { frame->CodePageAction("windows-1251")->trigger(); },
         QString::fromUtf8("\u0410\u0411 CYR"),
         QString::fromStdString(qfile::FormatDateText(day, qfile::DateOrder::CCYY_MM_DD, '-'))},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.What);
        change.Choose();
        EXPECT_EQ(Symbols().CellText(3, 1).trimmed(), longName);
        EXPECT_EQ(Symbols().CellText(4, 1).trimmed(), change.Cyrillic);
        EXPECT_EQ(view->State().CurrentSymbolRow, 3);
        EXPECT_EQ(view->State().CurrentQuoteRow, 250);
        EXPECT_EQ(Quotes().Row(), 250);
        EXPECT_EQ(Quotes().TopRow(), top);
        EXPECT_EQ(RowOnScreen(Quotes(), 250), 250 - top);
        EXPECT_EQ(Quotes().CellText(250, 0), change.Date);
        EXPECT_EQ(view->QuoteRowDay(250), day);
    }
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();
}

}  // namespace
}  // namespace shell::browser_test
