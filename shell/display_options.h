#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

#include "editing/text/date_layout.h"
#include "qfile/date_time.h"

// How the desktop program shows what the files hold: the layout of dates (View > Date Format) and
// the code page of names and symbols (View > Code Page). The choices are kept in BARVANE.INI; the
// grids, dialogs and reports all read them here.
namespace shell {

editing::DateLayout ShownDateLayout();
void SetShownDateLayout(editing::DateLayout layout);

// The code page's name as the converters know it ("windows-1252"); the default until one is chosen.
QString NamesEncoding();
// False, changing nothing, for a name the converters do not know.
bool SetNamesEncoding(const QString& name);
// The code pages the View menu offers, by name, and the text it shows for each.
QStringList OfferedEncodings();
QString EncodingLabel(const QString& name);

// A name or symbol from a portfolio file, decoded from its code page.
QString DecodeName(std::string_view bytes);
// A typed name or symbol in the code page, as the files hold it; nullopt when the code page has no
// character for one of its characters.
std::optional<std::string> EncodeName(const QString& text);
// The same with "?" for each character the code page lacks.
std::string EncodeNameLossy(const QString& text);
// A date as the grids and dialogs show it; at most ten characters.
QString FormatShownDate(qfile::DayNumber day);
// A typed date: the shown layout or YYYY-MM-DD; 0 for anything else.
qfile::DayNumber ReadShownDate(const QString& text);
// The longest date text the shown layout gives (8 for MM/DD/YY, 10 otherwise and for dates outside
// 1961 to 2060).
inline constexpr int kMaxDateChars = 10;

}  // namespace shell
