#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace shell {

class SecurityBrowser;

// Quotes > About: the report on the files behind the selected security, shown modally in
// CAboutSeriesDlg, or " about data failed" when the security or its files cannot be read.
void OnQuotesAbout(const SecurityBrowser& browser, QWidget* owner);

// The report as shown: its path line as a file name of this system, the rest UTF-8 (the names in it
// decoded from the files' code page by ReportNameField).
QString SeriesReportText(std::string_view portfolioDirectory, std::string_view report);
// A name field of the report in the code page chosen (View > Code Page), as UTF-8.
std::string ReportNameField(std::string_view bytes);

}  // namespace shell
