/*
 * Writes whole test portfolios to disk from plain descriptions, makes sample bars, and decodes the
 * resulting files again for comparison. WritePortfolio drives the writing: it creates the
 * directory, turns each entry into a 53-byte MASTER record while writing that security's own
 * files, recurses into sub-directories, and then adds EMASTER and XMASTER where asked. Values
 * given explicitly in a description replace the derived ones, so a test can describe inconsistent
 * or damaged files. Problems found by the checks here are thrown through Fail as runtime errors.
 */
#include "tests/support/portfolio_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace fixtures {
namespace {

constexpr std::size_t EntrySize = 53;

void Fail(const std::string& what) {
    throw std::runtime_error("fixture: " + what);
}

// Changes ASCII letters alone; digits and dots pass through. In the mixed form the first letter
// keeps its case, so "F12.DAT" becomes "F12.dat".
std::string InCase(std::string name, NameCase nameCase) {
    switch (nameCase) {
        case NameCase::Upper:
            break;
        case NameCase::Lower:
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            break;
        case NameCase::Mixed: {
            // First letter of the stem upper, the rest lower: Master, F1.dat.
            bool first = true;
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z' && !first) {
                    c = static_cast<char>(c - 'A' + 'a');
                }
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                    first = false;
                }
            }
            break;
        }
    }
    return name;
}

// Fills exactly 16 bytes, with pad after the text and no terminator: "ABC" with a blank pad is
// three letters and 13 blanks.
void PutText(std::uint8_t* to, const std::string& text, char pad, const char* what) {
    if (text.size() > 16) {
        Fail(std::string(what) + " longer than 16 characters: " + text);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        to[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
    }
}

void PutMbf(std::uint8_t* to, float value) {
    const std::array<std::uint8_t, 4> bytes = EncodeMbf(value);
    std::memcpy(to, bytes.data(), 4);
}

// Dates travel as floats, which hold whole numbers exactly up to 16777216. The on-file form
// 1010102 for 2 January 2001 fits; the eight-digit 20010102 is above that limit.
float ValueOf(const Bar& bar, Field field) {
    switch (field) {
        case Field::Date:
            return static_cast<float>(bar.Date);
        case Field::Time:
            return static_cast<float>(bar.Time);
        case Field::Open:
            return bar.Open;
        case Field::High:
            return bar.High;
        case Field::Low:
            return bar.Low;
        case Field::Close:
            return bar.Close;
        case Field::Vol:
            return bar.Volume;
        case Field::OI:
            return bar.OpenInterest;
    }
    return 0.0F;
}

// Explicit Records win over Bars and are returned as given, so their rows may be longer or shorter
// than the field list. Otherwise each bar yields one value per field, in field order.
std::vector<std::vector<float>> RecordsOf(const Security& security) {
    if (!security.Records.empty()) {
        return security.Records;
    }
    std::vector<std::vector<float>> records;
    records.reserve(security.Bars.size());
    for (const Bar& bar : security.Bars) {
        std::vector<float> record;
        for (const FieldSpec& field : security.Fields) {
            record.push_back(ValueOf(bar, field.Kind));
        }
        records.push_back(std::move(record));
    }
    return records;
}

void WriteSecurityFiles(const std::filesystem::path& directory, const Security& security, NameCase nameCase,
                        int recordLength, const std::vector<std::vector<float>>& records,
                        const char* dataExtension = "DAT") {
    // The DOP file is settled before the WriteDat test, so a security can have a field description
    // without a data file.
    if (security.WriteDop) {
        const std::string text = security.DopText.value_or(DopTextFor(security.Fields));
        WriteFileBytes(directory / SecurityFileName(security.FileNumber, "DOP", nameCase),
                       std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    if (!security.WriteDat) {
        return;
    }
    const std::size_t fieldBytes = 4 * security.Fields.size();
    // A given length below 4, even a negative one, falls back to the fields' length. The minimum
    // of 4 keeps header bytes 2 and 3 inside the record when there are no fields.
    const std::size_t length =
        recordLength >= 4 ? static_cast<std::size_t>(recordLength) : std::max<std::size_t>(4, fieldBytes);
    // The buffer starts as the header record, which has the same length as a data record; the bars
    // are appended behind it.
    std::vector<std::uint8_t> data(length, 0);
    if (security.HeaderBytes) {
        std::fill(data.begin(), data.end(), 0);
        std::memcpy(data.data(), security.HeaderBytes->data(),
                    std::min(length, security.HeaderBytes->size()));
    }
    // Raw header bytes keep their own last-record number unless one is given as well. The derived
    // number counts the header: three records give 4.
    if (security.HeaderLastRecord || !security.HeaderBytes) {
        const std::uint16_t last =
            security.HeaderLastRecord.value_or(static_cast<std::uint16_t>(records.size() + 1));
        data[2] = static_cast<std::uint8_t>(last & 0xFF);
        data[3] = static_cast<std::uint8_t>(last >> 8);
    }
    std::vector<std::uint8_t> record;
    for (const std::vector<float>& values : records) {
        // The scratch record is made large enough for both the values and the declared length.
        // Seven values in a 20-byte record are encoded in full and then cut to the first five; two
        // values leave 12 zero bytes.
        record.assign(std::max(length, 4 * values.size()), 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            PutMbf(record.data() + 4 * k, values[k]);
        }
        data.insert(data.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Trailing bytes go after the last whole record and are not counted in the header.
    data.insert(data.end(), security.TrailingBytes.begin(), security.TrailingBytes.end());
    WriteFileBytes(directory / SecurityFileName(security.FileNumber, dataExtension, nameCase), data);
}

std::optional<std::size_t> FieldIndex(const Security& security, Field kind) {
    // When a field kind occurs twice, the first position counts.
    for (std::size_t i = 0; i < security.Fields.size(); ++i) {
        if (security.Fields[i].Kind == kind) {
            return i;
        }
    }
    return std::nullopt;
}

// The first and last record's value of a field (0 when there is none).
void FirstAndLast(const Security& security, const std::vector<std::vector<float>>& records, Field kind,
                  float& first, float& last) {
    first = 0.0F;
    last = 0.0F;
    if (const std::optional<std::size_t> at = FieldIndex(security, kind); at && !records.empty()) {
        // Rows from explicit Records can be shorter than the field list, so the position is
        // checked against each row separately.
        if (*at < records.front().size()) {
            first = records.front()[*at];
        }
        if (*at < records.back().size()) {
            last = records.back()[*at];
        }
    }
}

// The first and last date an index records for the security: the bars', unless given.
void IndexDates(const Security& security, const std::vector<std::vector<float>>& records, float& first,
                float& last) {
    FirstAndLast(security, records, Field::Date, first, last);
    // Each end is replaced on its own, so an index can disagree with the data file about one date
    // and agree about the other.
    if (security.FirstDate) {
        first = static_cast<float>(*security.FirstDate);
    }
    if (security.LastDate) {
        last = static_cast<float>(*security.LastDate);
    }
}

// Writes the security's DOP and DAT files as well as returning its MASTER record, so calling it
// changes the disk. The number check comes before any of these files is written.
std::array<std::uint8_t, EntrySize> SecurityEntry(const std::filesystem::path& directory,
                                                  const Security& security, NameCase portfolioCase) {
    std::array<std::uint8_t, EntrySize> entry{};
    const int recordLength = security.RecordLength.value_or(static_cast<int>(4 * security.Fields.size()));
    const int fieldCount = security.FieldCount.value_or(static_cast<int>(security.Fields.size()));
    const std::vector<std::vector<float>> records = RecordsOf(security);
    float first = 0.0F;
    float last = 0.0F;
    IndexDates(security, records, first, last);
    // MASTER keeps the file number in one byte, and 256 would wrap to 0.
    if (security.FileNumber > 255) {
        Fail("MASTER file numbers end at 255: " + std::to_string(security.FileNumber));
    }
    entry[0] = static_cast<std::uint8_t>(security.FileNumber);
    if (security.FileType) {
        entry[1] = static_cast<std::uint8_t>(*security.FileType % 256);
        entry[2] = static_cast<std::uint8_t>(*security.FileType / 256);
    }
    // The length is stored as a signed byte: 28 becomes 0x1C and -1 becomes 0xFF. The unconverted
    // number goes on to WriteSecurityFiles, which has its own fallback for small lengths.
    entry[3] = static_cast<std::uint8_t>(static_cast<std::int8_t>(recordLength));
    entry[4] = static_cast<std::uint8_t>(static_cast<std::int8_t>(fieldCount));
    PutText(entry.data() + 7, security.IssueName, security.TextPad, "issue name");
    PutMbf(entry.data() + 25, first);
    PutMbf(entry.data() + 29, last);
    entry[33] = static_cast<std::uint8_t>(security.DataFormat);
    if (security.IntradayMinutes) {
        entry[34] = static_cast<std::uint8_t>(*security.IntradayMinutes % 256);
        entry[35] = static_cast<std::uint8_t>(*security.IntradayMinutes / 256);
    }
    PutText(entry.data() + 36, security.Symbol, security.TextPad, "symbol");
    // Patches come after the regular fields so that they win, and they change the index record
    // alone; the files written below are built from the description.
    for (const auto& [offset, byte] : security.EntryPatches) {
        if (offset < 0 || offset >= static_cast<int>(EntrySize)) {
            Fail("entry patch outside the record");
        }
        entry[static_cast<std::size_t>(offset)] = byte;
    }
    WriteSecurityFiles(directory, security, security.Case.value_or(portfolioCase), recordLength, records);
    return entry;
}

// Makes the MASTER record of a sub-directory and, when it has contents, writes a complete
// portfolio below this directory. Without contents the record stands in MASTER but no directory is
// created.
std::array<std::uint8_t, EntrySize> SubDirectoryEntry(const std::filesystem::path& directory,
                                                      const SubDirectory& sub) {
    if (sub.Name.size() > 11) {
        Fail("sub-directory name longer than 11 characters: " + sub.Name);
    }
    std::array<std::uint8_t, EntrySize> entry{};
    std::string name = sub.Name;
    // Eleven characters plus "<DIR>" fill the 16-byte name field exactly: "TECH" gets seven blanks
    // before the marker.
    name.resize(11, ' ');
    name += "<DIR>";
    PutText(entry.data() + 7, name, ' ', "sub-directory name");
    // Blanks the 16 bytes in which a security's record keeps its symbol.
    for (std::size_t i = 36; i < 52; ++i) {
        entry[i] = ' ';
    }
    if (sub.Contents) {
        // The name on disk may differ from the one in the record; an empty DiskName means they are
        // the same.
        WritePortfolio(directory / (sub.DiskName.empty() ? sub.Name : sub.DiskName), *sub.Contents);
    }
    return entry;
}

constexpr std::size_t EmasterSize = 192;
constexpr std::size_t XmasterSize = 150;

// Higher bits are dropped, so 65536 is written as 0.
void PutU16(std::uint8_t* to, std::uint32_t value) {
    to[0] = static_cast<std::uint8_t>(value % 256);
    to[1] = static_cast<std::uint8_t>((value / 256) % 256);
}

void PutU32(std::uint8_t* to, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        to[i] = static_cast<std::uint8_t>(value % 256);
        value /= 256;
    }
}

// An IEEE single in little-endian byte order, whatever the machine's.
void PutIeee(std::uint8_t* to, float value) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(to, bits);
}

float GetIeee(const std::uint8_t* from) {
    std::uint32_t bits = 0;
    // Starting from the highest byte undoes PutIeee, which stores the lowest byte first.
    for (int i = 3; i >= 0; --i) {
        bits = bits * 256 + from[i];
    }
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t GetU16(const std::uint8_t* from) {
    return from[0] + 256U * from[1];
}

std::int32_t GetI32(const std::uint8_t* from) {
    // The bytes are gathered in an unsigned number so that a set top bit cannot overflow a signed
    // one; the cast then gives the negative value.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value * 256 + from[i];
    }
    return static_cast<std::int32_t>(value);
}

// A NUL-terminated text in a field of width bytes (the rest zero).
void PutCText(std::uint8_t* to, const std::string& text, std::size_t width, const char* what) {
    // A text of exactly width bytes is accepted and leaves no room for a terminator. GetCText
    // reads it back correctly because it stops at the width too.
    if (text.size() > width) {
        Fail(std::string(what) + " longer than " + std::to_string(width) + " characters: " + text);
    }
    std::memset(to, 0, width);
    std::memcpy(to, text.data(), text.size());
}

std::string GetCText(const std::uint8_t* from, std::size_t width) {
    std::size_t length = 0;
    while (length < width && from[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(from), length);
}

// MASTER texts may carry padding in the description itself; the longer index fields hold the text
// without trailing blanks or zeros.
std::string TrimmedText(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Offsets are relative to this one record or header, and one outside it throws instead of touching
// a neighbour.
void ApplyPatches(std::uint8_t* record, std::size_t size, const std::map<int, std::uint8_t>& patches) {
    for (const auto& [offset, byte] : patches) {
        if (offset < 0 || offset >= static_cast<int>(size)) {
            Fail("patch outside the record");
        }
        record[static_cast<std::size_t>(offset)] = byte;
    }
}

// Builds the 192-byte record in memory and writes no files. First and last dates are stored as
// IEEE floats in the short on-file form, and the first date is repeated at 126 as a whole number
// with the full year.
std::vector<std::uint8_t> EmasterRecord(const Security& security) {
    std::vector<std::uint8_t> record(EmasterSize, 0);
    const std::vector<std::vector<float>> records = RecordsOf(security);
    float first = 0.0F;
    float last = 0.0F;
    IndexDates(security, records, first, last);
    float firstTime = 0.0F;
    float lastTime = 0.0F;
    // Times are looked up for intraday securities alone; in other records bytes 68 and 76 onwards
    // hold 0.0, even if the bars have a time.
    if (security.DataFormat == 'I') {
        FirstAndLast(security, records, Field::Time, firstTime, lastTime);
    }
    if (security.FileNumber > 255) {
        Fail("EMASTER file numbers end at 255: " + std::to_string(security.FileNumber));
    }
    record[0] = '6';
    record[1] = '6';
    record[2] = static_cast<std::uint8_t>(security.FileNumber);
    record[6] =
        static_cast<std::uint8_t>(security.FieldCount.value_or(static_cast<int>(security.Fields.size())));
    // FieldBits given in the description replace the derived mask, so the index can claim fields
    // that the data file does not hold.
    record[7] = security.FieldBits.value_or(FieldBitsOf(security.Fields));
    record[9] = ' ';
    PutCText(record.data() + 11, TrimmedText(security.EmasterSymbol.value_or(security.Symbol)), 14, "symbol");
    PutCText(record.data() + 32, TrimmedText(security.IssueName), 16, "short name");
    record[60] = static_cast<std::uint8_t>(security.DataFormat);
    // An intraday security without a given interval gets 1, and a daily one gets 0.
    PutU16(record.data() + 62, security.IntradayMinutes.value_or(security.DataFormat == 'I' ? 1 : 0));
    PutIeee(record.data() + 64, first);
    PutIeee(record.data() + 68, firstTime);
    PutIeee(record.data() + 72, last);
    PutIeee(record.data() + 76, lastTime);
    const std::int32_t copy =
        security.FirstDateCopy.value_or(first > 0 ? FullDate(static_cast<std::int32_t>(first)) : 19000101);
    PutU32(record.data() + 126, static_cast<std::uint32_t>(copy));
    PutCText(record.data() + 139, security.LongName, 53, "long name");
    ApplyPatches(record.data(), record.size(), security.IndexPatches);
    return record;
}

// Unlike the EMASTER record, this one stores its dates as whole numbers with the full year, and
// its file number takes two bytes, which is why numbers from 256 upwards fit.
std::vector<std::uint8_t> XmasterRecord(const Security& security) {
    std::vector<std::uint8_t> record(XmasterSize, 0);
    const std::vector<std::vector<float>> records = RecordsOf(security);
    float first = 0.0F;
    float last = 0.0F;
    IndexDates(security, records, first, last);
    const std::int32_t firstFull = first > 0 ? FullDate(static_cast<std::int32_t>(first)) : 19000101;
    const std::int32_t lastFull = last > 0 ? FullDate(static_cast<std::int32_t>(last)) : 19000101;
    record[0] = 1;
    PutCText(record.data() + 1, TrimmedText(security.Symbol), 14, "symbol");
    PutCText(record.data() + 16, TrimmedText(security.IssueName), 45, "name");
    record[62] = static_cast<std::uint8_t>(security.DataFormat);
    PutU16(record.data() + 63, security.IntradayMinutes.value_or(0));
    PutU16(record.data() + 65, security.FileNumber);
    record[70] = security.FieldBits.value_or(FieldBitsOf(security.Fields));
    // A date the files carry at 80 and again, in part, at 84.
    PutU32(record.data() + 80, static_cast<std::uint32_t>(security.XmasterCollectionDate.value_or(20100104)));
    record[84] = record[80];
    record[85] = record[81];
    record[86] = record[82];
    // FirstDateCopy changes the value at 104 alone, so a test can make it differ from the first
    // date at 108.
    PutU32(record.data() + 104, static_cast<std::uint32_t>(security.FirstDateCopy.value_or(firstFull)));
    PutU32(record.data() + 108, static_cast<std::uint32_t>(firstFull));
    PutU32(record.data() + 116, static_cast<std::uint32_t>(lastFull));
    ApplyPatches(record.data(), record.size(), security.IndexPatches);
    return record;
}

// Assembles an index file in a fixed order: counts, header patches, records, raw records, trailing
// bytes, and finally the cut. The header must have the size of one record and arrives with its
// other fields already filled in.
void WriteIndexFile(const std::filesystem::path& path, const IndexFileLayout& layout,
                    std::vector<std::uint8_t> header, const std::vector<std::vector<std::uint8_t>>& records,
                    std::size_t recordSize, std::size_t countOffset,
                    std::optional<std::size_t> countCopyOffset) {
    // Raw records count too: two built records and one raw record give 3, unless RecordCount says
    // otherwise.
    const std::size_t count = records.size() + layout.RawRecords.size();
    const std::uint32_t written = layout.RecordCount.value_or(static_cast<std::uint16_t>(count));
    PutU16(header.data() + countOffset, written);
    if (countCopyOffset) {
        PutU16(header.data() + *countCopyOffset, written);
    }
    // Applied after the counts, so a header patch can replace those as well.
    ApplyPatches(header.data(), header.size(), layout.HeaderPatches);
    std::vector<std::uint8_t> bytes = header;
    for (const std::vector<std::uint8_t>& record : records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    for (const std::vector<std::uint8_t>& raw : layout.RawRecords) {
        // A raw record of another length would shift the records behind it off their offsets.
        if (raw.size() != recordSize) {
            Fail("a raw index record of the wrong size");
        }
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    bytes.insert(bytes.end(), layout.TrailingBytes.begin(), layout.TrailingBytes.end());
    if (layout.CutTo) {
        // The minimum means CutTo can shorten the file but never pad it. As the last step it can
        // cut through trailing bytes, a record or the header.
        bytes.resize(std::min(bytes.size(), *layout.CutTo));
    }
    WriteFileBytes(path, bytes);
}

void WriteEmaster(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::vector<std::vector<std::uint8_t>> records;
    std::uint32_t highest = 0;
    auto add = [&](const Security& security) {
        records.push_back(EmasterRecord(security));
        highest = std::max<std::uint32_t>(highest, security.FileNumber);
    };
    for (const MasterItem& item : portfolio.Entries) {
        // These securities already had their data files written when their MASTER records were
        // made, so just the index record is added. Sub-directories and raw entries have no place
        // in EMASTER.
        if (const auto* security = std::get_if<Security>(&item); security != nullptr && security->InEmaster) {
            add(*security);
        }
    }
    for (const Security& security : portfolio.EmasterOnly) {
        add(security);
        const std::vector<std::vector<float>> data = RecordsOf(security);
        // SecurityEntry never sees the securities that appear in EMASTER alone, so their files are
        // written here.
        WriteSecurityFiles(directory, security, security.Case.value_or(portfolio.Case),
                           security.RecordLength.value_or(static_cast<int>(4 * security.Fields.size())),
                           data);
    }
    std::vector<std::uint8_t> header(EmasterSize, 0);
    // The highest number covers both groups, whatever order the securities come in, and is 0 when
    // there are none.
    PutU16(header.data() + 2, highest);
    PutU32(header.data() + 49, portfolio.Emaster.Serial);
    WriteIndexFile(directory / InCase("EMASTER", portfolio.Case), portfolio.Emaster, header, records,
                   EmasterSize, 0, std::nullopt);
}

void WriteXmaster(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::vector<std::vector<std::uint8_t>> records;
    // Extended numbers begin after 255, so an XMASTER without records names 256 as the next
    // number, and one whose highest is 300 names 301.
    std::uint32_t highest = 255;
    for (const Security& security : portfolio.Extended) {
        records.push_back(XmasterRecord(security));
        highest = std::max<std::uint32_t>(highest, security.FileNumber);
        const std::vector<std::vector<float>> data = RecordsOf(security);
        // Extended securities keep their bars in MWD files, and the file name is built from the
        // same number that the index record holds.
        WriteSecurityFiles(directory, security, security.Case.value_or(portfolio.Case),
                           security.RecordLength.value_or(static_cast<int>(4 * security.Fields.size())), data,
                           "MWD");
    }
    std::vector<std::uint8_t> header(XmasterSize, 0);
    header[0] = 0x5D;
    header[1] = 0xFE;
    header[2] = 0x58;
    header[3] = 0x4D;
    PutU32(header.data() + 6, portfolio.Xmaster.Serial);
    PutU16(header.data() + 18, highest + 1);
    // The record count is written at offset 10 and again at 14.
    WriteIndexFile(directory / InCase("XMASTER", portfolio.Case), portfolio.Xmaster, header, records,
                   XmasterSize, 10, 14);
}

// Day count of a Gregorian date, for stepping through the calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so that the leap day is the last day of a year and the month
    // lengths follow one formula. January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The month term is the number of days before that month, counting from March: 0 for March, 31
    // for April, 306 for January.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year cycle has 146097 days, and the shift of 719468 makes 1 January 1970 day 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Exact inverse of DaysFromCivil. Day 0 becomes 719468, which is cycle 4, year 369 of it and day
// 306 of the March year, and so 1 January 1970.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // slip into the next year.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 stand for March to December, 10 and 11 for January and February, which is why
    // the year goes up by one for those two.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
}

}  // namespace

const char* FieldName(Field field) {
    switch (field) {
        case Field::Date:
            return "DATE";
        case Field::Time:
            return "TIME";
        case Field::Open:
            return "OPEN";
        case Field::High:
            return "HIGH";
        case Field::Low:
            return "LOW";
        case Field::Close:
            return "CLOSE";
        case Field::Vol:
            return "VOL";
        case Field::OI:
            return "OI";
    }
    return "";
}

// The argument counts the date but not the time, so 7 with time gives eight fields. Layouts of 4
// and 5 have no opening price, and other counts throw.
std::vector<FieldSpec> StandardFields(int valueAndDateFields, bool withTime) {
    std::vector<Field> kinds;
    switch (valueAndDateFields) {
        case 4:
            kinds = {Field::Date, Field::High, Field::Low, Field::Close};
            break;
        case 5:
            kinds = {Field::Date, Field::High, Field::Low, Field::Close, Field::Vol};
            break;
        case 6:
            kinds = {Field::Date, Field::Open, Field::High, Field::Low, Field::Close, Field::Vol};
            break;
        case 7:
            kinds = {Field::Date, Field::Open, Field::High, Field::Low, Field::Close, Field::Vol, Field::OI};
            break;
        default:
            Fail("no standard layout of " + std::to_string(valueAndDateFields) + " fields");
    }
    if (withTime) {
        // The time goes directly behind the date, which each layout puts first.
        kinds.insert(kinds.begin() + 1, Field::Time);
    }
    std::vector<FieldSpec> fields;
    for (Field kind : kinds) {
        fields.push_back({kind, 0, 0});
    }
    return fields;
}

// The order of Add, AddSubDirectory and AddRaw calls is the order of the records in MASTER.
// Returning the portfolio allows the calls to be chained.
Portfolio& Portfolio::Add(Security security) {
    Entries.emplace_back(std::move(security));
    return *this;
}

Portfolio& Portfolio::AddSubDirectory(std::string name, std::shared_ptr<Portfolio> contents) {
    // The empty middle member is the disk name, so the directory on disk takes the name from the
    // record.
    Entries.emplace_back(SubDirectory{std::move(name), {}, std::move(contents)});
    return *this;
}

Portfolio& Portfolio::AddRaw(const std::array<std::uint8_t, 53>& bytes) {
    Entries.emplace_back(RawEntry{bytes});
    return *this;
}

// Calls itself through SubDirectoryEntry for nested portfolios. An exception part of the way
// leaves the files written so far in place.
std::filesystem::path WritePortfolio(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::filesystem::create_directories(directory);
    std::vector<std::uint8_t> master(EntrySize, 0);
    if (portfolio.HeaderBytes) {
        std::memcpy(master.data(), portfolio.HeaderBytes->data(), EntrySize);
    }
    // Serial and last file number are filled in just for a generated header; raw header bytes keep
    // theirs.
    if (!portfolio.HeaderBytes) {
        PutU32(master.data() + 49, portfolio.MasterSerial);
        PutU16(master.data() + 2, portfolio.MasterLastFileNumber.value_or(0));
    }
    // An explicit count is stamped even over raw header bytes. The derived count includes
    // sub-directories and raw entries: two securities and one sub-directory give 3.
    if (portfolio.EntryCount || !portfolio.HeaderBytes) {
        const auto count = static_cast<std::uint16_t>(
            portfolio.EntryCount.value_or(static_cast<std::int16_t>(portfolio.Entries.size())));
        master[0] = static_cast<std::uint8_t>(count & 0xFF);
        master[1] = static_cast<std::uint8_t>(count >> 8);
    }
    for (const MasterItem& item : portfolio.Entries) {
        std::array<std::uint8_t, EntrySize> entry{};
        if (const auto* security = std::get_if<Security>(&item)) {
            entry = SecurityEntry(directory, *security, portfolio.Case);
        } else if (const auto* sub = std::get_if<SubDirectory>(&item)) {
            entry = SubDirectoryEntry(directory, *sub);
        } else {
            entry = std::get<RawEntry>(item).Bytes;
        }
        master.insert(master.end(), entry.begin(), entry.end());
    }
    master.insert(master.end(), portfolio.MasterTrailingBytes.begin(), portfolio.MasterTrailingBytes.end());
    // Leaving MASTER out still leaves the securities' files on disk, because the loop above has
    // written them already.
    if (portfolio.WriteMaster) {
        WriteFileBytes(directory / MasterFileName(portfolio.Case), master);
    }
    // EMASTER depends on its flag alone; without it, securities listed as EmasterOnly are not
    // written at all.
    if (portfolio.Emaster.Write) {
        WriteEmaster(directory, portfolio);
    }
    // Extended securities bring XMASTER with them, since their files are written along with it.
    // The flag is needed just for an XMASTER without records.
    if (portfolio.Xmaster.Write || !portfolio.Extended.empty()) {
        WriteXmaster(directory, portfolio);
    }
    return directory;
}

// Differs from MakeSecurity in having no DOP file. The result belongs in Portfolio::Extended,
// which leads to an MWD data file.
Security ExtendedSecurity(std::uint16_t fileNumber, std::string symbol, std::string name,
                          std::vector<Bar> bars) {
    Security security;
    security.FileNumber = fileNumber;
    security.Symbol = std::move(symbol);
    security.IssueName = std::move(name);
    security.Bars = std::move(bars);
    security.WriteDop = false;
    return security;
}

// Gives a long name to numbers divisible by three up to 255: 3 has one, while 4 and 258 get an
// empty text. Tests can call it to know what ModernPortfolio stored.
std::string ModernLongName(int fileNumber) {
    if (fileNumber > 255 || fileNumber % 3 != 0) {
        return "";
    }
    return "SECURITY " + std::to_string(fileNumber) + " WITH A LONG NAME OF ITS OWN";
}

// masterCount must not go above 255, or writing the portfolio fails on the one-byte file number.
// The same arguments always give the same content.
Portfolio ModernPortfolio(int masterCount, int extendedCount, int barsEach) {
    Portfolio portfolio;
    portfolio.Emaster.Write = true;
    // The three indexes share one serial number, so they agree with each other.
    portfolio.MasterSerial = 0x1234567;
    portfolio.Emaster.Serial = 0x1234567;
    portfolio.Xmaster.Serial = 0x1234567;
    for (int n = 1; n <= masterCount; ++n) {
        // The remainders spread the starting dates while keeping them valid, as days stay within 1
        // to 28: security 5 starts on 6 June 2001 and security 30 on 3 July.
        Security security = MakeSecurity(static_cast<std::uint16_t>(n), "S" + std::to_string(n),
                                         "SECURITY " + std::to_string(n),
                                         MakeDailyBars(barsEach, 2001, 1 + n % 12, 1 + n % 28));
        security.LongName = ModernLongName(n);
        portfolio.Add(std::move(security));
    }
    for (int i = 0; i < extendedCount; ++i) {
        const int n = 256 + i;
        portfolio.Extended.push_back(ExtendedSecurity(static_cast<std::uint16_t>(n), "X" + std::to_string(n),
                                                      "EXTENDED SECURITY " + std::to_string(n),
                                                      MakeDailyBars(barsEach, 2005, 1 + n % 12, 1 + n % 28)));
    }
    return portfolio;
}

// The mask tells which fields are present but not their order, and a field listed twice sets its
// bit once.
std::uint8_t FieldBitsOf(const std::vector<FieldSpec>& fields) {
    std::uint8_t bits = 0;
    for (const FieldSpec& field : fields) {
        switch (field.Kind) {
            case Field::Date:
                bits |= 0x01;
                break;
            case Field::High:
                bits |= 0x02;
                break;
            case Field::Low:
                bits |= 0x04;
                break;
            case Field::Close:
                bits |= 0x08;
                break;
            case Field::Vol:
                bits |= 0x10;
                break;
            case Field::Open:
                bits |= 0x20;
                break;
            case Field::OI:
                bits |= 0x40;
                break;
            case Field::Time:
                bits |= 0x80;
                break;
        }
    }
    return bits;
}

std::string MasterFileName(NameCase nameCase) {
    return InCase("MASTER", nameCase);
}

std::string SecurityFileName(int fileNumber, const char* extension, NameCase nameCase) {
    return InCase("F" + std::to_string(fileNumber) + "." + extension, nameCase);
}

// One line per field, ended by a carriage return and line feed; a date field with zero Input and
// Display reads "DATE",0,0.
std::string DopTextFor(const std::vector<FieldSpec>& fields) {
    std::string text;
    for (const FieldSpec& field : fields) {
        text += "\"" + std::string(FieldName(field.Kind)) + "\"," + std::to_string(field.Input) + "," +
                std::to_string(field.Display) + "\r\n";
    }
    return text;
}

// The bytes are three of mantissa, lowest first, and then the exponent. 10 is 1.25 * 2^3, so the
// exponent byte is 129 + 3 = 132 and the mantissa 0.25 * 2^23 = 0x200000, giving 00 00 20 84.
std::array<std::uint8_t, 4> EncodeMbf(float value) {
    // Zero needs its own case because the format has an implied leading 1; a NaN is stored as zero
    // too.
    if (value == 0.0F || std::isnan(value)) {
        return {0, 0, 0, 0};
    }
    if (std::isinf(value)) {
        Fail("infinity has no MBF form");
    }
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(std::fabs(value)), &exponent);  // in [0.5, 1)
    const int stored = exponent + 128;  // value = 2 * fraction * 2^(stored - 129)
    // An exponent byte of 0 means zero, so 1 is the lowest usable one. At the top, floats from
    // 2^127 upwards would need 256 and are refused.
    if (stored < 1 || stored > 255) {
        Fail("value out of MBF range");
    }
    // Removes the leading 1 that is implied and keeps 23 bits, as many as a normal float has, so
    // nothing is rounded away.
    const auto mantissa = static_cast<std::uint32_t>(std::ldexp(2.0 * fraction - 1.0, 23));
    std::array<std::uint8_t, 4> bytes{};
    bytes[0] = static_cast<std::uint8_t>(mantissa % 256);
    bytes[1] = static_cast<std::uint8_t>((mantissa / 256) % 256);
    // The mantissa leaves the top bit of this byte free, and the sign goes there: -10 has 0xA0
    // where 10 has 0x20.
    bytes[2] = static_cast<std::uint8_t>((mantissa / 65536) % 128 + (value < 0 ? 128 : 0));
    bytes[3] = static_cast<std::uint8_t>(stored);
    return bytes;
}

float DecodeMbf(const std::array<std::uint8_t, 4>& bytes) {
    // A zero exponent byte means zero whatever the other three bytes hold.
    if (bytes[3] == 0) {
        return 0.0F;
    }
    const double mantissa = bytes[0] + 256.0 * bytes[1] + 65536.0 * (bytes[2] % 128);
    // 8388608 is 2^23, so 00 00 20 84 gives (1 + 0.25) * 2^3 = 10 again.
    const double magnitude = std::ldexp(1.0 + mantissa / 8388608.0, bytes[3] - 129);
    return static_cast<float>(bytes[2] >= 128 ? -magnitude : magnitude);
}

// Years count from 1900 and the parts are not checked: 31 December 1999 is 991231, and 2 January
// 2001 is 1010102.
std::int32_t FileDate(int year, int month, int day) {
    return (year - 1900) * 10000 + month * 100 + day;
}

// Half past nine is 93000; the leading zero of the hour is lost in the number.
std::int32_t FileTime(int hours, int minutes, int seconds) {
    return hours * 10000 + minutes * 100 + seconds;
}

// Goes through a day count so that month ends, leap years and the century come out right: 991231
// plus one day is 1000101.
std::int32_t AddDays(std::int32_t fileDate, int days) {
    int y = fileDate / 10000 + 1900;
    int m = (fileDate / 100) % 100;
    int d = fileDate % 100;
    // The day count is computed from y, m and d before CivilFromDays overwrites them with the new
    // date.
    CivilFromDays(DaysFromCivil(y, m, d) + days, y, m, d);
    return FileDate(y, m, d);
}

// Bars fall on consecutive calendar days, weekends included. Bar 8 closes at 21 with open 20.75,
// high 21.5 and low 20.5.
std::vector<Bar> MakeDailyBars(int count, int year, int month, int day) {
    std::vector<Bar> bars;
    bars.reserve(static_cast<std::size_t>(count));
    const std::int32_t first = FileDate(year, month, day);
    for (int i = 0; i < count; ++i) {
        Bar bar;
        bar.Date = AddDays(first, i);
        // Closes rise in eighths and start over after 400 bars, so they stay between 20 and
        // 69.875. Eighths are exact in binary, and so are the prices derived from them.
        bar.Close = 20.0F + static_cast<float>(i % 400) * 0.125F;
        bar.Open = bar.Close - 0.25F;
        bar.High = bar.Close + 0.5F;
        bar.Low = bar.Close - 0.5F;
        bar.Volume = static_cast<float>(1000 + i);
        bar.OpenInterest = static_cast<float>(500 + i);
        bars.push_back(bar);
    }
    return bars;
}

Bar MakeBar(std::int32_t date, float open, float high, float low, float close, float volume,
            float openInterest, std::int32_t time) {
    Bar bar;
    bar.Date = date;
    bar.Time = time;
    bar.Open = open;
    bar.High = high;
    bar.Low = low;
    bar.Close = close;
    bar.Volume = volume;
    bar.OpenInterest = openInterest;
    return bar;
}

Security MakeSecurity(std::uint16_t fileNumber, std::string symbol, std::string issueName,
                      std::vector<Bar> bars) {
    Security security;
    security.FileNumber = fileNumber;
    security.Symbol = std::move(symbol);
    security.IssueName = std::move(issueName);
    security.Bars = std::move(bars);
    return security;
}

// Each day starts at nine and runs to 16:00. With a step of 3600 seconds a day has eight bars,
// 9:00 to 16:00, and the ninth bar opens the next day.
std::vector<Bar> MakeIntradayBars(int count, int year, int month, int day, int stepSeconds) {
    std::vector<Bar> bars;
    bars.reserve(static_cast<std::size_t>(count));
    std::int32_t date = FileDate(year, month, day);
    int seconds = 9 * 3600;
    for (int i = 0; i < count; ++i) {
        // The comparison is strict, so a bar at exactly 16:00 still belongs to the day.
        if (seconds > 16 * 3600) {
            date = AddDays(date, 1);
            seconds = 9 * 3600;
        }
        Bar bar;
        bar.Date = date;
        // 34200 seconds become 9, 30 and 0, and are stored as 93000.
        bar.Time = FileTime(seconds / 3600, (seconds / 60) % 60, seconds % 60);
        bar.Close = 100.0F + static_cast<float>(i % 1000) * 0.01F;
        bar.Open = bar.Close - 0.03F;
        bar.High = bar.Close + 0.07F;
        bar.Low = bar.Close - 0.11F;
        bar.Volume = static_cast<float>((i * 37) % 10000);
        bar.OpenInterest = static_cast<float>(20000 + i % 500);
        bars.push_back(bar);
        seconds += stepSeconds;
    }
    return bars;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot read " + path.string());
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file, and does not create the directory, which has to be there already.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        Fail("cannot write " + path.string());
    }
}

std::string ReadFileText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Takes the files directly in this directory, keyed by name; sub-directories are passed over and
// need a call of their own.
DirectoryFiles ReadDirectoryFiles(const std::filesystem::path& directory) {
    DirectoryFiles files;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file()) {
            files[item.path().filename().string()] = ReadFileBytes(item.path());
        }
    }
    return files;
}

// Splits by file size, not by the number in the header, so a wrong LastRecord shows up as a
// difference from Records.size().
DecodedDataFile DecodeDataFile(const std::vector<std::uint8_t>& bytes, int recordLength, int fieldCount) {
    if (recordLength <= 0) {
        Fail("record length must be positive");
    }
    const auto length = static_cast<std::size_t>(recordLength);
    DecodedDataFile file;
    file.Header.assign(bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
    if (bytes.size() >= 4) {
        file.LastRecord = static_cast<std::uint16_t>(bytes[2] + 256 * bytes[3]);
    }
    std::size_t offset = length;
    // With 28-byte records, 100 bytes hold the header, two records at 28 and 56, and 16 trailing
    // bytes from 84 on.
    for (; offset + length <= bytes.size(); offset += length) {
        std::vector<std::uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        std::vector<float> values;
        // Stops at the last value that fits whole, so a 10-byte record yields two values however
        // many fields are asked for.
        for (int k = 0; k < fieldCount && 4 * static_cast<std::size_t>(k) + 4 <= length; ++k) {
            values.push_back(
                DecodeMbf({record[4 * k], record[4 * k + 1], record[4 * k + 2], record[4 * k + 3]}));
        }
        file.Records.push_back(std::move(values));
        file.RecordBytes.push_back(std::move(record));
    }
    // For a file shorter than one record the offset is already past the end; its bytes are all in
    // Header and nothing is trailing.
    if (offset < bytes.size()) {
        file.Trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    }
    return file;
}

// Reads as many entries as the bytes hold and keeps the header's count beside them for comparison.
// Up to 52 bytes left over at the end are ignored.
DecodedMaster DecodeMaster(const std::vector<std::uint8_t>& bytes) {
    DecodedMaster master;
    if (bytes.size() < EntrySize) {
        Fail("MASTER shorter than its header");
    }
    std::memcpy(master.Header.data(), bytes.data(), EntrySize);
    // The count is read as signed, so FF FF gives -1.
    master.EntryCount = static_cast<std::int16_t>(bytes[0] + 256 * bytes[1]);
    for (std::size_t offset = EntrySize; offset + EntrySize <= bytes.size(); offset += EntrySize) {
        DecodedMasterEntry entry;
        std::memcpy(entry.Bytes.data(), bytes.data() + offset, EntrySize);
        const auto& b = entry.Bytes;
        entry.FileNumber = b[0];
        entry.RecordLength = static_cast<std::int8_t>(b[3]);
        entry.FieldCount = static_cast<std::int8_t>(b[4]);
        // Names and symbols keep their full 16 bytes with the padding, so a test can check the
        // padding itself.
        entry.IssueName.assign(reinterpret_cast<const char*>(b.data() + 7), 16);
        entry.FirstDate = DecodeMbf({b[25], b[26], b[27], b[28]});
        entry.LastDate = DecodeMbf({b[29], b[30], b[31], b[32]});
        entry.DataFormat = static_cast<char>(b[33]);
        entry.Symbol.assign(reinterpret_cast<const char*>(b.data() + 36), 16);
        master.Entries.push_back(entry);
    }
    return master;
}

// Mirrors the offsets used by EmasterRecord; a change to one has to be made in the other. The raw
// bytes stay with each record for fields that are not decoded.
DecodedEmaster DecodeEmaster(const std::vector<std::uint8_t>& bytes) {
    DecodedEmaster emaster;
    if (bytes.size() < EmasterSize) {
        Fail("EMASTER shorter than its header");
    }
    std::memcpy(emaster.Header.data(), bytes.data(), EmasterSize);
    emaster.RecordCount = static_cast<int>(GetU16(bytes.data()));
    for (std::size_t offset = EmasterSize; offset + EmasterSize <= bytes.size(); offset += EmasterSize) {
        DecodedEmasterRecord record;
        std::memcpy(record.Bytes.data(), bytes.data() + offset, EmasterSize);
        const std::uint8_t* b = record.Bytes.data();
        record.FileNumber = b[2];
        record.FieldCount = b[6];
        record.FieldBits = b[7];
        record.Symbol = GetCText(b + 11, 14);
        record.ShortName = GetCText(b + 32, 16);
        record.Periodicity = static_cast<char>(b[60]);
        record.FirstDate = GetIeee(b + 64);
        record.FirstTime = GetIeee(b + 68);
        record.LastDate = GetIeee(b + 72);
        record.LastTime = GetIeee(b + 76);
        record.FirstDateCopy = GetI32(b + 126);
        record.LongName = GetCText(b + 139, 53);
        emaster.Records.push_back(record);
    }
    return emaster;
}

// Mirrors XmasterRecord and the header that WriteXmaster builds; the copy of the count at offset
// 14 is not compared here.
DecodedXmaster DecodeXmaster(const std::vector<std::uint8_t>& bytes) {
    DecodedXmaster xmaster;
    if (bytes.size() < XmasterSize) {
        Fail("XMASTER shorter than its header");
    }
    std::memcpy(xmaster.Header.data(), bytes.data(), XmasterSize);
    xmaster.RecordCount = static_cast<int>(GetU16(bytes.data() + 10));
    xmaster.NextFileNumber = static_cast<int>(GetU16(bytes.data() + 18));
    for (std::size_t offset = XmasterSize; offset + XmasterSize <= bytes.size(); offset += XmasterSize) {
        DecodedXmasterRecord record;
        std::memcpy(record.Bytes.data(), bytes.data() + offset, XmasterSize);
        const std::uint8_t* b = record.Bytes.data();
        record.Symbol = GetCText(b + 1, 14);
        record.Name = GetCText(b + 16, 45);
        record.Periodicity = static_cast<char>(b[62]);
        record.FileNumber = static_cast<int>(GetU16(b + 65));
        record.FieldBits = b[70];
        record.FirstDateCopy = GetI32(b + 104);
        record.FirstDate = GetI32(b + 108);
        record.LastDate = GetI32(b + 116);
        xmaster.Records.push_back(record);
    }
    return xmaster;
}

// Works for both centuries, as the short form counts years from 1900: 991231 gives 19991231 and
// 1010102 gives 20010102.
std::int32_t FullDate(std::int32_t fileDate) {
    return fileDate + 19000000;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "barvane-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and
    // the path is taken from it afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a temporary directory");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The overload with an error code does not report failures by throwing, which matters in a
    // destructor: an exception leaving it would end the test process.
    std::filesystem::remove_all(m_path, error);
}

std::string TempDir::Text() const {
    return m_path.string() + "/";
}

}  // namespace fixtures
