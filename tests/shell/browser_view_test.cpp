#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "browser/quote_row_text.h"
#include "editing/engine/change_journal.h"
#include "editing/engine/content_digest.h"
#include "editing/series/edit_request.h"
#include "editing/series/series_rewrite.h"
#include "qfile/date_time.h"
#include "qfile/master_directory.h"
#include "shell/barvane_app.h"
#include "shell/barvane_view.h"
#include "shell/command_ids.h"
#include "shell/dialogs/master_search_dlg.h"
#include "shell/grid_adapter.h"
#include "shell/main_frame.h"
#include "shell/portfolio_discovery.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/widget_wait.h"

namespace fs = std::filesystem;

namespace shell {
namespace {

// A security of the given number of daily bars, named first here as the grid lists it.
fixtures::Security MakeSecurity(std::uint8_t fileNumber, std::string name, std::string symbol, int bars) {
    return fixtures::MakeSecurity(fileNumber, std::move(symbol), std::move(name),
                                  fixtures::MakeDailyBars(bars));
}

// One portfolio of the given securities, written into directory.
void WriteSecurities(const fs::path& directory, std::vector<fixtures::Security> securities) {
    fixtures::Portfolio portfolio;
    for (fixtures::Security& security : securities) portfolio.Add(std::move(security));
    fixtures::WritePortfolio(directory, portfolio);
}

void WritePortfolioAt(const fs::path& directory) {
    WriteSecurities(directory, {MakeSecurity(1, "ACME", "ACM", 3)});
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The program started on a temporary folder used as its only volume, the way a user starts it: the
// window shows, its first paint starts the set-up, the set-up searches the volume.
class BrowserTest : public ::testing::Test {
  protected:
    void Start(const QStringList& arguments = {}) {
        if (!m_volumesSet) seams.SetVolumes({Drive()}, Drive());
        ASSERT_TRUE(app.InitInstance(arguments));
        frame = app.MainFrame();
        view = app.View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_EVENTUALLY(view->State().DriveLetter != "?") << "the set-up never ran";
        QCoreApplication::processEvents();
    }
    void SetVolumes(const QStringList& volumes, const QString& current) {
        seams.SetVolumes(volumes, current);
        m_volumesSet = true;
    }

    QString Drive() const { return QString::fromStdString(drive.Path().string()); }
    QString At(const std::string& relative) const { return Text((drive.Path() / relative).string()); }
    CGridAdapter& Symbols() const { return *view->SymbolsGrid(); }
    CGridAdapter& Quotes() const { return *view->QuotesGrid(); }
    QStringList PortfolioEntries() const {
        QStringList entries;
        for (int i = 0; i < view->PortfolioList()->count(); ++i)
            entries << view->PortfolioList()->item(i)->text();
        return entries;
    }
    QStringList RowCells(const CGridControl& grid, int row) const {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col) cells << grid.CellText(row, col);
        return cells;
    }
    bool Enabled(int id) {
        frame->UpdateCommandUI();
        return frame->CommandAction(id)->isEnabled();
    }
    // A click on a data row of a grid, as the user does it.
    void ClickCell(CGridControl& grid, int row, int col) {
        grid.scrollTo(grid.model()->index(row - 1, col));
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    UiSeamRecorder seams;
    fixtures::TempDir drive;
    CBarvaneApp app;
    CMainFrame* frame = nullptr;
    CBarvaneView* view = nullptr;
    bool m_volumesSet = false;
};

TEST_F(BrowserTest, StartUpOpensTheAlphabeticallyFirstPortfolioAndShowsItsFirstSecurityNewestFirst) {
    WriteSecurities(drive / "B", {MakeSecurity(1, "BETA CORP", "BETA", 10)});
    WriteSecurities(drive / "A" / "X",
                    {MakeSecurity(1, "XRAY INC", "XRAY", 250), MakeSecurity(2, "YANKEE", "YNK", 5)});
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(view->State().DriveLetter, Drive());
    EXPECT_EQ(view->DriveCombo()->currentText(), Drive());
    EXPECT_EQ(PortfolioEntries(), (QStringList{At("A/X"), At("B")}));
    EXPECT_EQ(view->PortfolioList()->currentRow(), 0);
    EXPECT_TRUE(view->State().PortfolioListed);
    EXPECT_EQ(view->State().FoundCount, 2);
    EXPECT_EQ(view->State().MasterPath, At("A/X") + "/MASTER");
    EXPECT_EQ(view->State().PortfolioDir, At("A/X"));
    EXPECT_EQ(view->SearchDialog(), nullptr) << "the search window lives only while the walk runs";

    // The symbols grid: heading, then one row per security.
    EXPECT_EQ(Symbols().Rows(), 3);
    EXPECT_EQ(RowCells(Symbols(), 0), (QStringList{"Symbol", "Name"}));
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{"XRAY", "XRAY INC        "}));
    EXPECT_EQ(RowCells(Symbols(), 2), (QStringList{"YNK", "YANKEE          "}));
    EXPECT_EQ(view->State().SymbolCount, 2);
    EXPECT_EQ(view->State().CurrentSymbolRow, 1);
    // The security on show is the highlighted, current row of each grid.
    for (const CGridControl* grid : {&Symbols(), &Quotes()}) {
        EXPECT_EQ(grid->Row(), 1);
        EXPECT_EQ(grid->SelStartRow(), 1);
        EXPECT_EQ(grid->SelEndRow(), 1);
        EXPECT_EQ(grid->SelStartCol(), 0);
        EXPECT_EQ(grid->SelEndCol(), grid->Cols() - 1);
    }

    // The quotes grid: 250 bars of XRAY, newest (bar 249, volume 1249) first.
    EXPECT_EQ(RowCells(Quotes(), 0),
              (QStringList{"Date", "Open", "High", "Low", "Close", "Volume", "Open Interest"}));
    ASSERT_EQ(Quotes().Rows(), 251);
    EXPECT_EQ(Quotes().CellText(1, 5), "1249");
    EXPECT_EQ(Quotes().CellText(250, 5), "1000");
    EXPECT_EQ(view->State().QuoteCount, 250);
    EXPECT_EQ(view->State().CurrentQuoteRow, 1);
    EXPECT_TRUE(view->State().QuotesLoaded);
    EXPECT_FALSE(view->State().Busy);
    // The last date text is bar 249's (the newest), the first date text bar 0's.
    EXPECT_EQ(view->State().LastDateText, Quotes().CellText(1, 0));
    EXPECT_EQ(view->State().FirstDateText, "01/02/95");

    // The grids' set-up: columns as wide as their contents once filled (the last column also takes
    // what the others leave), Arial 10 not bold, seven quote columns.
    for (const CGridControl* grid : {&Symbols(), &Quotes()}) {
        const QFontMetrics metrics(grid->font());
        for (int col = 0; col < grid->Cols(); ++col) {
            for (int row : {0, 1, grid->Rows() - 1}) {
                EXPECT_GE(grid->columnWidth(col), metrics.horizontalAdvance(grid->CellText(row, col)))
                    << "row " << row << " col " << col;
            }
        }
    }
    EXPECT_EQ(view->State().SymbolsColCount, 2);
    EXPECT_EQ(view->State().QuotesColCount, 7);
    for (const CGridControl* grid : {&Symbols(), &Quotes()}) {
        EXPECT_EQ(grid->FontName().toLower(), "arial");
        EXPECT_FLOAT_EQ(grid->FontSize(), 10.0F);
        EXPECT_FALSE(grid->FontBold());
    }
    EXPECT_EQ(Symbols().objectName(), "IDC_SYMBOLS_GRID");
    EXPECT_EQ(Quotes().objectName(), "IDC_QUOTES_GRID");

    // The search's beep, then one beep for the single slice and the asterisk when the fill is done.
    EXPECT_EQ(seams.Beeps(), (QList<unsigned>{MB_ICONASTERISK, MB_DEFAULT_BEEP, MB_ICONASTERISK}));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());

    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 1 of 2");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 250 of 250");
}

TEST_F(BrowserTest, ListsPortfoliosByTheDiscoveryRules) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ROOT", "ROOT", 3)});
    WriteSecurities(drive / "zeta", {MakeSecurity(1, "ZETA", "ZETA", 3)});
    WriteSecurities(drive / "Alpha" / "deep", {MakeSecurity(1, "DEEP", "DEEP", 3)});
    fixtures::Portfolio lower;
    lower.Case = fixtures::NameCase::Lower;
    lower.Add(MakeSecurity(1, "LOWER", "LOW", 3));
    fixtures::WritePortfolio(drive / "beta", lower);
    fs::create_directories(drive / "dirnamed" / "MASTER");
    WriteSecurities(drive / ".hidden", {MakeSecurity(1, "HIDDEN", "HID", 3)});
    fixtures::TempDir outside;
    WriteSecurities(outside.Path() / "p", {MakeSecurity(1, "OUT", "OUT", 3)});
    fs::create_directory_symlink(outside.Path() / "p", drive / "linked");
    ASSERT_NO_FATAL_FAILURE(Start());

    // The volume's root first (its own path), then the rest sorted without regard to case.
    EXPECT_EQ(PortfolioEntries(), (QStringList{Drive(), At("Alpha/deep"), At("beta"), At("zeta")}));
    EXPECT_EQ(view->State().MasterPath, Drive() + "/MASTER");
    EXPECT_EQ(view->State().PortfolioDir, Drive());
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{"ROOT", "ROOT            "}));

    // Choosing another entry opens it, a lower-case master included.
    view->PortfolioList()->setCurrentRow(2);
    EXPECT_EQ(view->State().PortfolioDir, At("beta"));
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{"LOW", "LOWER           "}));
    EXPECT_EQ(view->State().QuoteCount, 3);
}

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

TEST_F(BrowserTest, AMasterOfMoreThan255EntriesListsTheFirst255) {
    fixtures::Portfolio portfolio;
    for (int i = 0; i < 300; ++i) {
        fixtures::Security security = MakeSecurity(static_cast<std::uint8_t>(i % 250 + 1),
                                                   "NAME " + std::to_string(i), "S" + std::to_string(i), 2);
        security.WriteDat = i < 250;
        security.WriteDop = i < 250;
        portfolio.Add(security);
    }
    fixtures::WritePortfolio(drive.Path(), portfolio);
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(seams.MessageTexts(),
              QStringList{"File has 300 symbols.\nWill only display the first 255 symbols"});
    EXPECT_EQ(seams.MessageBoxes().first().Type, MB_OK);
    EXPECT_EQ(Symbols().Rows(), 256);
    EXPECT_EQ(Symbols().CellText(255, 0), "S254");
    EXPECT_EQ(view->State().SymbolCount, 255);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 1 of 255");
}

TEST_F(BrowserTest, AMasterThatPromisesMoreEntriesThanItHoldsFailsAndShowsNoQuotes) {
    fixtures::Portfolio portfolio;
    for (int i = 1; i <= 8; ++i)
        portfolio.Add(MakeSecurity(static_cast<std::uint8_t>(i), "N" + std::to_string(i), "S", 3));
    portfolio.EntryCount = 10;
    fixtures::WritePortfolio(drive.Path(), portfolio);
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_EQ(seams.MessageBoxes().size(), 1);
    EXPECT_EQ(seams.MessageBoxes().first().Text, "File read failed");
    EXPECT_EQ(seams.MessageBoxes().first().Type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(view->State().SymbolCount, 0);
    // Both grids keep their blank row; no security is loaded in place of the unread ones.
    EXPECT_EQ(Symbols().Rows(), 2);
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{" ", " "}));
    EXPECT_EQ(Quotes().Rows(), 2);
    EXPECT_EQ(Quotes().CellText(1, 0), " ");
    EXPECT_EQ(view->State().QuoteCount, 0);
    EXPECT_FALSE(view->State().Busy);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "No Symbols Read");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "No Quotes Read");
}

TEST_F(BrowserTest, AFailedReadAfterAGoodPortfolioLeavesTheQuotesBlank) {
    WriteSecurities(drive / "a", {MakeSecurity(1, "GOOD", "GOOD", 20)});
    fixtures::Portfolio broken;
    broken.Add(MakeSecurity(1, "BROKEN", "BRKN", 3));
    broken.EntryCount = 4;
    fixtures::WritePortfolio(drive / "b", broken);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(view->State().QuoteCount, 20);

    view->PortfolioList()->setCurrentRow(1);
    EXPECT_EQ(seams.MessageTexts(), QStringList{"File read failed"});
    EXPECT_EQ(Quotes().Rows(), 2);
    EXPECT_EQ(Quotes().CellText(1, 0), " ");
    EXPECT_EQ(view->State().QuoteCount, 0);
    EXPECT_FALSE(view->State().Busy);
}

TEST_F(BrowserTest, ARowAlwaysShowsItsOwnSecurity) {
    // Real portfolios: a blank symbol with the ticker in the name, and symbols sharing a first word.
    std::vector<fixtures::Security> securities = {
        MakeSecurity(1, "BERKSHIRE A", "BRK A", 5), MakeSecurity(2, "BERKSHIRE B", "BRK B", 7),
        MakeSecurity(3, "TICKER", "", 9),           MakeSecurity(4, "SAME", "SAME", 11),
        MakeSecurity(5, "SAME", "SAME", 13),
    };
    WriteSecurities(drive.Path(), securities);
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(Symbols().CellText(3, 0), "") << "a blank symbol lists as an empty cell";
    // The whole symbol: the two rows read apart.
    EXPECT_EQ(Symbols().CellText(1, 0), "BRK A");
    EXPECT_EQ(Symbols().CellText(2, 0), "BRK B");

    const struct {
        int Row;
        std::optional<std::string> Key;
        int Bars;
    } rows[] = {
        // Row 5's symbol and name both find row 4's entry: its file number opens its own.
        {1, "BRK", 5}, {2, "BERKSHIRE B", 7}, {3, "TICKER", 9}, {4, "SAME", 11}, {5, "@5", 13},
    };
    for (const auto& row : rows) {
        seams.Clear();
        Symbols().SetRow(row.Row);
        EXPECT_EQ(view->State().CurrentSymbolRow, row.Row);
        EXPECT_EQ(view->RowKey(row.Row), row.Key) << row.Row;
        EXPECT_EQ(view->State().QuoteCount, row.Bars) << row.Row;
        EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << row.Row;
        EXPECT_EQ(Quotes().Rows(), row.Bars + 1) << row.Row;
    }
    EXPECT_EQ(view->RowEntry(2)->FileNumber, 2);
}

TEST_F(BrowserTest, APortfolioOf300ListsThemAllWithTheirLongNames) {
    fixtures::WritePortfolio(drive / "P", fixtures::ModernPortfolio(255, 45, 4));
    Start();
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(view->State().SymbolCount, 300);
    EXPECT_EQ(Symbols().Rows(), 301);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 1 of 300");
    EXPECT_EQ(RowCells(Symbols(), 2), (QStringList{"S2", "SECURITY 2      "}));
    EXPECT_EQ(RowCells(Symbols(), 3), (QStringList{"S3", "SECURITY 3 WITH A LONG NAME OF ITS OWN"}));
    EXPECT_EQ(RowCells(Symbols(), 256), (QStringList{"X256", "EXTENDED SECURITY 256"}));
    EXPECT_EQ(RowCells(Symbols(), 300), (QStringList{"X300", "EXTENDED SECURITY 300"}));

    // Row 300 shows F300.MWD's bars, newest first.
    ClickCell(Symbols(), 300, 1);
    EXPECT_EQ(view->State().CurrentSymbolRow, 300);
    EXPECT_EQ(view->RowKey(300), "X300");
    EXPECT_EQ(view->RowEntry(300)->FileNumber, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 300 of 300");
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(4, 2005, 1 + 300 % 12, 1 + 300 % 28);
    ASSERT_EQ(view->State().QuoteCount, 4);
    EXPECT_EQ(Quotes().CellText(1, 0).toStdString(),
              qfile::FormatDateText(qfile::DayNumberFromFileDate(static_cast<float>(bars[3].Date)),
                                    qfile::DateOrder::MM_DD_YY, '/'));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST_F(BrowserTest, FoldersWithOnlyXmasterOrEmasterArePortfolios) {
    fixtures::Portfolio extended = fixtures::ModernPortfolio(0, 3, 5);
    extended.WriteMaster = false;
    fixtures::WritePortfolio(drive / "A", extended);
    fixtures::Portfolio emaster = fixtures::ModernPortfolio(2, 0, 5);
    emaster.WriteMaster = false;
    fixtures::WritePortfolio(drive / "B", emaster);
    Start();
    EXPECT_EQ(PortfolioEntries(), (QStringList{At("A"), At("B")}));
    EXPECT_EQ(view->State().SymbolCount, 3);
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{"X256", "EXTENDED SECURITY 256"}));
    EXPECT_EQ(view->State().QuoteCount, 5);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
}

TEST_F(BrowserTest, DamagedIndexesAreShownOnceAndTheRestIsListed) {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 5);
    portfolio.Xmaster.CutTo = 150 * 2 + 40;  // the second XMASTER record cut short
    fixtures::WritePortfolio(drive / "P", portfolio);
    Start();
    ASSERT_EQ(seams.MessageTexts().size(), 1);
    EXPECT_EQ(seams.MessageTexts()[0],
              "Damaged index files, read as far as they are sound:\n" + At("P") +
                  "/XMASTER: the header lists 2 records but the file holds 1; those are "
                  "read");
    EXPECT_EQ(view->State().SymbolCount, 4);
    EXPECT_EQ(RowCells(Symbols(), 4), (QStringList{"X256", "EXTENDED SECURITY 256"}));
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
    editing::Journal journal{"F1.DAT", {}};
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
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 64885 of 64885");
    Quotes().SetRow(64885);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->State().CurrentQuoteRow, 64885);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 1 of 64885");
    EXPECT_EQ(view->QuoteRowDay(64885), qfile::MakeDayNumber(2003, 1, 2));
    // Rows of a file with times carry each bar's time beside its day.
    EXPECT_EQ(view->QuoteRowTime(64885), qfile::MakeTimeCode(9, 0, 0));
    EXPECT_EQ(view->QuoteRowTime(64884), qfile::MakeTimeCode(9, 1, 0));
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
    EXPECT_EQ(view->QuoteRowTime(1), qfile::TimeCodeFromFileTime(static_cast<float>(newest.Time)));
    EXPECT_EQ(view->QuoteRowTime(1200), qfile::TimeCodeFromFileTime(static_cast<float>(oldest.Time)));
    // Date, Time, Open, High, Low, Close: the sixth column.
    EXPECT_EQ(Quotes().CellText(1200, 5), QString::fromStdString(browser::PriceCellText(oldest.Close)));
    // A row whose text is set keeps its bar's day and time.
    const qfile::DayNumber day = view->QuoteRowDay(7);
    const std::optional<qfile::TimeCode> time = view->QuoteRowTime(7);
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

TEST_F(BrowserTest, CommandsAreEnabledOnceAPortfolioIsListed) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    const int quoteCommands[] = {ID_QUOTES_EDIT, ID_QUOTES_SPLIT, ID_QUOTES_ADJUST, ID_QUOTES_ABOUT,
                                 ID_QUOTES_DELETE};
    seams.SetVolumes({Drive()}, Drive());
    m_volumesSet = true;
    ASSERT_TRUE(app.InitInstance());
    frame = app.MainFrame();
    view = app.View();
    for (int id : quoteCommands) EXPECT_FALSE(Enabled(id)) << "before the search: " << id;
    EXPECT_FALSE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_EVENTUALLY(view->State().PortfolioListed);

    for (int id : quoteCommands) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    view->MutableState().SplitSearchOpen = true;
    EXPECT_FALSE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    for (int id : quoteCommands) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(BrowserTest, AVolumeWithoutPortfoliosSaysSo) {
    fs::create_directories(drive / "empty" / "dirs");
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(seams.MessageTexts(), QStringList{"No master files found on drive " + Drive()});
    EXPECT_EQ(view->PortfolioList()->count(), 0);
    EXPECT_FALSE(view->State().PortfolioListed);
    EXPECT_FALSE(view->State().Busy);
    EXPECT_EQ(Symbols().Rows(), 2);
    EXPECT_EQ(Quotes().Rows(), 2);
    EXPECT_EQ(RowCells(Quotes(), 1), (QStringList{" ", " ", " ", " ", " ", " ", " "}));
    for (int id : {ID_QUOTES_EDIT, ID_QUOTES_SPLIT, ID_QUOTES_ADJUST, ID_QUOTES_ABOUT, ID_QUOTES_DELETE,
                   ID_PORTFOLIO_SPLIT_SEARCH})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "No Symbols Read");
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "No Quotes Read");
}

TEST_F(BrowserTest, ChoosingAnotherVolumeSearchesItAndTheCurrentOneAgainDoesNothing) {
    fixtures::TempDir second;
    WriteSecurities(drive.Path(), {MakeSecurity(1, "FIRST", "FRST", 3)});
    WriteSecurities(second.Path() / "q", {MakeSecurity(1, "SECOND", "SCND", 4)});
    const QString secondDrive = Text(second.Path().string());
    SetVolumes({Drive(), secondDrive}, Drive());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(view->State().PortfolioDir, Drive());
    QComboBox* combo = view->DriveCombo();
    ASSERT_EQ(combo->count(), 2);

    const int secondIndex = combo->findText(secondDrive);
    seams.Clear();
    combo->setCurrentIndex(secondIndex);
    EXPECT_EQ(view->State().DriveLetter, secondDrive);
    EXPECT_EQ(PortfolioEntries(), QStringList{secondDrive + "/q"});
    EXPECT_EQ(view->State().QuoteCount, 4);

    // The same entry again: no search.
    seams.Clear();
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(secondIndex);
    EXPECT_TRUE(seams.Beeps().isEmpty());
    EXPECT_EQ(PortfolioEntries(), QStringList{secondDrive + "/q"});

    // A folder typed into the edit field is searched as a volume; a name that is no folder is not.
    seams.Clear();
    combo->lineEdit()->setText(Drive() + "/");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(view->State().DriveLetter, Drive());
    EXPECT_EQ(PortfolioEntries(), QStringList{Drive()});
    seams.Clear();
    combo->lineEdit()->setText(Drive() + "/no such folder");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(seams.Beeps(), QList<unsigned>{MB_DEFAULT_BEEP});
    EXPECT_EQ(view->State().DriveLetter, Drive());
    EXPECT_EQ(combo->currentText(), Drive());
}

TEST_F(BrowserTest, AFolderFromTheCommandLineIsTheCurrentVolumeListedFirst) {
    WriteSecurities(drive / "given" / "p", {MakeSecurity(1, "GIVEN", "GVN", 3)});
    WriteSecurities(drive / "other", {MakeSecurity(1, "OTHER", "OTH", 3)});
    SetVolumes({Drive()}, Drive());
    ASSERT_NO_FATAL_FAILURE(Start({At("given") + "/"}));

    EXPECT_EQ(view->DriveCombo()->itemText(0), At("given"));
    EXPECT_EQ(view->DriveCombo()->itemText(1), Drive());
    EXPECT_EQ(view->DriveCombo()->currentIndex(), 0);
    EXPECT_EQ(view->State().DriveLetter, At("given"));
    EXPECT_EQ(PortfolioEntries(), QStringList{At("given/p")});
}

// Clicks the search window's Cancel button, as the user does, once the search has found at least
// the given number of portfolios; the click arrives through the event loop during the walk.
class CancelClicker {
  public:
    CancelClicker(CBarvaneApp& app, int afterFinds) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app, afterFinds] {
            auto* dialog = qobject_cast<CMasterSearchDlg*>(QApplication::activeModalWidget());
            if (!dialog || !app.View() || app.View()->State().FoundCount < afterFinds) return;
            auto* cancel = dialog->findChild<QPushButton*>("2");
            if (!cancel || !cancel->isEnabled()) return;
            QTest::mouseClick(cancel, Qt::LeftButton);
            ++m_clicks;
            m_foundAtClick = app.View()->State().FoundCount;
            m_blockedMainWindow = !QApplication::activeModalWidget()->isAncestorOf(app.MainFrame()) &&
                                  QApplication::activeModalWidget() == dialog;
        });
        m_timer.start(0);
    }
    void Stop() { m_timer.stop(); }
    int Clicks() const { return m_clicks; }
    int FoundAtClick() const { return m_foundAtClick; }
    bool BlockedMainWindow() const { return m_blockedMainWindow; }

  private:
    QTimer m_timer;
    int m_clicks = 0;
    int m_foundAtClick = -1;
    bool m_blockedMainWindow = false;
};

TEST_F(BrowserTest, CancelStopsTheSearchAndKeepsThePortfoliosFoundSoFar) {
    for (const char* dir : {"a", "b", "c", "d/e"}) WritePortfolioAt(drive / dir);
    CancelClicker clicker(app, 1);
    Start();

    EXPECT_EQ(clicker.Clicks(), 1);
    EXPECT_EQ(clicker.FoundAtClick(), 1);
    EXPECT_TRUE(clicker.BlockedMainWindow());
    // The walk ends at the next directory: the one portfolio found is listed and opened.
    ASSERT_EQ(PortfolioEntries().size(), 1);
    EXPECT_TRUE(QStringList({At("a"), At("b"), At("c"), At("d/e")}).contains(PortfolioEntries()[0]));
    EXPECT_TRUE(view->State().PortfolioListed);
    EXPECT_EQ(view->State().PortfolioDir, PortfolioEntries()[0]);
    EXPECT_EQ(view->State().QuoteCount, 3);
    EXPECT_TRUE(seams.MessageTexts().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the search window is gone";

    // The same search without Cancel finds them all.
    clicker.Stop();
    view->PortfolioList()->clear();
    FindPortfolios(*view);
    EXPECT_EQ(PortfolioEntries(), (QStringList{At("a"), At("b"), At("c"), At("d/e")}));
}

TEST_F(BrowserTest, CancelBeforeAnyFindListsNothingAndSaysNothing) {
    for (const char* dir : {"a", "b"}) WritePortfolioAt(drive / dir);
    CancelClicker clicker(app, 0);
    Start();

    EXPECT_EQ(clicker.Clicks(), 1);
    EXPECT_EQ(clicker.FoundAtClick(), 0);
    EXPECT_EQ(view->PortfolioList()->count(), 0);
    EXPECT_FALSE(view->State().PortfolioListed);
    EXPECT_FALSE(view->State().Busy);
    EXPECT_TRUE(seams.MessageTexts().isEmpty()) << "the user stopped it: no \"No master files found\"";
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "No Symbols Read");
}

TEST_F(BrowserTest, TheHomeOptionSearchesTheHomeFolderNotTheVolume) {
    fixtures::TempDir home;
    WritePortfolioAt(home / "quotes");
    WritePortfolioAt(drive / "elsewhere");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.Path().string()));
    SetVolumes({Drive()}, Drive());
    Start({"--home"});
    qputenv("HOME", savedHome);

    const QString homeFolder = Text(home.Path().string());
    EXPECT_EQ(view->State().DriveLetter, homeFolder);
    EXPECT_EQ(view->DriveCombo()->itemText(0), homeFolder);
    EXPECT_EQ(PortfolioEntries(), QStringList{homeFolder + "/quotes"});
}

TEST_F(BrowserTest, ARefusedMasterPathKeepsTheOpenPortfolio) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    ASSERT_NO_FATAL_FAILURE(Start());
    const ViewState before = view->State();
    EXPECT_FALSE(SetMasterPath(*view, "/somewhere/master"));
    EXPECT_FALSE(SetMasterPath(*view, "/" + std::string(5000, 'x') + "/MASTER"));
    EXPECT_EQ(view->State().MasterPath, before.MasterPath);
    EXPECT_EQ(view->State().PortfolioDir, before.PortfolioDir);
}

TEST_F(BrowserTest, TheFormGivesTheQuotesGridTheExtraHeight) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    ASSERT_NO_FATAL_FAILURE(Start());
    const int symbolsHeight = Symbols().height();
    const int quotesHeight = Quotes().height();
    frame->resize(frame->width() + 100, frame->height() + 200);
    EXPECT_EVENTUALLY_EQ(Quotes().height(), quotesHeight + 200);
    EXPECT_EQ(Symbols().height(), symbolsHeight);
    EXPECT_GT(Quotes().width(), Symbols().width());
    EXPECT_EQ(view->findChild<QComboBox*>("1000"), view->DriveCombo());
    EXPECT_EQ(view->findChild<QListWidget*>("1001"), view->PortfolioList());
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

TEST_F(BrowserTest, TheSetUpLeavesEachGridsCurrentCellOnItsLastHeading) {
    fs::create_directories(drive / "empty");
    Start();
    // No portfolio, so no fill moved them on: the keys start from there.
    EXPECT_EQ(Symbols().Row(), 0);
    EXPECT_EQ(Symbols().Col(), 1);
    EXPECT_EQ(Quotes().Row(), 0);
    EXPECT_EQ(Quotes().Col(), 6);
    EXPECT_EQ(Quotes().CellText(0, 6), "Open Interest");
}

}  // namespace
}  // namespace shell
