/*
 * Draws one security's price chart into a PNG file from the command line, without opening a
 * window. RunChartCommand checks the arguments, creates the Qt application and loads the display
 * options before DrawRequest runs, because key encoding, date texts and fonts depend on them.
 * DrawRequest reads the series, narrows the view to the requested days, places the marks and saves
 * what RenderChart paints. Failures go to standard error and come back as the exit status: 2 for a
 * wrong command line, 1 for a chart that could not be made.
 */
#include "shell/chart_export.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <cstdio>
#include <optional>

#include "browser/chart_request.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/status.h"
#include "shell/barvane_settings.h"
#include "shell/chart_settings.h"
#include "shell/display_options.h"

namespace shell {
namespace {

// The exit codes listed here are the ones RunChartCommand and DrawRequest return, so a change to
// either must be made in both places.
constexpr const char* kChartUsage =
    "Usage: barvane --chart DIR KEY --out FILE.png [--from DATE] [--to DATE] [--size WxH] [--no-marks]\n"
    "                       [--encoding NAME]\n"
    "\n"
    "Draws the price chart of security KEY of the portfolio in DIR into the PNG file FILE.png, as the\n"
    "chart pane under the quotes grid draws it, on an offscreen surface: no window opens and no\n"
    "display is needed. DATE is YYYY-MM-DD: --from and --to keep to the bars of those days. --size sets\n"
    "the image's width and height in pixels, 200 to 8000 each (1000x600 by default). The split\n"
    "candidates of the security are marked above their bars unless --no-marks is given. Dates, names\n"
    "and the chart's style follow the settings of the desktop program (View > Date Format, Code Page,\n"
    "Chart Style); --encoding NAME names the code page of the files' names and symbols instead of View >\n"
    "Code Page's (windows-1251, ISO-8859-5, ...), and KEY typed in UTF-8 is looked up in it.\n"
    "\n"
    "Exit status: 0 when the chart was written, 1 when it could not be made or written, 2 for a wrong\n"
    "command line.\n";

void PrintError(const std::string& message) {
    std::fprintf(stderr, "barvane: chart: %s\n", message.c_str());
    std::fflush(stderr);
}

// Sets fixed colours for these three roles, so they do not follow the desktop's theme; Base
// matches the white that RenderChart fills in first.
QPalette LightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x7c, 0xc6));
    return palette;
}

// Strips trailing spaces and NUL bytes in any mix, but leaves leading ones. A name made only of
// padding comes back empty, which ChartTitle uses to leave the name out.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// The key as typed, in UTF-8 (bytes that are not UTF-8 read one a character).
QString TypedKey(const std::string& key) {
    const QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    // Invalid UTF-8 decodes to replacement characters, so encoding it again gives different bytes.
    // A lone byte 0xC0 would come back as three bytes, fail this comparison and be read as the
    // single Latin-1 character U+00C0.
    if (text.toUtf8().toStdString() == key) return text;
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// Reads the security and draws it; the application exists by now.
int DrawRequest(const browser::ChartRequest& request) {
    const std::string directory = qfile::WithTrailingSlash(request.Directory);
    // A key typed in UTF-8 is looked up as the files hold it, in their code page; as typed when the
    // code page cannot write it.
    const QString typed = TypedKey(request.Key);
    // The same round trip tells whether the key was UTF-8. If it was not, its bytes go to the
    // lookup unchanged.
    const std::string key =
        typed.toUtf8().toStdString() == request.Key ? EncodeName(typed).value_or(request.Key) : request.Key;
    browser::ChartSeries series;
    qfile::MasterEntry entry{};
    const qfile::QfStatus status = browser::ReadChartSeries(directory, key, series, &entry);
    if (qfile::Failed(status)) {
        const std::string what = status == qfile::QfStatus::FileNotFound
                                     ? "no security '" + request.Key + "' in " + directory
                                     : "cannot read security '" + request.Key + "' in " + directory;
        PrintError(what + ": " + qfile::QfStatusText(status));
        return 1;
    }
    if (series.Empty()) {
        PrintError("'" + request.Key + "' in " + directory + " has no bars to chart");
        return 1;
    }
    const std::optional<browser::BarRange> range = browser::BarsBetween(series, request.From, request.To);
    if (!range) {
        PrintError("'" + request.Key + "' has no bars dated between the --from and --to dates");
        return 1;
    }
    // The series is not cut down: the viewport covers every bar and is then narrowed, so the range
    // and the marks keep using indexes into the whole series.
    browser::ChartViewport viewport;
    viewport.Reset(series.Count());
    viewport.ShowRange(range->First, range->Last);

    std::vector<browser::PlacedMark> marks;
    if (request.Marks) {
        std::vector<std::pair<browser::MarkSource, browser::ChartMark>> found;
        // Candidates are searched for in the whole series, not just in the days asked for.
        for (browser::ChartMark& mark : browser::SplitCandidateMarks(series, key, ShownDateLayout()))
            found.emplace_back(browser::MarkSource::SplitSearch, std::move(mark));
        marks = browser::PlaceMarks(series, found);
    }
    // The dates are those of the first and last bars in range, not the ones typed: a --from on a
    // Saturday without a bar shows Monday if that is the next bar's day.
    const QString title = ChartTitle(typed, qfile::EntryIssueName(entry),
                                     series.Bars[static_cast<std::size_t>(range->First)].Day,
                                     series.Bars[static_cast<std::size_t>(range->Last)].Day);

    const QImage image = RenderChart(series, viewport, LoadChartSettings().Style, marks, title,
                                     QSize(request.Width, request.Height));
    // The file appears whole or not at all, and an older one stays until the new one is complete.
    QSaveFile output(QFile::decodeName(QByteArray::fromStdString(request.Output)));
    // Each step runs only if the one before succeeded. Without the commit, QSaveFile discards what
    // was written and leaves the target file as it was.
    if (!output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG") || !output.commit()) {
        PrintError("cannot write " + request.Output);
        return 1;
    }
    return 0;
}

}  // namespace

// The key arrives already decoded, while the issue name is still bytes in the files' code page and
// goes through DecodeName. Key ABC with name Acme gives "ABC  Acme   first - last".
QString ChartTitle(const QString& key, std::string_view issueName, qfile::DayNumber first,
                   qfile::DayNumber last) {
    QString title = key;
    const std::string name = Trimmed(std::string(issueName));
    if (!name.empty()) title += QStringLiteral("  ") + DecodeName(name);
    return title + QStringLiteral("   %1 - %2").arg(ChartDateText(first), ChartDateText(last));
}

QImage RenderChart(const browser::ChartSeries& series, const browser::ChartViewport& viewport,
                   ChartStyle style, const std::vector<browser::PlacedMark>& marks, const QString& title,
                   QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it has to be filled before painting.
    image.fill(Qt::white);
    ChartScene scene;
    // The scene holds pointers to the series, viewport and marks, so they must outlive the
    // painting.
    scene.Series = &series;
    scene.Viewport = &viewport;
    scene.Style = style;
    scene.Marks = &marks;
    scene.Title = title;
    scene.EmptyText = QCoreApplication::translate("shell::CChartPane", "No quotes to chart");
    QPainter painter(&image);
    const QFont font = QGuiApplication::font();
    painter.setFont(font);
    // Layout and painter get the same font, so text is measured as it will be drawn.
    const ChartLayout layout = LayOutChart(image.rect(), font, scene);
    PaintChart(painter, layout, scene, LightPalette());
    return image;
}

int RunChartCommand(const char* program, const std::vector<std::string>& arguments) {
    // Help is looked for before parsing, so it works even when required arguments are absent. A
    // "--" ends the search, so a later "--help" is left to the parser.
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") {
            std::fputs(kChartUsage, stdout);
            // Output is buffered, so a failed write may only show at the flush; it then gives
            // status 1.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    std::string error;
    const std::optional<browser::ChartRequest> request = browser::ParseChartRequest(arguments, error);
    if (!request) {
        PrintError(error);
        std::fputs("Try 'barvane --chart --help' for more.\n", stderr);
        return 2;
    }
    // No display is needed: the chart is drawn offscreen unless the caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries this command's own messages; Qt's notes about the desktop are not for it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "barvane: %s\n", message.toLocal8Bit().constData());
    });
    // Qt sees the program's name alone, so no argument can be read as one of its options.
    int argc = 1;
    // QGuiApplication keeps references to argc and argv, so both are locals that live until this
    // function returns.
    char* argv[] = {const_cast<char*>(program), nullptr};
    QGuiApplication application(argc, argv);
    // Dates and names as the desktop program shows them; names in the code page asked for, if one is.
    CBarvaneSettings().LoadDisplayOptions();
    // Comes after LoadDisplayOptions so that the encoding asked for replaces the saved one, and
    // before DrawRequest, which encodes the key with it.
    if (request->Encoding && !SetNamesEncoding(QString::fromStdString(*request->Encoding))) {
        PrintError("unknown encoding '" + *request->Encoding + "' (try windows-1251 or ISO-8859-5)");
        std::fputs("Try 'barvane --chart --help' for more.\n", stderr);
        return 2;
    }
    return DrawRequest(*request);
}

}  // namespace shell
