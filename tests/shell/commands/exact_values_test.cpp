// The desktop program on what real portfolios hold: bars from 1900 to 2099, prices with five decimals,
// names in a code page of their own, securities without data files. Started on a folder used as the
// only volume; the commands reached through the menu, on the row the user clicked; every change checked
// byte for byte against files the fixture writer makes of the expected bars.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/commands/install_report_and_search.h"
#include "shell/commands/quote_commands.h"
#include "shell/dialogs/adjust_dialog.h"
#include "shell/dialogs/delete_dialog.h"
#include "shell/dialogs/edit_quote_dialog.h"
#include "shell/dialogs/split_dialog.h"
#include "shell/dialogs/split_search_dialog.h"
#include "shell/display_options.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/ui_seam_recorder.h"
#include "tests/shell/commands/quotes_view_fixture.h"
#include "tests/shell/commands/started_program.h"
#include "tests/support/widget_wait.h"

namespace shell_command_test {
namespace {

using fixtures::FileDate;

// The edges of the file's date range and of the two-digit-year window, oldest first, and how the
// default layout shows them.
struct EdgeDay {
    std::int32_t Date;
    const char* Shown;
};
// Years outside 1961 to 2060 are written in full, so 12/31/60 means 2060 and 1960 needs its four
// digits. The order counts: EdgeBars makes its bars in this order and the grid shows the newest
// first, so entry i stands in row 9 - i. Entry 3, 2 January 1961, is row 6, the row several tests
// click.
const std::vector<EdgeDay> kEdgeDays = {
    {FileDate(1900, 1, 2), "01/02/1900"},   {FileDate(1950, 3, 1), "03/01/1950"},
    {FileDate(1960, 12, 30), "12/30/1960"}, {FileDate(1961, 1, 2), "01/02/61"},
    {FileDate(1999, 12, 31), "12/31/99"},   {FileDate(2000, 1, 3), "01/03/00"},
    {FileDate(2060, 12, 31), "12/31/60"},   {FileDate(2061, 1, 3), "01/03/2061"},
    {FileDate(2099, 12, 30), "12/30/2099"},
};

// Closes run from 20 to 28, volumes from 1000 to 1008 and open interest from 300 to 308, so no two
// bars hold the same values and scaling one bar too many or too few shows up in the byte
// comparison.
std::vector<fixtures::Bar> EdgeBars() {
    std::vector<fixtures::Bar> bars;
    for (std::size_t i = 0; i < kEdgeDays.size(); ++i) {
        const float close = 20.0F + static_cast<float>(i);
        bars.push_back(fixtures::MakeBar(kEdgeDays[i].Date, close - 0.5F, close + 1, close - 1, close,
                                         1000.0F + static_cast<float>(i), 300.0F + static_cast<float>(i)));
    }
    return bars;
}

// Open interest follows the volume factor, not the price factor. A 2-for-1 split is Scale(bar,
// 0.5F, 2): a close of 20 becomes 10, a volume of 1000 becomes 2000 and an open interest of 300
// becomes 600.
void Scale(fixtures::Bar& bar, float price, float volume) {
    for (float* value : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) *value *= price;
    bar.Volume *= volume;
    bar.OpenInterest *= volume;
}

// Start and ExpectFiles can both be given this portfolio, so number, symbol and name agree on the
// two sides and a difference in the files comes from the bars. Security number 1 is the one stored
// in F1.DAT.
fixtures::Portfolio PortfolioOf(std::vector<fixtures::Bar> bars) {
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "CENT", "CENTURY CO", std::move(bars)));
    return portfolio;
}

class ExactValues : public StartedProgram {
  protected:
    ExactValues() : StartedProgram({shell::InstallQuoteCommands, shell::InstallReportAndSearchCommands}) {}

    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        return fixtures::ReadFileBytes(Dir() / name);
    }
    QStringList Column(const shell::CGridControl& grid, int col) const {
        QStringList cells;
        for (int row = 1; row < grid.Rows(); ++row) cells << grid.CellText(row, col);
        return cells;
    }
    // F1.DAT and MASTER are what the writer makes of the expected bars.
    void ExpectFiles(const std::vector<fixtures::Bar>& expected) const {
        fixtures::TempDir want;
        fixtures::WritePortfolio(want.Path(), PortfolioOf(expected));
        EXPECT_EQ(Bytes("F1.DAT"), fixtures::ReadFileBytes(want / "F1.DAT"));
        EXPECT_EQ(Bytes("MASTER"), fixtures::ReadFileBytes(want / "MASTER"));
    }
    // Runs Quotes > Split on the clicked row, with the date typed over when one is given.
    void Split(const char* typedDate, const char* newShares, const char* oldShares, const char* shownDate) {
        WhenOpen<shell::CSplitDlg> open([&](shell::CSplitDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, "1018")->text(), shownDate);
            if (typedDate) TypeOver(Control<QLineEdit>(d, "1018"), typedDate);
            TypeOver(Control<QLineEdit>(d, "1015"), newShares);
            TypeOver(Control<QLineEdit>(d, "1016"), oldShares);
            Click(d, "IDOK");
            if (d.isVisible()) Click(d, "IDCANCEL");
        });
        Trigger(shell::ID_QUOTES_SPLIT);
        ASSERT_TRUE(open.Ran());
    }
};

// The steps build on one another: expected carries the result of each change into the next, so a
// wrong byte left by an early step also fails the later comparisons.
TEST_F(ExactValues, DatesFrom1900To2099ShowAndAreFoundBySplitAndDelete) {
    ASSERT_NO_FATAL_FAILURE(Start(PortfolioOf(EdgeBars())));
    QStringList shown;
    for (auto day = kEdgeDays.rbegin(); day != kEdgeDays.rend(); ++day) shown << day->Shown;
    EXPECT_EQ(Column(Quotes(), 0), shown);

    // A split on the row of 2 January 1961: the three bars before it, 1900 to 1960, are scaled.
    ClickCell(Quotes(), 6, 0);
    // The null date leaves the proposed day in the field, so the split is dated by the clicked row
    // alone.
    ASSERT_NO_FATAL_FAILURE(Split(nullptr, "2", "1", "01/02/61"));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    std::vector<fixtures::Bar> expected = EdgeBars();
    for (std::size_t i = 0; i < 3; ++i) Scale(expected[i], 0.5F, 2);
    ExpectFiles(expected);
    // The split rewrote bars, yet the current row must still be the day that was clicked.
    EXPECT_EQ(Quotes().CellText(m_view->State().CurrentQuoteRow, 0), "01/02/61");

    // A split dated 03/01/1950 typed in full: only the bar of 1900 before it.
    ClickCell(Quotes(), 1, 0);
    // The clicked row is the newest bar, so a split that ignored the typed date would scale eight
    // bars instead of one. The 1900 bar has now been through both splits: its close went from 20
    // to 10 to 2.5 and its volume from 1000 to 2000 to 8000.
    ASSERT_NO_FATAL_FAILURE(Split("03/01/1950", "4", "1", "12/30/2099"));
    Scale(expected[0], 0.25F, 4);
    ExpectFiles(expected);

    // Deleting the first bar, of 2 January 1900: the MASTER's first date becomes 1 March 1950.
    ClickCell(Quotes(), 9, 0);
    {
        WhenOpen<shell::CDeleteDlg> open([&](shell::CDeleteDlg& d) { Click(d, "IDOK"); });
        Trigger(shell::ID_QUOTES_DELETE);
        ASSERT_TRUE(open.Ran());
    }
    // One message, the question with the clicked day in it; the file comparison below shows that
    // the delete then went ahead.
    ASSERT_EQ(m_seams.MessageTexts().size(), 1);
    EXPECT_EQ(m_seams.MessageTexts()[0],
              "You are about to delete the data for date\n01/02/1900\nAre you sure?");
    // From here on index 0 is the bar of 1 March 1950, so the loop further down counts from that
    // day.
    expected.erase(expected.begin());
    ExpectFiles(expected);
    EXPECT_EQ(m_view->State().QuoteCount, 8);
    EXPECT_EQ(m_view->State().FirstDateText, "03/01/1950");

    // Adjust from 1950-03-01 to 01/03/00: the five bars of the range, both ends included.
    m_seams.Clear();
    {
        WhenOpen<shell::CAdjustDlg> open([&](shell::CAdjustDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, "1019")->text(), "03/01/1950");
            EXPECT_EQ(Control<QLineEdit>(d, "1020")->text(), "12/30/2099");
            // Typed in another layout than the one shown, while the end date below uses the shown
            // one: both forms must be understood in the same dialog.
            TypeOver(Control<QLineEdit>(d, "1019"), "1950-03-01");
            TypeOver(Control<QLineEdit>(d, "1020"), "01/03/00");
            TypeOver(Control<QLineEdit>(d, "1022"), "2");
            Click(d, "IDOK");
        });
        Trigger(shell::ID_QUOTES_ADJUST);
        ASSERT_TRUE(open.Ran());
    }
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    // Indexes 0 to 4 are now 1950, 1960, 1961, 1999 and 2000. The volume factor is 1 because this
    // adjustment touches prices alone: the 1950 close, halved from 21 to 10.5 by the first split,
    // is 21 again, while its volume stays at the doubled 2002.
    for (std::size_t i = 0; i < 5; ++i) Scale(expected[i], 2, 1);
    ExpectFiles(expected);
}

TEST_F(ExactValues, TheYearMonthDayLayoutAndTypedDatesThatAreNeither) {
    ASSERT_NO_FATAL_FAILURE(Start(PortfolioOf(EdgeBars())));
    m_frame->DateFormatAction(editing::DateLayout::YearMonthDay)->trigger();
    EXPECT_EQ(Column(Quotes(), 0).first(), "2099-12-30");
    EXPECT_EQ(Column(Quotes(), 0).last(), "1900-01-02");
    const std::vector<std::uint8_t> before = Bytes("F1.DAT");

    // The shown layout's day of the other layouts is refused, and so is a text of no layout.
    ClickCell(Quotes(), 6, 0);
    // The first two are written in other layouts, the third lacks its leading zeros and the fourth
    // has the right form but is no day of the calendar. The first is the very text the default
    // layout shows for this row, so it is the layout that decides.
    for (const char* typed : {"01/02/61", "02/01/1961", "1961-1-2", "1961-02-30"}) {
        SCOPED_TRACE(typed);
        m_seams.Clear();
        // The expected proposal is the same in each round, so a refused text must not linger into
        // the next opening of the dialog.
        ASSERT_NO_FATAL_FAILURE(Split(typed, "2", "1", "1961-01-02"));
        EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Invalid Data Entered"});
        EXPECT_EQ(Bytes("F1.DAT"), before);
    }
    m_seams.Clear();
    // Same row and same shares as in the refused rounds, now with the proposed date left alone:
    // this shows that the date was the reason for the refusals.
    ASSERT_NO_FATAL_FAILURE(Split(nullptr, "2", "1", "1961-01-02"));
    std::vector<fixtures::Bar> expected = EdgeBars();
    for (std::size_t i = 0; i < 3; ++i) Scale(expected[i], 0.5F, 2);
    ExpectFiles(expected);

    // Back in MM/DD/YY, a date typed YYYY-MM-DD names its own day, never another.
    m_frame->DateFormatAction(editing::DateLayout::MonthDayYear)->trigger();
    EXPECT_EQ(Quotes().CellText(1, 0), "12/30/2099");
    ClickCell(Quotes(), 1, 0);
    m_seams.Clear();
    ASSERT_NO_FATAL_FAILURE(Split("2000-01-03", "3", "1", "12/30/2099"));
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty()) << m_seams.MessageTexts().join("|").toStdString();
    // The bars before 3 January 2000 are indexes 0 to 4, and the first three were already halved
    // above. A third has no exact float, so the expected values are multiplied by the rounded
    // third; dividing by 3 could end in a different last bit and fail the byte comparison.
    for (std::size_t i = 0; i < 5; ++i) Scale(expected[i], 1.0F / 3.0F, 3);
    ExpectFiles(expected);
}

TEST_F(ExactValues, FiveDecimalsAreShownAndAVolumeEditKeepsThem) {
    std::vector<fixtures::Bar> bars = {
        fixtures::MakeBar(1100104, 1.23456F, 1.23467F, 1.23401F, 1.23455F, 1500.6F, 0),
        fixtures::MakeBar(1100105, 0.00655F, 0.00661F, 0.00649F, 0.00657F, 250, 0)};
    ASSERT_NO_FATAL_FAILURE(Start(PortfolioOf(bars)));
    EXPECT_EQ(Quotes().CellText(1, 1), "0.00655");
    EXPECT_EQ(Quotes().CellText(2, 1), "1.23456");
    // Volumes are shown as whole numbers, so the stored 1500.6 appears rounded up.
    EXPECT_EQ(Quotes().CellText(2, 5), "1501");
    ClickCell(Quotes(), 2, 0);
    {
        WhenOpen<shell::CEditQuoteDlg> open([&](shell::CEditQuoteDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, "1010")->text(), "1.23455");
            TypeOver(Control<QLineEdit>(d, "1011"), "1700");
            Click(d, "IDOK");
        });
        Trigger(shell::ID_QUOTES_EDIT);
        ASSERT_TRUE(open.Ran());
    }
    // Just the volume changes in the expected bar. The prices pass through the dialog as text, and
    // if that text were cut to four decimals, 1.23455 would come back as another float and the
    // files would differ.
    bars[0].Volume = 1700;
    ExpectFiles(bars);
}

TEST_F(ExactValues, ATimeColumnForAFileWithTimesWithSecondsOnceAnyBarHasThem) {
    // Bars a minute apart, the oldest ones of the series with seconds: HH:MM:SS in every row, also in
    // the newer rows read before the seconds turned up.
    std::vector<fixtures::Bar> bars = fixtures::MakeIntradayBars(900, 2003, 1, 2, 60);
    bars[0].Time = fixtures::FileTime(9, 0, 31);
    fixtures::Security tick = fixtures::MakeSecurity(1, "TICK", "TICK", bars);
    tick.DataFormat = 'I';
    tick.Fields = fixtures::StandardFields(7, true);
    fixtures::Portfolio portfolio;
    portfolio.Add(tick);
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    EXPECT_EQ(Quotes().CellText(0, 1), "Time");
    EXPECT_EQ(Quotes().CellText(900, 1), "09:00:31");
    EXPECT_EQ(Quotes().CellText(899, 1), "09:01:00");
    EXPECT_EQ(Quotes().CellText(1, 1).size(), 8);
    for (int row = 1; row <= 900; ++row) ASSERT_EQ(Quotes().CellText(row, 1).size(), 8) << row;

    // Without seconds anywhere, HH:MM; and a daily file has no Time column.
    fixtures::Portfolio minutes;
    fixtures::Security plain = tick;
    plain.Bars = fixtures::MakeIntradayBars(50, 2003, 1, 2, 300);
    minutes.Add(plain);
    fixtures::Security daily = fixtures::MakeSecurity(2, "DAY", "DAILY", EdgeBars());
    minutes.Add(daily);
    fixtures::WritePortfolio(Dir(), minutes);
    m_view->FillSymbolsGrid();
    ASSERT_EQ(m_view->State().SymbolCount, 2);
    EXPECT_EQ(Quotes().CellText(50, 1), "09:00");
    ClickCell(Symbols(), 2, 0);
    EXPECT_EQ(Quotes().Cols(), 7);
    EXPECT_EQ(Quotes().CellText(0, 1), "Open");
    EXPECT_EQ(Quotes().CellText(9, 0), "01/02/1900");
}

// The same stored bytes are read under two code pages. Byte C9 is É in windows-1252 and Й in
// windows-1251, so the second name changes along with the first when the menu choice changes.
TEST_F(ExactValues, NamesInWindows1251And1252) {
    fixtures::Portfolio portfolio;
    portfolio.Add(
        fixtures::MakeSecurity(1, "\xD1\xC1\xC5\xD0", "\xD1\xC1\xC5\xD0\xC1\xC0\xCD\xCA", EdgeBars()));
    portfolio.Add(fixtures::MakeSecurity(2, "CAF\xC9", "CAF\xC9 M\xDCLLER", EdgeBars()));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    EXPECT_EQ(Column(Symbols(), 0), (QStringList{"ÑÁÅÐ", "CAFÉ"}));
    // Names as stored, trailing blanks and all.
    EXPECT_EQ(Column(Symbols(), 1), (QStringList{"ÑÁÅÐÁÀÍÊ        ", "CAFÉ MÜLLER     "}));
    m_frame->CodePageAction("windows-1251")->trigger();
    EXPECT_EQ(Column(Symbols(), 0), (QStringList{"СБЕР", "CAFЙ"}));
    // The blanks survive the change of code page: eight letters and eight blanks in the first
    // name, eleven characters and five blanks in the second, sixteen in both.
    EXPECT_EQ(Column(Symbols(), 1), (QStringList{"СБЕРБАНК        ", "CAFЙ MЬLLER     "}));
    // The rows still open their own securities.
    ClickCell(Symbols(), 2, 0);
    EXPECT_EQ(m_view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(m_view->State().QuoteCount, 9);
    EXPECT_TRUE(m_seams.MessageTexts().isEmpty());
}

TEST_F(ExactValues, MissingDataFilesAreToldOfOnceWithTheReasonInTheStatusBar) {
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "GOOD", "GOOD", EdgeBars()));
    for (std::uint8_t n : {2, 3}) {
        fixtures::Security gone = fixtures::MakeSecurity(n, n == 2 ? "GONE" : "LOST", "NO DATA", EdgeBars());
        // The security still gets its entry in the portfolio with bars to its name, but no data
        // file is written, so the failure comes when its quotes are opened and not while the
        // symbols are listed.
        gone.WriteDat = false;
        portfolio.Add(gone);
    }
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    QLabel* message = m_frame->Pane(0);
    // Kept from before the first failure, as the pane has to return to exactly this text once a
    // readable security is shown.
    const QString idle = message->text();

    QTest::keyClick(&Symbols(), Qt::Key_Down);  // GONE
    QCoreApplication::processEvents();
    EXPECT_EQ(m_seams.MessageTexts(), QStringList{"Error in FillQuotesGrid"});
    EXPECT_EQ(m_view->State().QuoteCount, 0);
    // The panes are brought up to date by hand here, so that the text is current when it is
    // compared.
    m_frame->UpdateStatusPanes();
    EXPECT_EQ(message->text(), "GONE could not be read: File Open");
    QTest::keyClick(&Symbols(), Qt::Key_Down);  // LOST: no second box
    QTest::keyClick(&Symbols(), Qt::Key_Up);    // GONE again
    QCoreApplication::processEvents();
    m_frame->UpdateStatusPanes();
    // The recorder was not cleared since the first failure, so a count of one means that moving to
    // LOST and back to GONE added no box.
    EXPECT_EQ(m_seams.MessageTexts().size(), 1);
    EXPECT_EQ(message->text(), "GONE could not be read: File Open");

    QTest::keyClick(&Symbols(), Qt::Key_Up);  // GOOD: shown, the pane back to its idle text
    QCoreApplication::processEvents();
    m_frame->UpdateStatusPanes();
    EXPECT_EQ(m_view->State().QuoteCount, 9);
    EXPECT_EQ(message->text(), idle);
    QTest::keyClick(&Symbols(), Qt::Key_Down);  // GONE, after a readable one: told again
    QCoreApplication::processEvents();
    // Showing GOOD ended the run of failures, so the next one is told again and the count goes
    // from one to two.
    EXPECT_EQ(m_seams.MessageTexts().size(), 2);
}

TEST_F(ExactValues, AColumnWidthTheUserChoseIsKeptAcrossFills) {
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "BRK A", "BERKSHIRE A", EdgeBars()));
    portfolio.Add(fixtures::MakeSecurity(2, "BRK B", "BERKSHIRE HATH B", EdgeBars()));
    ASSERT_NO_FATAL_FAILURE(Start(portfolio));
    EXPECT_EQ(Column(Symbols(), 0), (QStringList{"BRK A", "BRK B"}));
    // As a drag of the heading's edge does.
    Quotes().horizontalHeader()->resizeSection(2, 333);
    ClickCell(Symbols(), 2, 0);
    // Had the click not changed the security, the quotes would not have been filled again and the
    // width check below would prove nothing.
    ASSERT_EQ(m_view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(Quotes().columnWidth(2), 333);
    EXPECT_TRUE(Quotes().IsColumnSizedByUser(2));
    // Filling may size the other columns as it likes: being sized by the user is remembered per
    // column.
    EXPECT_FALSE(Quotes().IsColumnSizedByUser(1));
}

TEST_F(ExactValues, ApplySplitFromTheSplitSearch) {
    // A 3-for-1 drop on 2 January 1961, the day after the gap in the day numbers.
    std::vector<fixtures::Bar> bars = EdgeBars();
    Scale(bars[3], 1.0F / 3.0F, 1);
    // With bar 3 above, the bars from 1961 on now have a third of their price. The close goes from
    // 22 to 23 / 3, about 7.67, a ratio near 2.87 that the search must report as 3 for 1, while
    // later steps such as 7.67 to 8 must not be reported.
    for (std::size_t i = 4; i < bars.size(); ++i) Scale(bars[i], 1.0F / 3.0F, 1);
    ASSERT_NO_FATAL_FAILURE(Start(PortfolioOf(bars)));
    Trigger(shell::ID_PORTFOLIO_SPLIT_SEARCH);
    // Found after Trigger has returned, so unlike the split dialog this window stays open beside
    // the program, and the test closes it at the end.
    auto* search = m_frame->findChild<shell::CSplitSearchDlg*>();
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search->findChild<QPushButton*>("1024"), Qt::LeftButton);
    auto* list = search->findChild<QListWidget*>("1023");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "CENT possible 3 for 1 split on 01/02/61");
    // The found split has to be chosen before ApplySplit is clicked, since its day and shares are
    // what the dialog is then expected to propose.
    list->setCurrentRow(0);
    {
        WhenOpen<shell::CSplitDlg> open([&](shell::CSplitDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(d, "1018")->text(), "01/02/61");
            EXPECT_EQ(Control<QLineEdit>(d, "1015")->text(), "3");
            EXPECT_EQ(Control<QLineEdit>(d, "1016")->text(), "1");
            Click(d, "IDOK");
        });
        QTest::mouseClick(search->findChild<QPushButton*>("ApplySplit"), Qt::LeftButton);
        ASSERT_TRUE(open.Ran());
    }
    // The bars before the split come down to the level of the later ones: closes of 20, 21 and 22
    // become about 6.67, 7 and 7.33, followed by 7.67. Their volumes are tripled to match.
    for (std::size_t i = 0; i < 3; ++i) Scale(bars[i], 1.0F / 3.0F, 3);
    ExpectFiles(bars);
    search->close();
}

}  // namespace
}  // namespace shell_command_test
