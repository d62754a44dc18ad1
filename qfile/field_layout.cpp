/*
 * Works out which column of a data record holds which kind of field. LoadFieldLayout is the main
 * path: it parses the security's DOP file when there is one, and otherwise takes the standard
 * layout for the entry's field count. FieldLayoutFromBits builds a layout from a bitset instead.
 * Columns are numbered from 1, and 0 marks a kind the record does not have.
 */
#include "qfile/field_layout.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <vector>

#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/posix_file.h"

namespace qfile {
namespace {

// Lines are read 79 characters at a time; a longer line goes on as the next one.
constexpr std::size_t MaxLineLength = 79;
// A field-layout file is a few lines; anything past this is not read.
constexpr std::size_t MaxLayoutFileSize = 1 << 20;

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the text is put in upper case, so the prefix must already be in capitals, as FieldKindNames
// is.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (UpperAscii(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Blanks and tabs, optional sign, digits up to the first non-digit; no digits gives 0. Kept within
// the 16-bit range the layout stores.
std::int16_t ReadCode(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    std::int32_t value = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        // Digits stop being added once the value is past 32767, so it never exceeds 327679 and
        // cannot overflow; the rest are only skipped. "40000" ends as 32767 and "-40000" as
        // -32768.
        if (value <= std::numeric_limits<std::int16_t>::max()) {
            value = value * 10 + (field[i] - '0');
        }
        ++i;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(value);
}

// The next comma-separated field: leading commas skipped, so runs of commas count as one separator.
std::string_view NextField(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == ',') {
        ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && rest[end] != ',') {
        ++end;
    }
    const std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

// Numbers the listed kinds 1, 2, 3 in the order given and leaves the others as they are.
void SetColumns(FieldLayout& layout, std::initializer_list<FieldKind> kinds) {
    std::int16_t column = 1;
    for (FieldKind kind : kinds) {
        layout.Column[kind] = column++;
    }
}

}  // namespace

// Indexed by field kind, so the order must match FieldKind. No name begins with another, so at
// most one can match a line.
const std::array<const char*, FieldKindCount> FieldKindNames = {"DATE", "TIME",  "OPEN", "HIGH",
                                                                "LOW",  "CLOSE", "VOL",  "OI"};

// The position of a recognised line gives the column, and its second and third fields give the
// Input and Display codes. If lines name DATE, CLOSE and VOL, those kinds get columns 1, 2 and 3.
FieldLayout ParseFieldLayout(std::string_view text) {
    FieldLayout layout;
    std::int32_t next = 1;
    while (!text.empty()) {
        std::size_t length = 0;
        while (length < text.size() && length < MaxLineLength && text[length] != '\n') {
            ++length;
        }
        // Without taking the line end, an empty line would have length 0 and the loop would never
        // finish. After exactly 79 characters the line end is left over and forms a line of its
        // own, which matches no name.
        if (length < text.size() && length < MaxLineLength) {
            ++length;  // the line end stays with the line, and so with its last field
        }
        std::string_view rest = text.substr(0, length);
        text.remove_prefix(length);

        const std::string_view first = NextField(rest);
        const std::string_view second = NextField(rest);
        const std::string_view third = NextField(rest);
        // Drops the first character, whatever it is, so the name is expected to stand behind an
        // opening quote.
        const std::string_view name = first.empty() ? first : first.substr(1);
        for (int kind = 0; kind < FieldKindCount; ++kind) {
            if (StartsWithNoCase(name, FieldKindNames[static_cast<std::size_t>(kind)])) {
                layout.Column[static_cast<std::size_t>(kind)] = static_cast<std::int16_t>(
                    std::min<std::int32_t>(next, std::numeric_limits<std::int16_t>::max()));
                // Advances only on a match, so a line with an unknown name takes no column. A
                // repeated name does take one, and its last line wins: DATE, CLOSE, CLOSE puts
                // CLOSE in column 3.
                ++next;
                layout.Input[static_cast<std::size_t>(kind)] = ReadCode(second);
                layout.Display[static_cast<std::size_t>(kind)] = ReadCode(third);
                break;
            }
        }
    }
    return layout;
}

QfStatus ReadFieldLayout(const std::string& path, FieldLayout& layout) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    // Returns before layout is touched, so the caller's layout survives a failed open.
    if (stream == nullptr) {
        return QfStatus::FileOpen;
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // The limit is tested before each read, so the text can pass it by less than one buffer.
    while (text.size() < MaxLayoutFileSize && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(stream);
    layout = ParseFieldLayout(text);
    return QfStatus::Success;
}

std::optional<FieldLayout> StandardFieldLayout(const MasterEntry& entry) {
    const bool intraday = entry.DataFormat == 'I' || entry.DataFormat == 'i';
    // TIME is set aside here, so daily and intraday entries share the cases below; it is put back
    // after the switch.
    const int k = entry.FieldCount - (intraday ? 1 : 0);
    FieldLayout layout;
    switch (k) {
        case 4:
            SetColumns(layout, {FieldDate, FieldHigh, FieldLow, FieldClose});
            break;
        case 5:
            SetColumns(layout, {FieldDate, FieldHigh, FieldLow, FieldClose, FieldVol});
            break;
        case 6:
            SetColumns(layout, {FieldDate, FieldOpen, FieldHigh, FieldLow, FieldClose, FieldVol});
            break;
        case 7:
            SetColumns(layout, {FieldDate, FieldOpen, FieldHigh, FieldLow, FieldClose, FieldVol, FieldOI});
            break;
        default:
            return std::nullopt;
    }
    if (intraday) {
        // TIME comes right after DATE; every later field moves one place on.
        for (int kind = FieldOpen; kind < FieldKindCount; ++kind) {
            // Absent kinds must stay 0. An intraday entry with 6 fields takes case 5 and ends as
            // DATE 1, TIME 2, HIGH 3, LOW 4, CLOSE 5, VOL 6.
            if (layout.Column[static_cast<std::size_t>(kind)] != 0) {
                ++layout.Column[static_cast<std::size_t>(kind)];
            }
        }
        layout.Column[FieldTime] = 2;
    }
    return layout;
}

// Columns follow the order of the kinds, not of the bits. 0x1F gives DATE, HIGH, LOW, CLOSE and
// VOL columns 1 to 5, the same as the standard layout of five fields.
FieldLayout FieldLayoutFromBits(std::uint8_t bits) {
    // Kind order, each kind with its bit.
    static constexpr std::array<std::uint8_t, FieldKindCount> KindBits = {0x01, 0x80, 0x20, 0x02,
                                                                          0x04, 0x08, 0x10, 0x40};
    FieldLayout layout;
    std::int16_t column = 1;
    for (std::size_t kind = 0; kind < KindBits.size(); ++kind) {
        if ((bits & KindBits[kind]) != 0) {
            layout.Column[kind] = column++;
        }
    }
    return layout;
}

// All eight bits belong to a kind, so this equals the number of columns FieldLayoutFromBits hands
// out: 5 for 0x1F.
int FieldCountOfBits(std::uint8_t bits) {
    return std::popcount(bits);
}

QfStatus LoadFieldLayout(std::string_view entryDirectory, const MasterEntry& entry, FieldLayout& layout,
                         LayoutSource* source) {
    LayoutSource found;
    const OpenResult dop = OpenNoCase(entryDirectory, SecurityFileName(entry.FileNumber, "DOP"));
    QfStatus status = QfStatus::Success;
    if (dop.Present) {
        found.DopPath = dop.Path;
        // A DOP that is present but cannot be opened is an error; the standard layout is not used
        // in its place, as its column order might differ from the file's.
        if (!dop.File.IsOpen()) {
            found.Origin = LayoutOrigin::DopUnreadable;
            status = QfStatus::FileOpen;
        } else {
            const auto size =
                static_cast<std::size_t>(std::min<std::int64_t>(dop.File.Size(), MaxLayoutFileSize));
            std::string text(size, '\0');
            // Cuts the text to the count ReadAt returns, so unread filler bytes are not parsed.
            text.resize(dop.File.ReadAt(0, text.data(), size));
            layout = ParseFieldLayout(text);
            found.Origin = LayoutOrigin::Dop;
        }
    } else if (const std::optional<FieldLayout> standard = StandardFieldLayout(entry)) {
        layout = *standard;
        found.Origin = LayoutOrigin::Standard;
    } else {
        found.Origin = LayoutOrigin::NoStandard;
        status = QfStatus::FileOpen;
    }
    // Filled in on failure too, so a caller can tell an unreadable DOP from an entry without a
    // standard layout. In both cases layout itself is left unchanged.
    if (source != nullptr) {
        *source = std::move(found);
    }
    return status;
}

}  // namespace qfile
