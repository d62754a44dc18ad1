/*
 * Builds a plain-text report on one security from its index entry, its field layout and the header
 * of its data file. BuildSeriesReport finds the security, opens the data file for the bar count,
 * and adds line after line to one string through Append. The field table at the end has one row
 * for each field the layout holds, with the number formats put into words by FormatCodeName. When
 * the security cannot be located or its data file cannot be opened, the report is an empty string.
 */
#include "editing/series_report.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qfile/opened_security.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"

namespace editing {
namespace {

// Appends one printf-formatted piece. Like the C string it imitates, the piece ends at a NUL it
// contains (a format letter of 0 written with %c).
__attribute__((format(printf, 2, 3))) void Append(std::string& text, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    // The measuring pass uses up the first argument list, so the writing pass needs its own copy,
    // taken beforehand.
    std::va_list again;
    va_copy(again, arguments);
    // The length leaves out the closing NUL, hence the extra byte in the buffer. A negative length
    // means a formatting error, and then nothing is appended.
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text += buffer.data();
    }
    va_end(again);
}

// A 16-byte text field up to its first NUL, as %-16.16s would print it.
std::string FieldBytes(const std::array<char, 16>& field) {
    std::string text;
    for (char c : field) {
        if (c == '\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Each name brings its own line end. An unknown letter adds nothing, so the next label follows on
// the same line.
const char* PeriodicityName(char letter) {
    switch (letter) {
        case 'I':
            return "Intra-day\n";
        case 'D':
            return "Daily\n";
        case 'W':
            return "Weekly\n";
        case 'M':
            return "Monthly\n";
        case 'Q':
            return "Quarterly\n";
        case 'Y':
            return "Yearly\n";
        default:
            return "";
    }
}

// Indexed by field kind, so the order must stay that of the qfile field kinds.
constexpr std::array<const char*, qfile::FieldKindCount> KindLabels = {"Date", "Time",  "Open",   "High",
                                                                       "Low",  "Close", "Volume", "Open Int"};

}  // namespace

// Codes -7 to 5 are moved up by 7 to index the table: -7 gives "128ths", 0 gives "Whole Num." and
// 2 gives "100ths". A code without a name, such as 6, comes back as its digits.
std::string FormatCodeName(int code) {
    static constexpr std::array<const char*, 13> Names = {
        "128ths",     "64ths", "32nds",  "16ths",    "8ths",      "4ths",      "Halves",
        "Whole Num.", "10ths", "100ths", "1,000ths", "10,000ths", "100,000ths"};
    if (code >= -7 && code <= 5) {
        return Names[static_cast<std::size_t>(code + 7)];
    }
    if (code == 100) {
        return "100s";
    }
    if (code == 1000) {
        return "1,000s";
    }
    return std::to_string(code);
}

std::string BuildSeriesReport(std::string_view portfolioDirectory, std::string_view key) {
    // The data file's record shape is not judged here: the report is how a user finds out about it.
    qfile::OpenedSecurity security;
    if (qfile::Failed(security.Locate(portfolioDirectory, key))) {
        return {};
    }
    const qfile::QfStatus headerStatus = security.OpenDataFile();
    // Only a failure to open ends the report. After any other failing status it goes on with a
    // count of 0.
    if (headerStatus == qfile::QfStatus::FileOpen) {
        return {};
    }
    // A file shorter than the four header bytes holds no bars.
    const int quotes = qfile::Failed(headerStatus) ? 0 : security.Header().HeaderBars();
    const qfile::MasterEntry& entry = security.Entry();
    const qfile::FieldLayout& layout = security.Layout();

    const std::string path(portfolioDirectory);
    const std::string issueName = FieldBytes(entry.IssueName);
    const std::string serviceUse = FieldBytes(entry.DataServiceUse);
    std::string text;
    Append(text, "Path      %s\n", path.c_str());
    Append(text, "File number                 %u\n", static_cast<unsigned>(entry.FileNumber));
    Append(text, "DAT file rec length       %i\n", static_cast<int>(entry.RecordLength));
    Append(text, "DAT file num fields       %i\n", static_cast<int>(entry.FieldCount));
    Append(text, "Num quotes                %i\n", quotes);
    Append(text, "Name of issue             %-16.16s\n", issueName.c_str());
    Append(text, "First date on file          %6.0f\n", static_cast<double>(entry.FirstDate));
    Append(text, "Last date on file          %6.0f\n", static_cast<double>(entry.LastDate));
    Append(text, "Data format                 %c ", entry.DataFormat);
    text += PeriodicityName(entry.DataFormat);
    Append(text, "Data service use          %-16.16s\n", serviceUse.c_str());
    text += "DOP File Info:\nField      Input                 Display\n";

    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        // Column 0 means the record has no such field. Rows follow the order of the kinds, not the
        // order of the columns in the file.
        if (layout.Column[k] == 0) {
            continue;
        }
        Append(text, "%-8.8s", KindLabels[k]);
        const int input = layout.Input[k];
        if (input == 100) {
            text += "  100s      ";
        } else if (input == 1000) {
            text += "  1,000s    ";
        } else {
            Append(text, "  %-10.10s", FormatCodeName(input).c_str());
        }
        const int display = layout.Display[k];
        // These two names start two columns further right than the others (nine blanks against
        // seven) and have no padding after them, so they cannot go through the general branch
        // without changing the text.
        if (display == 100) {
            text += "         100s\n";
        } else if (display == 1000) {
            text += "         1,000s\n";
        } else {
            Append(text, "       %-10.10s\n", FormatCodeName(display).c_str());
        }
    }
    return text;
}

}  // namespace editing
