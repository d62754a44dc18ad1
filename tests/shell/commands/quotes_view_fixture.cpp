/*
 * Supplies the command tests with a small quotes view, helpers that work dialogs by key and mouse,
 * and ready-made bars. Open writes a portfolio to a fresh folder and Reopen builds a view on it,
 * whose constructor fills the grid from the data file. The fill keeps each bar's day and time in
 * its row's data, and later questions about a row are answered from there, not from the shown
 * text. While m_busy is set, row changes count as the view's own.
 */
#include "tests/shell/commands/quotes_view_fixture.h"

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "browser/quote_row_text.h"
#include "qfile/data_file.h"
#include "qfile/quote_series.h"
#include "shell/display_options.h"
#include "shell/ini_format.h"

namespace shell_command_test {
namespace {

QString Cell(float value, const char* format) {
    // -1 stands for no value, and only NaN differs from itself.
    if (value == -1.0F || value != value) return QStringLiteral("N/A");
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return QString::fromLatin1(text);
}

// Four decimals, or the fewest more that read back to the same float.
QString Price(float value) {
    if (value == -1.0F || value != value) return QStringLiteral("N/A");
    char text[256];
    // 1.5 stops at once as 1.5000. The float 1.23456 gives 1.2346 with four decimals, which reads
    // back as another float, so it gets a fifth.
    for (int decimals = 4;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        // No float needs more than 149 decimals to be written exactly, so the limit is never what
        // decides a finite price.
        if (std::strtof(text, nullptr) == value || decimals > 150) return QString::fromLatin1(text);
    }
}

}  // namespace

TestQuotesView::TestQuotesView(std::string directory, std::optional<std::string> key)
    : m_directory(std::move(directory)), m_key(std::move(key)) {
    m_grid.SetCols(8);
    // Counts row changes that come from neither a fill nor SelectQuoteRow.
    QObject::connect(&m_grid, &shell::CGridControl::ROWCOLCHANGE, [this] {
        if (!m_busy) ++m_eventsWhileIdle;
    });
    m_busy = true;
    FillQuotesGrid();
    m_grid.resize(600, 400);
    m_grid.show();
}

void TestQuotesView::FillQuotesGrid() {
    ++m_fills;
    m_busy = true;
    // Only the headings and one blank row; the bars go in ahead of it and the row count then drops it.
    m_grid.SetRows(1);
    m_grid.AddItem(QStringLiteral(" \t \t \t \t \t \t "), 1);
    m_count = 0;

    qfile::QuoteSeries series;
    bool read = false;
    if (m_key && !qfile::Failed(qfile::AllocateSeries(series, 1)) &&
        !qfile::Failed(qfile::ReadSeries(series, m_directory, *m_key, 0, 0)) && series.TotalBars > 0) {
        const auto total = static_cast<std::int16_t>(series.TotalBars);
        const std::optional<qfile::SeriesSource> source = qfile::DecodeSourceInfo(series);
        m_hasTime = source && source->Layout.Column[qfile::FieldTime] > 0;
        qfile::FreeSeries(series);
        read = !qfile::Failed(qfile::AllocateSeries(series, total)) &&
               !qfile::Failed(qfile::ReadSeries(series, m_directory, *m_key, 0, total));
    }
    if (read) {
        // Newest first: of four bars, the last in the file lands in row 1 and the first in row 4.
        for (int i = series.Count - 1; i >= 0; --i) {
            const qfile::DayNumber day = series.Date.At(i);
            QStringList cells = {shell::FormatShownDate(day),
                                 Price(series.Open.At(i)),
                                 Price(series.High.At(i)),
                                 Price(series.Low.At(i)),
                                 Price(series.Close.At(i)),
                                 Cell(series.Volume.At(i), "%.0f"),
                                 Cell(series.OpenInterest.At(i), "%.0f")};
            if (m_hasTime) {
                const qfile::TimeParts time = qfile::SplitTimeOfDay(series.Time.At(i));
                cells.insert(1, QString::asprintf("%02d:%02d:%02d", time.Hours, time.Minutes, time.Seconds));
            }
            // Position m_count + 1 is where the blank row stands, so each bar pushes it further
            // down.
            m_grid.AddItem(cells.join(u'\t') + u'\t', m_count + 1,
                           QVariant::fromValue<qulonglong>(browser::QuoteRowData(series, i)));
            ++m_count;
        }
    }
    qfile::FreeSeries(series);
    if (m_count > 0) {
        // One row more than the bars, for the headings. QuoteRowDay below checks against m_count,
        // so the count must be final by now.
        m_grid.SetRows(m_count + 1);
        m_lastText = m_grid.CellText(1, 0);
        m_firstText = m_grid.CellText(m_count, 0);
        m_lastDay = QuoteRowDay(1);
        m_firstDay = QuoteRowDay(m_count);
        m_grid.SetNumProperty("Row", 1);
    } else {
        m_lastText.clear();
        m_firstText.clear();
        m_lastDay = 0;
        m_firstDay = 0;
    }
    // Row 1 is current even without bars; it is then the blank row.
    m_row = 1;
    m_busy = false;
}

void TestQuotesView::SelectQuoteRow(int row) {
    // Restored rather than cleared, so that a call made during a fill doesn't end the busy state
    // early.
    const bool wasBusy = m_busy;
    m_busy = true;
    m_row = row;
    m_grid.SetNumProperty("Row", row);
    m_grid.SetNumProperty("Col", 0);
    m_busy = wasBusy;
}

qfile::DayNumber TestQuotesView::QuoteRowDay(int row) const {
    // Row 0 holds the headings; it and rows past the last bar have no day, which 0 expresses.
    if (row < 1 || row > m_count) return 0;
    return browser::QuoteRowDataDay(m_grid.RowData(row).toULongLong());
}

std::optional<qfile::TimeOfDay> TestQuotesView::QuoteRowTime(int row) const {
    if (!m_hasTime || row < 1 || row > m_count) return std::nullopt;
    return browser::QuoteRowDataTime(m_grid.RowData(row).toULongLong());
}

QString TestQuotesView::RowText(int row) const {
    QStringList cells;
    for (int c = 0; c < (m_hasTime ? 8 : 7); ++c) cells << m_grid.CellText(row, c);
    return cells.join(u'\t');
}

void TypeOver(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    // Selecting everything first lets the first typed character replace the old text. An empty
    // text types nothing, hence the Backspace.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

void Click(const QWidget& dialog, const char* buttonId) {
    auto* button = Control<QPushButton>(dialog, buttonId);
    ASSERT_NE(button, nullptr) << buttonId;
    // A disabled button would swallow the click, and the test would fail later for no visible
    // reason.
    ASSERT_TRUE(button->isEnabled()) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
}

std::vector<std::vector<float>> DataRecords(const std::filesystem::path& dataFile, int fieldCount) {
    // Each field takes four bytes, so seven fields make records of 28.
    return fixtures::DecodeDataFile(fixtures::ReadFileBytes(dataFile), 4 * fieldCount, fieldCount).Records;
}

qfile::DayNumber Day(std::int32_t fileDate) {
    return qfile::DayNumberFromFileDate(static_cast<float>(fileDate));
}

QString LoggedValue(const QString& settingsPath, const QString& key) {
    return QSettings(settingsPath, shell::PlainIniFormat()).value(key).toString();
}

TestQuotesView& CommandTest::Open(const fixtures::Portfolio& portfolio, std::optional<std::string> key) {
    // A new folder for each call, portfolio1, then portfolio2, so no file of an earlier portfolio
    // is left in it.
    m_dir = m_root / ("portfolio" + std::to_string(++m_folders));
    fixtures::WritePortfolio(m_dir, portfolio);
    return Reopen(std::move(key));
}

TestQuotesView& CommandTest::Reopen(std::optional<std::string> key) {
    // Replaces the earlier view, so references returned before this call must no longer be used.
    m_view = std::make_unique<TestQuotesView>(DirText(), std::move(key));
    // Messages recorded so far are dropped; a test sees only those its own commands cause.
    m_seams.Clear();
    return *m_view;
}

std::vector<fixtures::Bar> Bars(int n, std::int32_t firstDate) {
    std::vector<fixtures::Bar> bars;
    std::int32_t date = firstDate;
    for (int i = 0; i < n; ++i) {
        // The first bar is 40, 41.5, 38.75, 40.5 and the fourth 46, 47.5, 44.75, 46.5. Quarters
        // are exact in a float, so comparisons need no tolerance.
        const auto base = static_cast<float>(40 + 2 * i);
        bars.push_back(MakeBar(date, base, base + 1.5F, base - 1.25F, base + 0.5F,
                               static_cast<float>(1000 + 100 * i), static_cast<float>(300 + 10 * i)));
        date = fixtures::AddDays(date, 1);
    }
    return bars;
}

std::vector<fixtures::Bar> OddSecondBars() {
    std::vector<fixtures::Bar> bars;
    float price = 10.0F;
    // Four bars share a date and three of them lie within three seconds, so the day alone can't
    // identify a row. Opens run from 10 to 14, which tells the bars apart.
    for (const auto& [date, time] :
         {std::pair{1030102, 90000}, std::pair{1030102, 170516}, std::pair{1030102, 170517},
          std::pair{1030102, 170519}, std::pair{1030103, 90001}}) {
        bars.push_back(MakeBar(date, price, price + 1, price - 1, price + 0.5F, 1000, 0, time));
        price += 1.0F;
    }
    return bars;
}

fixtures::Portfolio AcmePortfolio(std::vector<fixtures::Bar> bars, std::vector<fixtures::FieldSpec> fields) {
    fixtures::Security acme;
    acme.FileNumber = 1;
    acme.IssueName = "ACME CORP";
    acme.Symbol = "ACME";
    acme.Bars = std::move(bars);
    // An empty list keeps the fields a Security starts with.
    if (!fields.empty()) acme.Fields = std::move(fields);
    fixtures::Security beta;
    beta.FileNumber = 2;
    beta.IssueName = "BETA INC";
    beta.Symbol = "BETA";
    beta.Bars = Bars(4);
    fixtures::Portfolio portfolio;
    portfolio.Add(acme).Add(beta);
    return portfolio;
}

void CommandTest::MakeTheDataFileALink() {
    const std::filesystem::path elsewhere = m_root.Path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // Needs a portfolio from Open. The file is moved out first, because the link takes over its
    // name.
    std::filesystem::rename(m_dir / "F1.DAT", elsewhere / "F1.DAT");
    std::filesystem::create_symlink(elsewhere / "F1.DAT", m_dir / "F1.DAT");
}

}  // namespace shell_command_test
