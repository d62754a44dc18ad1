/*
 * Checks what the browser window shows once a portfolio is opened: which folders are listed, how
 * securities and bars fill the two grids, and what the state, panes, beeps and message boxes say
 * about it. Each test writes portfolio files with the fixtures, starts the window so that its
 * search lists them and opens the first, then often picks another entry or row and looks again.
 * Bar counts usually differ between securities, so QuoteCount tells which one was really loaded.
 * Files must be on disk before the start, because the search runs as part of it.
 */
#include <gtest/gtest.h>

#include "tests/shell/browser_fixture.h"

namespace shell {
namespace {

using namespace browser_test;

TEST_F(BrowserTest, StartUpOpensTheAlphabeticallyFirstPortfolioAndShowsItsFirstSecurityNewestFirst) {
    // B is written before A/X, so the expected order comes from sorting and not from the order of
    // creation. The two portfolios also differ in their number of bars, 10 against 250.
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
    // A name from MASTER is shown padded with blanks to 16 characters: "XRAY INC" has 8, so 8
    // blanks follow.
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
    // 250 bars and the heading make 251 rows. Bar n has volume 1000 + n, so row 1 shows 1249 for
    // bar 249 and row 250 shows 1000 for bar 0.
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
            // The heading, the first data row and the last one stand for the whole column.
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
    // The two panes count differently: the first symbol row is symbol 1, while the newest bar,
    // also in row 1, is quote 250 of 250.
    EXPECT_EQ(frame->Pane(ID_INDICATOR_QUOTES)->text(), "Quote 250 of 250");
}

TEST_F(BrowserTest, ListsPortfoliosByTheDiscoveryRules) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ROOT", "ROOT", 3)});
    WriteSecurities(drive / "zeta", {MakeSecurity(1, "ZETA", "ZETA", 3)});
    WriteSecurities(drive / "Alpha" / "deep", {MakeSecurity(1, "DEEP", "DEEP", 3)});
    // This portfolio's files get lower-case names, to show that a master is found whatever the
    // case of its name.
    fixtures::Portfolio lower;
    lower.Case = fixtures::NameCase::Lower;
    lower.Add(MakeSecurity(1, "LOWER", "LOW", 3));
    fixtures::WritePortfolio(drive / "beta", lower);
    // A directory called MASTER is not a master file, so "dirnamed" must not be listed.
    fs::create_directories(drive / "dirnamed" / "MASTER");
    // Both this folder and the linked one below hold a sound portfolio, so their absence from the
    // list shows that hidden folders and symbolic links to directories are passed over.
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

TEST_F(BrowserTest, AMasterOfMoreThan255EntriesListsTheFirst255) {
    fixtures::Portfolio portfolio;
    for (int i = 0; i < 300; ++i) {
        // A file number has to fit in one byte, so the numbers start again after 250: i = 249 gets
        // 250, i = 250 gets 1 and i = 299 gets 50.
        fixtures::Security security = MakeSecurity(static_cast<std::uint8_t>(i % 250 + 1),
                                                   "NAME " + std::to_string(i), "S" + std::to_string(i), 2);
        // The last 50 securities share file numbers with the first 50. Writing no data files for
        // them keeps those of the first 50 as they were.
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
    // Security i stands in row i + 1, so the last row, 255, shows S254; 255 securities and the
    // heading make 256 rows.
    EXPECT_EQ(Symbols().CellText(255, 0), "S254");
    EXPECT_EQ(view->State().SymbolCount, 255);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 1 of 255");
}

TEST_F(BrowserTest, AMasterThatPromisesMoreEntriesThanItHoldsFailsAndShowsNoQuotes) {
    fixtures::Portfolio portfolio;
    for (int i = 1; i <= 8; ++i)
        portfolio.Add(MakeSecurity(static_cast<std::uint8_t>(i), "N" + std::to_string(i), "S", 3));
    // The header is made to announce 10 entries while 8 are written. The read then fails as a
    // whole: none of the 8 readable entries is listed.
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
    // One entry is written and four are announced, which makes this master unreadable. It lies in
    // "b" so that the good portfolio in "a" sorts first and is opened at the start.
    broken.EntryCount = 4;
    fixtures::WritePortfolio(drive / "b", broken);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(view->State().QuoteCount, 20);

    // The 20 bars of the good portfolio are on show at this point. The failed read must clear
    // them, or they would stand beside a portfolio they do not belong to.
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

    // Key is the text by which a row finds its security. Row 1 uses the first word of its symbol,
    // "BRK". In row 2 that word would find row 1, so the name is used. Row 3 has no symbol and
    // also falls back on its name.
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
        // Moving the current row is enough to load its security; no click is needed, and the state
        // can be read straight after the call.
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
    // The first 255 securities are in MASTER and the other 45 in XMASTER, numbered on from 256,
    // which gives 300 rows and no message about a limit.
    fixtures::WritePortfolio(drive / "P", fixtures::ModernPortfolio(255, 45, 4));
    Start();
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    EXPECT_EQ(view->State().SymbolCount, 300);
    EXPECT_EQ(Symbols().Rows(), 301);
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 1 of 300");
    // S2 has only its MASTER name, padded to 16 characters. S3 is one of those with a long name,
    // which is shown in full and without padding.
    EXPECT_EQ(RowCells(Symbols(), 2), (QStringList{"S2", "SECURITY 2      "}));
    EXPECT_EQ(RowCells(Symbols(), 3), (QStringList{"S3", "SECURITY 3 WITH A LONG NAME OF ITS OWN"}));
    // Row 256 is the first one from XMASTER, straight after the 255 of MASTER.
    EXPECT_EQ(RowCells(Symbols(), 256), (QStringList{"X256", "EXTENDED SECURITY 256"}));
    EXPECT_EQ(RowCells(Symbols(), 300), (QStringList{"X300", "EXTENDED SECURITY 300"}));

    // Row 300 shows F300.MWD's bars, newest first.
    ClickCell(Symbols(), 300, 1);
    EXPECT_EQ(view->State().CurrentSymbolRow, 300);
    EXPECT_EQ(view->RowKey(300), "X300");
    EXPECT_EQ(view->RowEntry(300)->FileNumber, 300);
    // Pending events are handled before the pane is read, so that its text has caught up with the
    // new row.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 300 of 300");
    // These arguments must match the ones with which the fixture made security 300. They come to 1
    // + 300 % 12 = 1 and 1 + 300 % 28 = 21. Of the four bars, bars[3] is the newest and so belongs
    // in row 1.
    const std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(4, 2005, 1 + 300 % 12, 1 + 300 % 28);
    ASSERT_EQ(view->State().QuoteCount, 4);
    EXPECT_EQ(Quotes().CellText(1, 0).toStdString(),
              qfile::FormatDateText(qfile::DayNumberFromFileDate(static_cast<float>(bars[3].Date)),
                                    qfile::DateOrder::MM_DD_YY, '/'));
    EXPECT_TRUE(seams.MessageBoxes().isEmpty());
}

TEST_F(BrowserTest, FoldersWithOnlyXmasterOrEmasterArePortfolios) {
    fixtures::Portfolio extended = fixtures::ModernPortfolio(0, 3, 5);
    // Without MASTER only the extended index is left to mark the folder as a portfolio; in "B"
    // below the same is done to leave EMASTER alone.
    extended.WriteMaster = false;
    fixtures::WritePortfolio(drive / "A", extended);
    fixtures::Portfolio emaster = fixtures::ModernPortfolio(2, 0, 5);
    emaster.WriteMaster = false;
    fixtures::WritePortfolio(drive / "B", emaster);
    Start();
    EXPECT_EQ(PortfolioEntries(), (QStringList{At("A"), At("B")}));
    // "A" sorts first and is the one opened, so the counts here are those of its three XMASTER
    // securities.
    EXPECT_EQ(view->State().SymbolCount, 3);
    EXPECT_EQ(RowCells(Symbols(), 1), (QStringList{"X256", "EXTENDED SECURITY 256"}));
    EXPECT_EQ(view->State().QuoteCount, 5);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
}

TEST_F(BrowserTest, DamagedIndexesAreReadAsFarAsSoundAndToldOfInTheMessagePane) {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 5);
    // The header and each record take 150 bytes. The cut at 340 leaves the header, one whole
    // record and 40 bytes of the next, hence "holds 1" in the warning.
    portfolio.Xmaster.CutTo = 150 * 2 + 40;  // the second XMASTER record cut short
    fixtures::WritePortfolio(drive / "P", portfolio);
    Start();
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();
    // Damage that still allows reading goes into IndexWarnings with the path of the file, and no
    // message box interrupts the user.
    EXPECT_EQ(
        view->State().IndexWarnings,
        QStringList{At("P") + "/XMASTER: the header lists 2 records but the file holds 1; those are read"});
    // Three securities from MASTER and the one whole XMASTER record make four.
    EXPECT_EQ(view->State().SymbolCount, 4);
    EXPECT_EQ(RowCells(Symbols(), 4), (QStringList{"X256", "EXTENDED SECURITY 256"}));
}

// What the vendors' programs write opens without a word: stray bytes after the NUL of every symbol
// and name, and a security only EMASTER lists, with its data file, listed after MASTER's.
TEST_F(BrowserTest, WhatVendorsWriteOpensQuietly) {
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 5);
    // File number 16 is used by none of the others, and its six bars set it apart from their five.
    portfolio.EmasterOnly.push_back(
        fixtures::MakeSecurity(16, "SIXTEEN", "SIXTEEN INC", fixtures::MakeDailyBars(6, 2004, 3, 1)));
    // Called once all securities are in the portfolio, so that the one added above gets stray
    // bytes too.
    fixtures::AddStrayTextBytes(portfolio);
    fixtures::WritePortfolio(drive / "P", portfolio);
    Start();
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
    // Rows 1 to 3 come from MASTER, row 4 is the security only EMASTER lists, and rows 5 and 6
    // come from XMASTER.
    ASSERT_EQ(view->State().SymbolCount, 6);
    EXPECT_EQ(RowCells(Symbols(), 3),
              (QStringList{"S3", QString::fromStdString(fixtures::ModernLongName(3))}));
    EXPECT_EQ(RowCells(Symbols(), 4), (QStringList{"SIXTEEN", "SIXTEEN INC"}));
    EXPECT_EQ(RowCells(Symbols(), 5), (QStringList{"X256", "EXTENDED SECURITY 256"}));
    // The security only EMASTER lists shows its bars.
    ClickCell(Symbols(), 4, 0);
    ASSERT_EQ(view->State().QuoteCount, 6);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join("|").toStdString();
}

TEST_F(BrowserTest, CommandsAreEnabledOnceAPortfolioIsListed) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    const int quoteCommands[] = {ID_QUOTES_EDIT, ID_QUOTES_SPLIT, ID_QUOTES_ADJUST, ID_QUOTES_ABOUT,
                                 ID_QUOTES_DELETE};
    // The steps of a start are done by hand here, because the commands must be looked at between
    // InitInstance and the search, a moment that Start() would run past.
    seams.SetVolumes({Drive()}, Drive());
    m_volumesSet = true;
    ASSERT_TRUE(app.InitInstance());
    frame = app.MainFrame();
    view = app.View();
    // InitInstance returns before the search has listed anything, so every one of these commands
    // must still be disabled.
    for (int id : quoteCommands) EXPECT_FALSE(Enabled(id)) << "before the search: " << id;
    EXPECT_FALSE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The search runs from the event loop, so the test waits for its result before it expects the
    // commands to be enabled.
    ASSERT_EVENTUALLY(view->State().PortfolioListed);

    for (int id : quoteCommands) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    // The flag is set directly, without opening a split search. It must disable only the split
    // search command and leave the quote commands as they are.
    view->MutableState().SplitSearchOpen = true;
    EXPECT_FALSE(Enabled(ID_PORTFOLIO_SPLIT_SEARCH));
    for (int id : quoteCommands) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(BrowserTest, ARefusedMasterPathKeepsTheOpenPortfolio) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    ASSERT_NO_FATAL_FAILURE(Start());
    // A copy of the whole state, so that the comparison below is against the values from before
    // the two calls.
    const ViewState before = view->State();
    EXPECT_FALSE(SetMasterPath(*view, "/somewhere/master"));
    // A path of more than 5000 characters is refused with false like the one above. Neither call
    // may leave a half-changed state, so the master path and the folder are both compared.
    EXPECT_FALSE(SetMasterPath(*view, "/" + std::string(5000, 'x') + "/MASTER"));
    EXPECT_EQ(view->State().MasterPath, before.MasterPath);
    EXPECT_EQ(view->State().PortfolioDir, before.PortfolioDir);
}

TEST_F(BrowserTest, TheFormGivesTheQuotesGridTheExtraHeight) {
    WriteSecurities(drive.Path(), {MakeSecurity(1, "ONE", "ONE", 3)});
    ASSERT_NO_FATAL_FAILURE(Start());
    const int symbolsHeight = Symbols().height();
    const int quotesHeight = Quotes().height();
    // The frame grows by 200 in height, and all of it must go to the quotes grid while the symbols
    // grid keeps its height.
    frame->resize(frame->width() + 100, frame->height() + 200);
    // The layout follows the resize through the event loop, so this check waits; the ones after it
    // rely on the layout being finished.
    EXPECT_EVENTUALLY_EQ(Quotes().height(), quotesHeight + 200);
    EXPECT_EQ(Symbols().height(), symbolsHeight);
    EXPECT_GT(Quotes().width(), Symbols().width());
    // The controls can be found by object names that are plain numbers, and those names must lead
    // to the same widgets as the accessors.
    EXPECT_EQ(view->findChild<QComboBox*>("1000"), view->DriveCombo());
    EXPECT_EQ(view->findChild<QListWidget*>("1001"), view->PortfolioList());
}

TEST_F(BrowserTest, TheSetUpLeavesEachGridsCurrentCellOnItsLastHeading) {
    fs::create_directories(drive / "empty");
    Start();
    // No portfolio, so no fill moved them on: the keys start from there.
    EXPECT_EQ(Symbols().Row(), 0);
    // Column 1 is the last of the two symbol columns, as column 6 is of the seven quote columns.
    // After a fill the current row would be 1 and not 0.
    EXPECT_EQ(Symbols().Col(), 1);
    EXPECT_EQ(Quotes().Row(), 0);
    EXPECT_EQ(Quotes().Col(), 6);
    EXPECT_EQ(Quotes().CellText(0, 6), "Open Interest");
}

}  // namespace
}  // namespace shell
