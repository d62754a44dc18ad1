// The symbols list of a large portfolio: a filter box with its count, sorting by a click on a column
// heading and back to the file's order, and splitters whose sizes the settings file keeps.
#include <QHeaderView>
#include <QSplitter>

#include "shell/row_on_screen.h"
#include "tests/shell/browser_fixture.h"

namespace shell::browser_test {
namespace {

class SymbolsListTest : public BrowserTest {
  protected:
    void SetUp() override {
        // S1 to S20 in MASTER (every third with a long name in EMASTER), X256 to X285 in XMASTER.
        fixtures::WritePortfolio(drive.Path(), fixtures::ModernPortfolio(20, 30, 5));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(view->State().SymbolCount, 50);
    }
    void ClickHeading(int column) {
        QHeaderView* header = Symbols().horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    QStringList Column(int column, int rows) const {
        QStringList texts;
        for (int row = 1; row <= rows; ++row) texts << Symbols().CellText(row, column).trimmed();
        return texts;
    }
    QString CountText() const { return view->SymbolsCount()->text(); }
};

TEST_F(SymbolsListTest, TheFilterShowsTheMatchingSecuritiesAndCountsThem) {
    EXPECT_EQ(CountText(), "50 securities");
    QTest::keyClicks(view->SymbolsFilter(), "x27");
    EXPECT_EQ(CountText(), "10 of 50");
    EXPECT_EQ(Column(0, 10),
              (QStringList{"X270", "X271", "X272", "X273", "X274", "X275", "X276", "X277", "X278", "X279"}));
    // The security shown was filtered out: the first listed is shown.
    EXPECT_EQ(view->CurrentKey(), "X270");
    EXPECT_EQ(view->State().CurrentSymbolRow, 35);

    // A row of the filtered list opens its own security.
    ClickCell(Symbols(), 4, 0);
    EXPECT_EQ(view->State().CurrentSymbolRow, 38);
    EXPECT_EQ(view->CurrentKey(), "X273");
    EXPECT_EQ(view->State().QuoteCount, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Pane(ID_INDICATOR_SYMBOLS)->text(), "Symbol 38 of 50");

    // Part of a name in any letter case; a filter that matches nothing lists nothing.
    view->SymbolsFilter()->setText("Long Name");
    EXPECT_EQ(CountText(), "6 of 50");
    EXPECT_EQ(Column(0, 6), (QStringList{"S3", "S6", "S9", "S12", "S15", "S18"}));
    view->SymbolsFilter()->setText("no such security");
    EXPECT_EQ(CountText(), "0 of 50");
    EXPECT_EQ(view->CurrentKey(), "S3");  // still shown

    // Without a filter every row is back, the security shown current and in view.
    view->SymbolsFilter()->setText("x273");
    ClickCell(Symbols(), 1, 0);
    view->SymbolsFilter()->clear();
    EXPECT_EQ(CountText(), "50 securities");
    EXPECT_EQ(Symbols().Row(), 38);
    EXPECT_EQ(Symbols().CellText(38, 0), "X273");
    EXPECT_GE(RowOnScreen(Symbols(), 38), 0);
    EXPECT_TRUE(seams.MessageBoxes().isEmpty()) << seams.MessageTexts().join(" | ").toStdString();
}

TEST_F(SymbolsListTest, AClickOnAHeadingSortsByItThenTheOtherWayThenBackToTheFilesOrder) {
    ClickCell(Symbols(), 38, 0);  // X273
    ASSERT_EQ(view->CurrentKey(), "X273");
    ClickHeading(0);
    EXPECT_EQ(Column(0, 4), (QStringList{"S1", "S10", "S11", "S12"}));
    EXPECT_EQ(Symbols().CellText(50, 0), "X285");
    EXPECT_TRUE(Symbols().horizontalHeader()->isSortIndicatorShown());
    // The security shown stays current wherever it now stands.
    EXPECT_EQ(Symbols().CellText(Symbols().Row(), 0), "X273");
    EXPECT_EQ(view->CurrentKey(), "X273");
    ClickHeading(0);
    EXPECT_EQ(Column(0, 3), (QStringList{"X285", "X284", "X283"}));
    EXPECT_EQ(Symbols().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeading(0);
    EXPECT_EQ(Column(0, 3), (QStringList{"S1", "S2", "S3"}));
    EXPECT_FALSE(Symbols().horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(Symbols().Row(), 38);

    // By name, with the filter: "EXTENDED SECURITY ..." before "SECURITY ...".
    ClickHeading(1);
    view->SymbolsFilter()->setText("security 1");
    EXPECT_EQ(Column(1, 2), (QStringList{"SECURITY 1", "SECURITY 10"}));
    ClickCell(Symbols(), 2, 0);
    EXPECT_EQ(view->CurrentKey(), "S10");
    EXPECT_EQ(view->State().CurrentSymbolRow, 10);
}

TEST_F(SymbolsListTest, TheSplittersSizesAreKeptForTheNextStart) {
    QSplitter* main = view->MainSplitter();
    QSplitter* top = view->TopSplitter();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(main->widget(1)->objectName(),
              view->QuotesGrid()->parentWidget()->parentWidget()->objectName());
    const int total = main->sizes()[0] + main->sizes()[1];
    const int gridHeight = Symbols().height();
    main->setSizes({total * 2 / 3, total - total * 2 / 3});
    const int across = top->sizes()[0] + top->sizes()[1];
    top->setSizes({across / 3, across - across / 3});
    const QList<int> mainSizes = main->sizes();
    const QList<int> topSizes = top->sizes();
    // The symbols list grows with its pane.
    QCoreApplication::processEvents();
    EXPECT_GT(Symbols().height(), gridHeight + 50);
    frame->close();
    app.ExitInstance(0);

    CBarvaneApp second;
    ASSERT_TRUE(second.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.MainFrame()));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.View()->MainSplitter()->sizes(), mainSizes);
    EXPECT_EQ(second.View()->TopSplitter()->sizes(), topSizes);
}

}  // namespace
}  // namespace shell::browser_test
