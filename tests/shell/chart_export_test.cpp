// barvane-cli chart, end to end: the tool starts the desktop program beside it, which draws the
// chart into a PNG on an offscreen surface.
#include "shell/chart_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <string>

#include "shell/display_options.h"
#include "tests/support/portfolio_fixture.h"
#include "tests/support/spike_fixture.h"

namespace {

// At 1000 pixels, the widest picture asked for below, at least six bars share each pixel column,
// so the spike shows only if drawing keeps the extremes of the bars it merges.
constexpr int kBars = 6000;
constexpr int kSpike = 2400;  // 40 % of the way

// Status stays -1 when the tool did not finish in time, and is -1 again after a crash, so neither
// can pass for an exit code a test expects.
struct ToolRun {
    int Status = -1;
    QString Err;
};

// GoogleTest builds a new fixture for each test, so each one has its own folder with the portfolio
// in "P" and the pictures beside it.
class ChartExport : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio = fixtures::SpikePortfolio(kBars, kSpike);
        // 1200 bars halved at 600: a 2-for-1 split candidate.
        std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(1200);
        // Highs and lows stay within 1 % of the level (101 and 99, then 50.5 and 49.5), so the
        // step from 100 to 50 at bar 600 is the only jump in the series.
        for (int i = 0; i < 1200; ++i) {
            fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
            const float level = i < 600 ? 100.0F : 50.0F;
            bar.Open = bar.Close = level;
            bar.High = level * 1.01F;
            bar.Low = level * 0.99F;
        }
        portfolio.Add(fixtures::MakeSecurity(2, "HALF", "HALVED INC", bars));
        // СБЕР, СБЕРБАНК in windows-1251.
        portfolio.Add(fixtures::MakeSecurity(3, "\xD1\xC1\xC5\xD0", "\xD1\xC1\xC5\xD0\xC1\xC0\xCD\xCA",
                                             fixtures::MakeDailyBars(300)));
        fixtures::WritePortfolio(dir.Path() / "P", portfolio);
    }

    // The arguments are taken by value because the command name is put in front of them. The call
    // blocks until the tool ends, so the picture can be read as soon as it returns.
    ToolRun Chart(QStringList arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcess process;
        arguments.prepend(QStringLiteral("chart"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(BARVANE_CLI_PATH), arguments);
        ToolRun run;
        // False also when the tool could not be started. Err is then still empty, and the QProcess
        // destructor ends a tool that is still running.
        if (!process.waitForFinished(60000)) return run;
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned
        // into -1 here.
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    // No slash at the end: the messages expected below add it themselves, as in '%1/'.
    QString Portfolio() const { return QString::fromStdString((dir.Path() / "P").string()); }
    QString Out(const char* name) const { return QString::fromStdString((dir.Path() / name).string()); }

    fixtures::TempDir dir;
};

// qGray runs from 0 for black to 255 for white. A middling orange such as (200, 140, 50) comes to
// 146 and so is not ink.
bool IsInk(QRgb pixel) {
    return qGray(pixel) < 110;
}

// An orange range. A gray pixel has three equal channels and can't be above 180 in red and below
// 90 in blue at once, so gray lines and their smoothed edges are not counted.
bool IsMarkColor(const QColor& c) {
    return c.red() > 180 && c.green() > 90 && c.green() < 190 && c.blue() < 90;
}

// The columns of the image that hold ink in every row of the band between fromY and toY, left of the
// axis labels.
std::vector<int> InkColumns(const QImage& image, int fromY, int toY) {
    // Filled from left to right, so front() is the leftmost column with ink and back() the
    // rightmost.
    std::vector<int> columns;
    // Starts at 8 to stay off the left edge of the picture. A picture 1000 wide is searched from x
    // 8 to 749, one 300 wide from 8 to 224.
    for (int x = 8; x < image.width() * 75 / 100; ++x) {
        int rows = 0;
        for (int y = fromY; y <= toY; ++y) rows += IsInk(image.pixel(x, y)) ? 1 : 0;
        // One row with ink is enough to list a column; whether the line is unbroken is for the
        // caller to test row by row.
        if (rows > 0) columns.push_back(x);
    }
    return columns;
}

TEST_F(ChartExport, ThePngShowsTheSpikeAtItsPlaceWhateverTheSize) {
    const QSize sizes[] = {{1000, 600}, {640, 360}, {300, 200}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString png = Out("spike.png");
        const ToolRun run =
            Chart({Portfolio(), QStringLiteral("SPIKE"), QStringLiteral("--out"), png,
                   QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
        // Fatal, because the rest of the loop reads the picture this run should have written.
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Err, QString()) << "nothing on standard error when all is well";
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        // The quiet bars fill the bottom few hundredths of the price plot; above them, between a
        // quarter and a half of the height, only the spike reaches.
        const std::vector<int> columns = InkColumns(image, size.height() / 4, size.height() / 2);
        ASSERT_FALSE(columns.empty()) << "no spike";
        // Up to three neighboring columns are allowed, as a line may fall across a pixel boundary.
        // Anything wider means that another bar reaches into the band.
        EXPECT_LE(columns.back() - columns.front(), 2) << "ink beyond the spike's column";
        const int x = columns.front();
        // Bar 2400 of 6000 lies at 40 % of the plot, but the plot is only part of the picture, so
        // the bounds are loose: between 300 and 450 for a width of 1000.
        EXPECT_GT(x, size.width() * 30 / 100);
        EXPECT_LT(x, size.width() * 45 / 100);
        // A row passes when any of the found columns has ink in it, so a line that shifts by a
        // pixel on its way down still counts as whole.
        for (int y = size.height() / 4; y <= size.height() / 2; ++y) {
            bool ink = false;
            for (int column : columns) ink = ink || IsInk(image.pixel(column, y));
            ASSERT_TRUE(ink) << "a gap in the spike at y " << y;
        }
        // Each size writes to the same name; without this, a run that wrote nothing could be
        // judged by the picture of the size before.
        std::filesystem::remove(png.toStdString());
    }
}

TEST_F(ChartExport, SplitCandidatesAreMarkedUnlessAskedNot) {
    // Only the top sixth of the picture is searched, the part where the marks are expected.
    const auto markPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height() / 6; ++y) {
            for (int x = 0; x < image.width(); ++x) count += IsMarkColor(image.pixelColor(x, y)) ? 1 : 0;
        }
        return count;
    };
    ToolRun run = Chart({Portfolio(), QStringLiteral("HALF"), QStringLiteral("--out"), Out("marked.png")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QImage marked(Out("marked.png"));
    EXPECT_GT(markPixels(marked), 10);
    // Above the middle of the series.
    int left = marked.width(), right = 0;
    // With no mark at all, left would stay at the full width and right at 0, and both bounds below
    // would hold. The count of more than 10 pixels above is what rules that out.
    for (int y = 0; y < marked.height() / 6; ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (!IsMarkColor(marked.pixelColor(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // Bar 600 of 1200 is the middle of the plot, which need not be the middle of the picture
    // because of the axis labels; hence 40 to 55 %.
    EXPECT_GT(left, marked.width() * 40 / 100);
    EXPECT_LT(right, marked.width() * 55 / 100);

    run = Chart({Portfolio(), QStringLiteral("HALF"), QStringLiteral("--out"), Out("plain.png"),
                 QStringLiteral("--no-marks")});
    // Must come before the count: a picture that failed to load has no rows and would give 0 marks
    // too.
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(markPixels(QImage(Out("plain.png"))), 0);
}

TEST_F(ChartExport, NoDisplayIsNeededWhateverPlatformTheCallerNames) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The xcb platform needs an X server, and the next lines take away the variables that name a
    // display. The run can succeed only if the drawing program does not use the caller's platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ToolRun run =
        Chart({Portfolio(), QStringLiteral("SPIKE"), QStringLiteral("--out"), Out("x.png")}, environment);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_FALSE(QImage(Out("x.png")).isNull());
}

TEST_F(ChartExport, WhatTheDesktopProgramCannotDoIsToldWithItsStatus) {
    const struct {
        QStringList Arguments;
        int Status;
        QString Err;
    } cases[] = {
        {{QStringLiteral("NOPE"), QStringLiteral("--out"), QStringLiteral("x.png")},
         1,
         QStringLiteral("barvane-cli: chart: no security 'NOPE' in %1/: File Not Found\n")},
        {{QStringLiteral("SPIKE"), QStringLiteral("--out"), QStringLiteral("x.png"), QStringLiteral("--from"),
          QStringLiteral("2060-01-01")},
         1,
         QStringLiteral("barvane-cli: chart: 'SPIKE' has no bars dated between the --from and --to dates\n")},
        {{QStringLiteral("SPIKE"), QStringLiteral("--out"), QStringLiteral("/nonexistent/folder/x.png")},
         1,
         QStringLiteral("barvane-cli: chart: cannot write /nonexistent/folder/x.png\n")},
    };
    // The portfolio directory goes in front of each case's arguments at run time, since the table
    // holds only what follows it.
    for (const auto& c : cases) {
        QStringList arguments = c.Arguments;
        arguments.prepend(Portfolio());
        const ToolRun run = Chart(arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments.join(u' ').toStdString();
        // The path is filled in only where the text has a %1, because QString::arg warns when
        // there is no place marker to replace.
        EXPECT_EQ(run.Err, c.Err.contains(QStringLiteral("%1")) ? c.Err.arg(Portfolio()) : c.Err);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.png"));
}

// The code page of names: the key typed in UTF-8 is looked up in it, the title's name decoded from it.
TEST_F(ChartExport, NamesAreReadInTheCodePageTheCommandIsGiven) {
    // The key arrives as Unicode text while the portfolio holds the bytes D1 C1 C5 D0; the two
    // match only when the key is turned into windows-1251 for the lookup.
    const ToolRun cyrillic =
        Chart({Portfolio(), QStringLiteral("СБЕР"), QStringLiteral("--out"), Out("c.png"),
               QStringLiteral("--encoding"), QStringLiteral("windows-1251")});
    EXPECT_EQ(cyrillic.Status, 0) << cyrillic.Err.toStdString();
    EXPECT_FALSE(QImage(Out("c.png")).isNull());
    // In barvane-cli's default code page the key names nothing.
    const ToolRun western =
        Chart({Portfolio(), QStringLiteral("СБЕР"), QStringLiteral("--out"), Out("w.png")});
    EXPECT_EQ(western.Status, 1);
    EXPECT_EQ(
        western.Err,
        QStringLiteral("barvane-cli: chart: no security 'СБЕР' in %1/: File Not Found\n").arg(Portfolio()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "w.png"));

    // The encoding is set through free functions and not held by the fixture, so the old one is
    // kept here and put back at the end of the test.
    const QString saved = shell::NamesEncoding();
    const std::string name = "\xD1\xC1\xC5\xD0\xC1\xC0\xCD\xCA        ";
    ASSERT_TRUE(shell::SetNamesEncoding(QStringLiteral("windows-1251")));
    const QString title = shell::ChartTitle(QStringLiteral("СБЕР"), name, qfile::MakeDayNumber(1995, 1, 3),
                                            qfile::MakeDayNumber(1995, 1, 5));
    // The first title is already finished text, so this switch does not change it. The same bytes
    // now read differently: D1 is С in windows-1251 and Ñ in windows-1252.
    ASSERT_TRUE(shell::SetNamesEncoding(QStringLiteral("windows-1252")));
    EXPECT_TRUE(title.startsWith(QStringLiteral("СБЕР  СБЕРБАНК   "))) << title.toStdString();
    EXPECT_TRUE(shell::ChartTitle(QStringLiteral("X"), name, qfile::MakeDayNumber(1995, 1, 3),
                                  qfile::MakeDayNumber(1995, 1, 5))
                    .startsWith(QStringLiteral("X  ÑÁÅÐÁÀÍÊ   ")));
    shell::SetNamesEncoding(saved);
}

// barvane --chart itself: its help, and arguments that Qt would take for its own options are this
// command's (a key "-style" is a key).
TEST_F(ChartExport, TheDesktopProgramsOwnChartCommand) {
    // The desktop program is looked for in the folder of the tool, where the tool is expected to
    // find it too.
    const QString barvane =
        QString::fromStdString((std::filesystem::path(BARVANE_CLI_PATH).parent_path() / "barvane").string());
    QProcess help;
    help.start(barvane, {QStringLiteral("--chart"), QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(help.readAllStandardOutput())
                    .startsWith(QStringLiteral("Usage: barvane --chart DIR KEY --out FILE.png [--from DATE] "
                                               "[--to DATE] [--size WxH] [--no-marks]\n")));

    QProcess wrong;
    wrong.start(barvane, {QStringLiteral("--chart"), Portfolio()});
    ASSERT_TRUE(wrong.waitForFinished(60000));
    // Wrong usage ends with 2, while a well-formed command that can't be carried out ends with 1,
    // as the next case shows.
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_EQ(
        QString::fromLocal8Bit(wrong.readAllStandardError()),
        QStringLiteral("barvane: chart: expects two arguments, the portfolio directory and a key, and --out "
                       "FILE.png\nTry 'barvane --chart --help' for more.\n"));

    // QApplication knows "-style" as an option that takes a value. Had Qt consumed it, "--out"
    // would have gone with it and the usage error would appear; the failed lookup shows that the
    // key came through.
    QProcess qtOption;
    qtOption.start(barvane, {QStringLiteral("--chart"), Portfolio(), QStringLiteral("-style"),
                             QStringLiteral("--out"), Out("style.png")});
    ASSERT_TRUE(qtOption.waitForFinished(60000));
    EXPECT_EQ(qtOption.exitCode(), 1);
    EXPECT_EQ(
        QString::fromLocal8Bit(qtOption.readAllStandardError()),
        QStringLiteral("barvane: chart: no security '-style' in %1/: File Not Found\n").arg(Portfolio()));
}

}  // namespace
