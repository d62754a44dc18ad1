/*
 * Builds a text report on the selected security and shows it in a modal dialog. OnQuotesAbout
 * gives the builder ReportNameField to turn name fields into UTF-8, then SeriesReportText makes a
 * QString of the finished bytes, treating the path line apart from the rest.
 */
#include "shell/commands/on_quotes_about.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <string>

#include "editing/analysis/series_report.h"
#include "shell/commands/security_browser.h"
#include "shell/dialogs/about_series_dialog.h"
#include "shell/display_options.h"
#include "shell/ui_seams.h"

namespace shell {
namespace {

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// File name bytes need not be UTF-8, so the path is decoded by the system's rule. For the
// directory /data/ the line cut off is 10 + 6 + 1 = 17 bytes; a report that begins otherwise is
// decoded whole.
QString SeriesReportText(std::string_view portfolioDirectory, std::string_view report) {
    const std::string pathLine = "Path      " + std::string(portfolioDirectory) + "\n";
    if (!report.starts_with(pathLine)) return FromUtf8(report);
    const QString path = QFile::decodeName(
        QByteArray(portfolioDirectory.data(), static_cast<qsizetype>(portfolioDirectory.size())));
    return QStringLiteral("Path      ") + path + u'\n' + FromUtf8(report.substr(pathLine.size()));
}

std::string ReportNameField(std::string_view bytes) {
    return DecodeName(bytes).toStdString();
}

void OnQuotesAbout(const SecurityBrowser& browser, QWidget* owner) {
    const std::string directory = browser.PortfolioDirectory();
    const std::optional<std::string> key = browser.SelectedKey();
    const std::string report =
        key ? editing::BuildSeriesReport(directory, *key, ReportNameField) : std::string();
    // Empty stands both for no selection and for a report that could not be built.
    if (report.empty()) {
        shell::BarvaneMessageBox(QCoreApplication::translate("shell::OnQuotesAbout", " about data failed"),
                                 shell::MB_OK, owner);
        return;
    }
    CAboutSeriesDlg dialog(SeriesReportText(directory, report), owner);
    dialog.exec();
}

}  // namespace shell
