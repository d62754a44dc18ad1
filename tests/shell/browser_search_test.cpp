/*
 * Runs the browser window against temporary folders and checks what a search leaves in the volume
 * combo, the portfolio list, the grids, the status panes and the recorded beeps and messages. A
 * test writes its folders and sets its volumes first, because Start() brings the window up and
 * runs the first search over them. Later searches are set off through the combo or by a direct
 * call to FindPortfolios. The cancel tests also need something to act while Start() is still
 * inside the modal search, so a timer-driven helper is created before Start() and clicks from
 * within the event loop.
 */
#include <gtest/gtest.h>

#include "tests/shell/browser_fixture.h"

// The search of a volume for portfolios: choosing the volume, cancelling the search.
namespace shell {
namespace {

using namespace browser_test;

TEST_F(BrowserTest, AVolumeWithoutPortfoliosSaysSo) {
    fs::create_directories(drive / "empty" / "dirs");
    ASSERT_NO_FATAL_FAILURE(Start());

    EXPECT_EQ(seams.MessageTexts(), QStringList{"No master files found on drive " + Drive()});
    EXPECT_EQ(view->PortfolioList()->count(), 0);
    EXPECT_FALSE(view->State().PortfolioListed);
    EXPECT_FALSE(view->State().Busy);
    // An unfilled grid has two rows, not one: the heading and a blank row whose cells each hold a
    // single space.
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
    // Both volumes have to be known before Start(), which fills the combo and searches the current
    // one.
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
    // Qt signals an index change only when the index differs, so the test goes through -1 to make
    // the combo report the second volume again. The view itself then has to see that this volume
    // is already the current one; no beep shows that no search ran.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(secondIndex);
    EXPECT_TRUE(seams.Beeps().isEmpty());
    EXPECT_EQ(PortfolioEntries(), QStringList{secondDrive + "/q"});

    // A folder typed into the edit field is searched as a volume; a name that is no folder is not.
    seams.Clear();
    // The trailing slash is dropped: DriveLetter and the listed path both come back as Drive()
    // without it.
    combo->lineEdit()->setText(Drive() + "/");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(view->State().DriveLetter, Drive());
    EXPECT_EQ(PortfolioEntries(), QStringList{Drive()});
    seams.Clear();
    // A rejected name costs one default beep, leaves DriveLetter alone and puts the current
    // volume's name back into the edit field.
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
    // The folder is passed with a trailing slash and listed without it. Only that folder is
    // walked, so "other" is missing from the entries although it lies on the volume that is second
    // in the combo.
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
    // The timer's handler keeps a reference to the application, so the application must outlive
    // this object. The clicker has to exist before the search starts, since the search holds the
    // calling code until it ends.
    CancelClicker(CBarvaneApp& app, int afterFinds) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app, afterFinds] {
            auto* dialog = qobject_cast<CMasterSearchDlg*>(QApplication::activeModalWidget());
            // A tick does nothing until the search window is the active modal widget and enough
            // portfolios are found. With afterFinds 0 the first tick that sees the window may
            // click, before any find.
            if (!dialog || !app.View() || app.View()->State().FoundCount < afterFinds) return;
            auto* cancel = dialog->findChild<QPushButton*>("2");
            // A disabled button would ignore the mouse, so such a tick is not counted as a click.
            if (!cancel || !cancel->isEnabled()) return;
            QTest::mouseClick(cancel, Qt::LeftButton);
            ++m_clicks;
            // Taken after the click has been delivered, so it also shows whether the count moved
            // on while the click was handled.
            m_foundAtClick = app.View()->State().FoundCount;
            m_blockedMainWindow = !QApplication::activeModalWidget()->isAncestorOf(app.MainFrame()) &&
                                  QApplication::activeModalWidget() == dialog;
        });
        // A zero interval fires on each pass of the event loop, which lets a click land between
        // two steps of the walk.
        m_timer.start(0);
    }
    void Stop() { m_timer.stop(); }
    int Clicks() const { return m_clicks; }
    int FoundAtClick() const { return m_foundAtClick; }
    bool BlockedMainWindow() const { return m_blockedMainWindow; }

  private:
    QTimer m_timer;
    int m_clicks = 0;
    // Minus one means no click yet; zero is a real result, expected when the search is cancelled
    // before any find.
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
    // The order in which directories are walked is not fixed, so any of the four may be the one
    // found.
    EXPECT_TRUE(QStringList({At("a"), At("b"), At("c"), At("d/e")}).contains(PortfolioEntries()[0]));
    EXPECT_TRUE(view->State().PortfolioListed);
    EXPECT_EQ(view->State().PortfolioDir, PortfolioEntries()[0]);
    EXPECT_EQ(view->State().QuoteCount, 3);
    EXPECT_TRUE(seams.MessageTexts().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the search window is gone";

    // The same search without Cancel finds them all.
    clicker.Stop();
    // With the timer stopped nothing presses Cancel, and with the list emptied the four entries
    // can come only from this second walk.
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
    // The environment belongs to the whole process, so HOME is put back right after Start() and
    // before any check, or later tests would search the temporary folder.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.Path().string()));
    SetVolumes({Drive()}, Drive());
    Start({"--home"});
    qputenv("HOME", savedHome);

    const QString homeFolder = Text(home.Path().string());
    // The home folder takes the place of the current volume that was set above, and "elsewhere" on
    // that volume is not listed.
    EXPECT_EQ(view->State().DriveLetter, homeFolder);
    EXPECT_EQ(view->DriveCombo()->itemText(0), homeFolder);
    EXPECT_EQ(PortfolioEntries(), QStringList{homeFolder + "/quotes"});
}

}  // namespace
}  // namespace shell
