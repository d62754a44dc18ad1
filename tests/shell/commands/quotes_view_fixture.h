#pragma once

// What the editing commands' widget tests share: a quotes view over a real grid that reads a
// fixture portfolio from disk as the browser does, and a way to act in a modal dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/commands/quotes_context.h"
#include "shell/grid_adapter.h"
#include "shell/ui_seam_recorder.h"
#include "tests/support/portfolio_fixture.h"

namespace shell_command_test {

// The browser's part for the commands: the quotes grid of one security, filled from its files, newest
// bar first, each row carrying its bar's day number and time. It counts grid events that arrive while it is
// not busy: the commands must keep it busy while they move the grid's current cell.
class TestQuotesView : public shell::QuotesContext {
  public:
    TestQuotesView(std::string directory, std::optional<std::string> key);

    shell::CGridControl& QuotesGrid() override { return m_grid; }
    int QuoteCount() const override { return m_count; }
    int CurrentQuoteRow() const override { return m_row; }
    void SetCurrentQuoteRow(int row) override { m_row = row; }
    void SetBusy(bool busy) override { m_busy = busy; }
    bool HasTimeColumn() const override { return m_hasTime; }
    qfile::DayNumber QuoteRowDay(int row) const override;
    std::optional<qfile::TimeOfDay> QuoteRowTime(int row) const override;
    qfile::DayNumber FirstDay() const override { return m_firstDay; }
    qfile::DayNumber LastDay() const override { return m_lastDay; }
    QString FirstDateText() const override { return m_firstText; }
    QString LastDateText() const override { return m_lastText; }
    std::string PortfolioDirectory() const override { return m_directory; }
    std::optional<std::string> SecurityKey() override { return m_key; }
    void FillQuotesGrid() override;
    void SelectQuoteRow(int row) override;

    bool Busy() const { return m_busy; }
    int Fills() const { return m_fills; }
    int EventsWhileIdle() const { return m_eventsWhileIdle; }
    // Row r's cells, tab-joined without the trailing tab.
    QString RowText(int row) const;

  private:
    std::string m_directory;
    std::optional<std::string> m_key;
    shell::CGridAdapter m_grid;
    int m_count = 0;
    bool m_hasTime = false;
    int m_row = 1;
    bool m_busy = false;
    int m_fills = 0;
    int m_eventsWhileIdle = 0;
    qfile::DayNumber m_firstDay = 0;
    qfile::DayNumber m_lastDay = 0;
    QString m_firstText;
    QString m_lastText;
};

// Queues an action on the dialog of type Dialog that the next call opens, before that call: a
// zero-time timer fires once the dialog runs its modal loop. Ran() says whether it found it.
template <typename Dialog>
class WhenOpen {
  public:
    explicit WhenOpen(std::function<void(Dialog&)> act) : m_act(std::move(act)) {
        QTimer::singleShot(0, [this] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                m_ran = true;
                m_act(*dialog);
            }
        });
    }
    ~WhenOpen() {
        // Nothing may fire into a later test.
        QCoreApplication::processEvents();
    }
    bool Ran() const { return m_ran; }

  private:
    std::function<void(Dialog&)> m_act;
    bool m_ran = false;
};

// A control of a dialog by its id.
template <typename Widget>
Widget* Control(const QWidget& dialog, const char* id) {
    return dialog.findChild<Widget*>(QString::fromLatin1(id));
}

// What a user does in a dialog: select a field's whole text and type over it, click a button.
void TypeOver(QLineEdit* field, const QString& text);
void Click(const QWidget& dialog, const char* buttonId);

// The bars of a security's data file as the fixture reader decodes them.
std::vector<std::vector<float>> DataRecords(const std::filesystem::path& dataFile, int fieldCount = 7);

// Day numbers of on-file dates.
qfile::DayNumber Day(std::int32_t fileDate);

using fixtures::MakeBar;

// The settings file's value, or an empty text.
QString LoggedValue(const QString& settingsPath, const QString& key);

// A portfolio on disk, the desktop's seams and a quotes view over one of its securities.
class CommandTest : public ::testing::Test {
  protected:
    // Writes the portfolio into a fresh folder and opens the security of key in a fresh view.
    TestQuotesView& Open(const fixtures::Portfolio& portfolio, std::optional<std::string> key = "ACME");
    // A fresh view over the same folder.
    TestQuotesView& Reopen(std::optional<std::string> key);
    TestQuotesView& View() { return *m_view; }
    const std::filesystem::path& Dir() const { return m_dir; }
    std::string DirText() const { return m_dir.string() + "/"; }

    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        return fixtures::ReadFileBytes(m_dir / name);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    std::vector<std::vector<float>> Records(const std::string& name = "F1.DAT", int fields = 7) const {
        return DataRecords(m_dir / name, fields);
    }
    QString Logged(const QString& key) const { return LoggedValue(m_seams.SettingsPath(), key); }
    // Selects the row of the view as a click would.
    void SelectRow(int row) { m_view->SelectQuoteRow(row); }
    // Moves F1.DAT out of the portfolio and leaves a symbolic link to it in its place: it reads as
    // before, and every change of it is refused.
    void MakeTheDataFileALink();
    // The words the last message box shows below its text.
    QString LastDetail() const {
        return m_seams.MessageBoxes().isEmpty() ? QString() : m_seams.MessageBoxes().back().Detail;
    }

    fixtures::TempDir m_root;
    std::filesystem::path m_dir;
    int m_folders = 0;
    shell::UiSeamRecorder m_seams;
    std::unique_ptr<shell_command_test::TestQuotesView> m_view;
};

// n daily bars of ACME from the given on-file date on, distinct values per bar.
std::vector<fixtures::Bar> Bars(int n, std::int32_t firstDate = 950103);
fixtures::Portfolio AcmePortfolio(std::vector<fixtures::Bar> bars,
                                  std::vector<fixtures::FieldSpec> fields = {});
// Intraday bars at odd seconds, two of them in one two-second step: 2 January 2003 at 09:00:00,
// 17:05:16, 17:05:17 and 17:05:19, then 3 January at 09:00:01. Rows 5 to 1 of the grid.
std::vector<fixtures::Bar> OddSecondBars();

}  // namespace shell_command_test
