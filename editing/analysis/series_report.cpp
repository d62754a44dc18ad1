/*
 * Builds a plain text that tells a user what the index record, the data file's header and the
 * field layout say about one security. BuildSeriesReport locates the security, opens its data file
 * and then appends to one string from top to bottom, so the order of the statements is the order
 * of the lines. MASTER records and those of the other indexes take different paths for their
 * texts, and a security counted as lacking a DOP file ends the report early with a bare list of
 * fields. Append does the printf work, and FormatCodeName words the codes in the closing table.
 */
#include "editing/analysis/series_report.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"

namespace editing {
namespace {

// Appends one printf-formatted piece. Like the C string it imitates, the piece ends at a NUL it
// contains (a format letter of 0 written with %c).
__attribute__((format(printf, 2, 3))) void Append(std::string& text, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The measuring call below uses up its argument list, so the writing call needs a copy taken
    // beforehand.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // A length of 0, or a negative one for a formatting error, adds nothing; the copy still needs
    // its va_end, which therefore stands outside this block.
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

// Indexed by field kind, like the layout's Column, Input and Display, so the order here must
// follow that of the kinds. The longest label, "Open Int", fills the table's eight-character
// column exactly.
constexpr std::array<const char*, qfile::FieldKindCount> KindLabels = {"Date", "Time",  "Open",   "High",
                                                                       "Low",  "Close", "Volume", "Open Int"};

}  // namespace

std::string FormatCodeName(int code) {
    static constexpr std::array<const char*, 13> Names = {
        "128ths",     "64ths", "32nds",  "16ths",    "8ths",      "4ths",      "Halves",
        "Whole Num.", "10ths", "100ths", "1,000ths", "10,000ths", "100,000ths"};
    // The index is the code plus 7: -7 gives entry 0, "128ths", -1 gives entry 6, "Halves", 0
    // gives entry 7, "Whole Num.", and 5 gives entry 12, the last.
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

std::string BuildSeriesReport(std::string_view portfolioDirectory, std::string_view key,
                              const FieldDecoder& decode) {
    // The security found once, its data file opened once; its record shape is not judged here, since
    // the report is how a user finds out about it.
    const qfile::DirectoryListingScope listings;
    qfile::OpenedSecurity opened;
    if (qfile::Failed(opened.Locate(portfolioDirectory, key))) {
        return {};
    }
    const qfile::QfStatus headerStatus = opened.OpenDataFile();
    // Only a file that cannot be opened ends the report here; after another failure of the header
    // the report goes on and shows 0 quotes.
    if (headerStatus == qfile::QfStatus::FileOpen) {
        return {};
    }
    const qfile::SecurityEntry& security = opened.Security();
    const std::string& entryDirectory = opened.Directory();
    const qfile::MasterEntry& entry = security.Entry;
    const qfile::FieldLayout& layout = opened.Layout();
    const std::optional<std::string> dataPath = opened.DataPath();
    // A file shorter than the four header bytes holds no bars.
    const int quotes = qfile::Failed(headerStatus) ? 0 : opened.Header().HeaderBars();
    const bool fromMaster = security.Index == qfile::SecurityIndex::Master;
    // A MASTER security counts as having the file without a lookup, so it gets the table of format
    // codes either way; for the others the directory decides.
    const bool hasDop = fromMaster || qfile::FindSecurityFile(entryDirectory, entry.FileNumber, "DOP");

    const std::string path(portfolioDirectory);
    // MASTER's 16-byte fields as they are; the other indexes' texts whole (XMASTER's name holds 45).
    const std::string issueName = fromMaster ? FieldBytes(entry.IssueName) : security.Name;
    const std::string serviceUse = fromMaster ? FieldBytes(entry.DataServiceUse) : security.Symbol;
    const char* extension = security.DataExtension();
    std::string text;
    Append(text, "Path      %s\n", path.c_str());
    if (!fromMaster) {
        Append(text, "Listed in                 %s record %i\n", qfile::IndexFileName(security.Index),
               static_cast<int>(security.Record));
        Append(text, "Data file                 %s\n", dataPath->c_str());
    }
    Append(text, "File number                 %u\n", static_cast<unsigned>(entry.FileNumber));
    Append(text, "%s file rec length       %i\n", extension, static_cast<int>(entry.RecordLength));
    Append(text, "%s file num fields       %i\n", extension, static_cast<int>(entry.FieldCount));
    Append(text, "Num quotes                %i\n", quotes);
    // MASTER's 16-byte fields as the report prints them; the other indexes' texts whole.
    auto field = [&decode, fromMaster](const std::string& bytes) {
        // The blanks are added before decoding, so the width counts bytes of the file and not
        // decoded characters: "ABC" reaches decode as those 3 bytes and 13 blanks.
        std::string text = bytes;
        if (fromMaster) {
            text.clear();
            Append(text, "%-16.16s", bytes.c_str());
        }
        return decode ? decode(text) : text;
    };
    text += "Name of issue             " + field(issueName) + "\n";
    if (!security.LongName.empty()) {
        text +=
            "Long name (EMASTER)       " + (decode ? decode(security.LongName) : security.LongName) + "\n";
    }
    // At least six columns and no decimals: 50104 gets one more blank before it than 990104, so
    // the dates end in the same column.
    Append(text, "First date on file          %6.0f\n", static_cast<double>(entry.FirstDate));
    Append(text, "Last date on file          %6.0f\n", static_cast<double>(entry.LastDate));
    Append(text, "Data format                 %c ", entry.DataFormat);
    text += PeriodicityName(entry.DataFormat);
    text += "Data service use          " + field(serviceUse) + "\n";
    if (!hasDop) {
        // The index's field bitset names the fields; it has no format codes to show.
        Append(text, "Field bitset              %02X\nFields from %s:\n",
               static_cast<unsigned>(security.FieldBits), qfile::IndexFileName(security.Index));
        for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
            // A column of 0 means that the layout lacks this kind of field.
            if (layout.Column[static_cast<std::size_t>(kind)] != 0) {
                Append(text, "%s\n", KindLabels[static_cast<std::size_t>(kind)]);
            }
        }
        return text;
    }
    text += "DOP File Info:\nField      Input                 Display\n";

    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        if (layout.Column[k] == 0) {
            continue;
        }
        Append(text, "%-8.8s", KindLabels[k]);
        const int input = layout.Input[k];
        // Both spelled-out texts are 12 characters long, as are the two blanks and ten-character
        // field of the general form, so the display part starts at the same place on each line.
        if (input == 100) {
            text += "  100s      ";
        } else if (input == 1000) {
            text += "  1,000s    ";
        } else {
            Append(text, "  %-10.10s", FormatCodeName(input).c_str());
        }
        const int display = layout.Display[k];
        // Here the two spelled-out texts start after nine blanks and the general form after seven,
        // and they carry no padding, so folding them into the general form would change the
        // report.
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
