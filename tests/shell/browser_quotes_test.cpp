#include <gtest/gtest.h>

#include "tests/shell/browser_fixture.h"

// The quotes grid of the browser: the bars of the security in view, newest first.
namespace shell {
namespace {

using namespace browser_test;

TEST_F(BrowserTest, AThousandBarsComeInThreeSlicesNewestFirst) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "LONG", "LONG", 1000)});
    ASSERT_NO_FATAL_FAILURE(Start());
    seams.Clear();
    view->FillQuotesGrid();

    EXPECT_EQ(seams.BeepCount(MB_DEFAULT_BEEP), 3);
    EXPECT_EQ(seams.BeepCount(MB_ICONASTERISK), 1);
    EXPECT_EQ(seams.Beeps().last(), MB_ICONASTERISK);
    ASSERT_EQ(Quotes().Rows(), 1001);
    EXPECT_EQ(Quotes().CellText(1, 5), "1999");     // bar 999
    EXPECT_EQ(Quotes().CellText(400, 5), "1600");   // the first slice ends with bar 600
    EXPECT_EQ(Quotes().CellText(401, 5), "1599");   // the second begins with bar 599
    EXPECT_EQ(Quotes().CellText(1000, 5), "1000");  // bar 0
    EXPECT_EQ(view->State().QuoteCount, 1000);
    EXPECT_EQ(view->State().FirstDateText, "01/02/95");
    EXPECT_EQ(Quotes().CellText(1000, 0), "01/02/95");
}

TEST_F(BrowserTest, RowTextsWithFourDecimalsAndNAForAMissingField) {
    fixtures::Security security;
    security.IssueName = "MARCH";
    security.Symbol = "MAR";
    security.Fields = fixtures::StandardFields(6);  // DATE OPEN HIGH LOW CLOSE VOL: no open interest
    fixtures::Bar bar;
    bar.Date = 950315;
    bar.Open = 12.5F;
    bar.High = 12.75F;
    bar.Low = 12.25F;
    bar.Close = 12.5F;
    bar.Volume = 15300;
    security.Bars = {bar};
    WriteSecurities(drive.Path(), {security});
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_EQ(Quotes().Rows(), 2);
    EXPECT_EQ(RowCells(Quotes(), 1),
              (QStringList{"03/15/95", "12.5000", "12.7500", "12.2500", "12.5000", "15300", "N/A"}));
    EXPECT_EQ(view->QuoteRowDay(1), qfile::MakeDayNumber(1995, 3, 15));
}

TEST_F(BrowserTest, EachQuoteRowCarriesItsDayNumberAlsoFrom2000On) {
    fixtures::Security security = MakeSecurity(1, "Y2K", "Y2K", 0);
    security.Bars = fixtures::MakeDailyBars(40, 1999, 12, 20);
    WriteSecurities(drive.Path(), {security});
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_EQ(view->State().QuoteCount, 40);
    EXPECT_EQ(view->State().LastDateText, "01/28/00");
    EXPECT_EQ(view->State().LastDay, qfile::MakeDayNumber(2000, 1, 28));
    EXPECT_EQ(view->State().FirstDay, qfile::MakeDayNumber(1999, 12, 20));
    for (int row = 1; row <= 40; ++row) {
        const qfile::DayNumber day = view->QuoteRowDay(row);
        EXPECT_EQ(qfile::FormatDateText(day, qfile::DateOrder::MM_DD_YY, '/'),
                  Quotes().CellText(row, 0).toStdString());
        EXPECT_EQ(day, qfile::MakeDayNumber(1999, 12, 20) + (40 - row)) << row;
    }
    EXPECT_EQ(view->QuoteRowDay(0), 0);
    EXPECT_EQ(view->QuoteRowDay(41), 0);
    // One bar a day: no time to address it by.
    EXPECT_FALSE(view->QuoteRowTime(1).has_value());
}

TEST_F(BrowserTest, AShortDataFileShowsAndCountsTheBarsItHolds) {
    fixtures::Security security = MakeSecurity(1, "SHORT", "SHRT", 250);
    security.HeaderLastRecord = 301;                               // says 300 bars
    security.TrailingBytes = std::vector<std::uint8_t>(10, 0x41);  // and a partial record
    WriteSecurities(drive.Path(), {security});
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(view->State().QuoteCount, 250);
    ASSERT_EQ(Quotes().Rows(), 251);
    EXPECT_EQ(Quotes().CellText(1, 5), "1249");
    EXPECT_EQ(Quotes().CellText(250, 5), "1000");
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 250 of 250");
}

// A delete of the last bar that was recorded but cut off before its renames (the program killed, the
// power gone): opening the portfolio completes it, so the grid and MASTER agree on the new last bar.
TEST_F(BrowserTest, OpeningAPortfolioCompletesAChangeThatWasInterrupted) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ACME", "ACM", 12)});
    fixtures::TempDir reference;
    WriteSecurities(reference.Path(), {MakeSecurity(1, "ACME", "ACM", 12)});
    const qfile::DayNumber last =
        qfile::DayNumberFromFileDate(static_cast<float>(fixtures::MakeDailyBars(12).back().Date));
    ASSERT_EQ(editing::RewriteSeries(editing::MakeDeleteRequest(last), reference.Text(), "ACM", 12), 0);

    // What the change left: its working files, whole, and its journal; no rename made yet.
    editing::Journal journal;
    journal.Primary = "F1.DAT";
    for (const auto& [working, target, bytes] :
         {std::tuple{"F1.TMP", "F1.DAT", fixtures::ReadFileBytes(reference / "F1.DAT")},
          std::tuple{"MASTER.NEW", "MASTER", fixtures::ReadFileBytes(reference / "MASTER")},
          std::tuple{"F1.TMB", "F1.BAK", fixtures::ReadFileBytes(drive / "F1.DAT")},
          std::tuple{"MASTER.TMB", "MASTER.BAK", fixtures::ReadFileBytes(drive / "MASTER")}}) {
        fixtures::WriteFileBytes(drive / working, bytes);
        editing::ContentDigest digest;
        digest.Add(bytes.data(), bytes.size());
        journal.Steps.push_back({working, target, bytes.size(), digest.Value()});
    }
    const std::string text = editing::EncodeJournal(journal);
    fixtures::WriteFileBytes(drive / "F1.JNL", std::vector<std::uint8_t>(text.begin(), text.end()));

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(view->State().QuoteCount, 11);
    EXPECT_EQ(fixtures::ReadDirectoryFiles(drive.Path()), fixtures::ReadDirectoryFiles(reference.Path()));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST_F(BrowserTest, ASecurityOf64885BarsShowsThemAll) {
    fixtures::Security security;
    security.IssueName = "BUSY INTRADAY";
    security.Symbol = "BUSY";
    security.DataFormat = 'I';
    security.Fields = fixtures::StandardFields(7, true);
    security.Bars = fixtures::MakeIntradayBars(64885);
    WriteSecurities(drive.Path(), {security});
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(view->State().QuoteCount, 64885);
    EXPECT_EQ(Quotes().Rows(), 64886);
    EXPECT_EQ(seams.BeepCount(MB_DEFAULT_BEEP), 163);  // 162 slices of 400 and one of 85
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 64,885 of 64,885");
    Quotes().SetRow(64885);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->State().CurrentQuoteRow, 64885);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 1 of 64,885");
    EXPECT_EQ(view->QuoteRowDay(64885), qfile::MakeDayNumber(2003, 1, 2));
    // Rows of a file with times carry each bar's time beside its day.
    EXPECT_EQ(view->QuoteRowTime(64885), qfile::MakeTimeOfDay(9, 0, 0));
    EXPECT_EQ(view->QuoteRowTime(64884), qfile::MakeTimeOfDay(9, 1, 0));
    EXPECT_EQ(view->QuoteRowDay(64884), qfile::MakeDayNumber(2003, 1, 2));
    EXPECT_FALSE(view->QuoteRowTime(0).has_value());
    EXPECT_FALSE(view->QuoteRowTime(64886).has_value());
}

// The fill reads the security once and shows its bars in one go: one model reset, the rows' texts and
// their days and times from the bars as read, also for rows whose text a command sets.
TEST_F(BrowserTest, AFillIsOneResetOverTheBarsAsRead) {
    fixtures::Security security;
    security.IssueName = "TICKS";
    security.Symbol = "TICK";
    security.DataFormat = 'I';
    security.Fields = fixtures::StandardFields(7, true);
    security.Bars = fixtures::MakeIntradayBars(1200);
    WriteSecurities(drive.Path(), {security});
    ASSERT_NO_FATAL_FAILURE(Start());

    int masterOpens = 0;
    qfile::SetMasterTrace([&](const std::string&, bool opened) { masterOpens += opened ? 1 : 0; });
    QSignalSpy resets(Quotes().model(), &QAbstractItemModel::modelReset);
    view->FillQuotesGrid();
    qfile::SetMasterTrace({});
    EXPECT_EQ(resets.count(), 1);
    // Once to complete an interrupted change, once to read: not once per slice of 400.
    EXPECT_EQ(masterOpens, 2);
    ASSERT_EQ(Quotes().Rows(), 1201);
    const fixtures::Bar& newest = security.Bars.back();
    const fixtures::Bar& oldest = security.Bars.front();
    EXPECT_EQ(view->QuoteRowDay(1), qfile::DayNumberFromFileDate(static_cast<float>(newest.Date)));
    EXPECT_EQ(view->QuoteRowTime(1), newest.Time);
    EXPECT_EQ(view->QuoteRowTime(1200), oldest.Time);
    // Date, Time, Open, High, Low, Close: the sixth column.
    EXPECT_EQ(Quotes().CellText(1200, 5), QString::fromStdString(browser::PriceCellText(oldest.Close)));
    // A row whose text is set keeps its bar's day and time.
    const qfile::DayNumber day = view->QuoteRowDay(7);
    const std::optional<qfile::TimeOfDay> time = view->QuoteRowTime(7);
    Quotes().SetCellText(7, 5, "12.0000");
    EXPECT_EQ(Quotes().CellText(7, 5), "12.0000");
    EXPECT_EQ(view->QuoteRowDay(7), day);
    EXPECT_EQ(view->QuoteRowTime(7), time);
}

TEST_F(BrowserTest, RowChangesReloadQuotesAndAreIgnoredWhileBusy) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 10), MakeSecurity(2, "TWO", "TWO", 20)});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(view->State().QuoteCount, 10);

    // A click on the second security.
    seams.Clear();
    ClickCell(Symbols(), 2, 0);
    EXPECT_EQ(view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(view->State().QuoteCount, 20);
    EXPECT_EQ(seams.BeepCount(MB_ICONASTERISK), 1);
    EXPECT_EQ(Symbols().SelStartRow(), 2);
    EXPECT_EQ(Symbols().SelEndRow(), 2);
    EXPECT_EQ(Symbols().SelEndCol(), 1);

    // Another column of the same row reads the quotes again.
    seams.Clear();
    ClickCell(Symbols(), 2, 1);
    EXPECT_EQ(view->State().SymbolsCol, 1);
    EXPECT_EQ(seams.BeepCount(MB_ICONASTERISK), 1);
    EXPECT_EQ(view->State().QuoteCount, 20);

    // While busy the events change nothing.
    seams.Clear();
    view->MutableState().Busy = true;
    Symbols().SetRow(1);
    EXPECT_EQ(view->State().CurrentSymbolRow, 2);
    EXPECT_EQ(view->State().QuoteCount, 20);
    EXPECT_TRUE(seams.Beeps().isEmpty());
    Quotes().SetRow(5);
    EXPECT_EQ(view->State().CurrentQuoteRow, 1);
    view->MutableState().Busy = false;

    // An event from the header row counts as row 1.
    Symbols().SetRow(2);
    Symbols().SetRow(0);
    EXPECT_EQ(view->State().CurrentSymbolRow, 1);
    EXPECT_EQ(view->State().QuoteCount, 10);

    // The quotes grid: the row is taken and highlighted across all columns; no reload.
    seams.Clear();
    ClickCell(Quotes(), 4, 3);
    EXPECT_EQ(view->State().CurrentQuoteRow, 4);
    EXPECT_EQ(view->State().QuotesCol, 3);
    EXPECT_EQ(Quotes().SelStartRow(), 4);
    EXPECT_EQ(Quotes().SelStartCol(), 0);
    EXPECT_EQ(Quotes().SelEndCol(), 6);
    EXPECT_TRUE(seams.Beeps().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 7 of 10");
    Quotes().SetRow(0);
    EXPECT_EQ(view->State().CurrentQuoteRow, 1);
}

TEST_F(BrowserTest, AFillReadsTheDatesOfItsEndsWithoutWalkingTheCurrentCell) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 250)});
    Start();
    std::vector<int> rowsVisited;
    QObject::connect(&Quotes(), &CGridControl::ROWCOLCHANGE, [&] { rowsVisited.push_back(Quotes().Row()); });
    Quotes().SetCurrentCell(7, 3);
    rowsVisited.clear();
    view->FillQuotesGrid();

    EXPECT_EQ(view->State().LastDateText, Quotes().CellText(1, 0));
    EXPECT_EQ(view->State().FirstDateText, Quotes().CellText(250, 0));
    EXPECT_NE(view->State().FirstDateText, view->State().LastDateText);
    // The current cell goes from where it was to the newest bar, never through the oldest one.
    EXPECT_EQ(std::count(rowsVisited.begin(), rowsVisited.end(), 250), 0);
    EXPECT_EQ(Quotes().Row(), 1);
    EXPECT_EQ(Quotes().Col(), 0);
}

}  // namespace
}  // namespace shell
