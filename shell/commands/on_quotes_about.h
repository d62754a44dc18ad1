#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace shell {

class SecurityBrowser;

// Quotes > About: the report on the files behind the selected security, shown modally in
// CAboutSeriesDlg, or " about data failed" when the security or its files cannot be read.
void OnQuotesAbout(const SecurityBrowser& browser, QWidget* owner);

// The report as shown: its path line as a file name of this system, every other byte as the
// portfolio's own text (one character per byte, as the browser shows names).
QString SeriesReportText(std::string_view portfolioDirectory, std::string_view report);

}  // namespace shell
