/*
 * Turns a Portfolio description into index and data files on disk, byte by byte. WritePortfolio
 * drives it: it walks the entries in order, and building a security's 53-byte MASTER entry also
 * writes that security's data files, while a sub-directory entry calls WritePortfolio again for
 * its contents. EMASTER and XMASTER follow, each built from its own record function and assembled
 * by one shared index writer. RecordsOf supplies the same values to the indexes and the data
 * files, so they agree unless the description overrides something. Overrides and byte patches come
 * after the derived values, which lets a test produce files that contradict themselves on purpose.
 */
#include "tests/support/portfolio_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/fixture_bytes.h"

namespace fixtures {
namespace {

using namespace bytes;

// Works on its own copy of the name and converts ASCII letters only, so the locale has no
// influence. Upper returns the text unchanged, which is why callers build their names in capitals.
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
            // Digits and dots do not end the search for the first letter. In "F1.DAT" the F stays
            // and clears the flag, the 1 is passed over, and D, A and T become lower case.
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

// Fills a fixed field of 16 bytes without a terminator: a text of exactly 16 characters leaves no
// pad at all, and an empty one gives 16 pads. Longer text is refused rather than cut, so a test
// cannot lose characters unnoticed.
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

// Dates and times pass through float without loss, because numbers such as 1000101 or 235959 lie
// below 2^24, the limit up to which a float holds every whole number.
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

// Explicit Records win over Bars as a whole; the two are never mixed. Rows made from Bars have one
// value per listed field, in the order of Fields, while explicit rows are passed on as given and
// may be shorter or longer than the field list.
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

// Writes the field description and the data file independently of each other, so either can be
// left out. The directory must exist already; WritePortfolio creates it before it gets here.
void WriteSecurityFiles(const std::filesystem::path& directory, const Security& security, NameCase nameCase,
                        int recordLength, const std::vector<std::vector<float>>& records,
                        const char* dataExtension = "DAT") {
    if (security.WriteDop) {
        const std::string text = security.DopText.value_or(DopTextFor(security.Fields));
        WriteFileBytes(directory / SecurityFileName(security.FileNumber, "DOP", nameCase),
                       std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    if (!security.WriteDat) {
        return;
    }
    const std::size_t fieldBytes = 4 * security.Fields.size();
    // A record length below 4, negative ones included, cannot size a real record, so the fields
    // decide instead: seven fields give 28 bytes. The minimum of 4 also guarantees that header
    // bytes 2 and 3 exist for the last-record number written below.
    const std::size_t length =
        recordLength >= 4 ? static_cast<std::size_t>(recordLength) : std::max<std::size_t>(4, fieldBytes);
    std::vector<std::uint8_t> data(length, 0);
    if (security.HeaderBytes) {
        std::fill(data.begin(), data.end(), 0);
        // Header bytes beyond the record length are dropped, and a shorter header keeps zeros at
        // its end.
        std::memcpy(data.data(), security.HeaderBytes->data(),
                    std::min(length, security.HeaderBytes->size()));
    }
    // Given header bytes keep their own bytes 2 and 3 unless HeaderLastRecord is set as well.
    // Otherwise the number counts the header as a record: three bars give 4, stored low byte first
    // as 04 00.
    if (security.HeaderLastRecord || !security.HeaderBytes) {
        const std::uint16_t last =
            security.HeaderLastRecord.value_or(static_cast<std::uint16_t>(records.size() + 1));
        data[2] = static_cast<std::uint8_t>(last & 0xFF);
        data[3] = static_cast<std::uint8_t>(last >> 8);
    }
    std::vector<std::uint8_t> record;
    for (const std::vector<float>& values : records) {
        // The buffer is made wide enough for all the values even when the record length is
        // smaller, so encoding them cannot run past its end. Assigning it anew also clears what
        // the previous record left.
        record.assign(std::max(length, 4 * values.size()), 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            PutMbf(record.data() + 4 * k, values[k]);
        }
        // Only the record length is copied to the file. Seven values with a length of 20 fill 28
        // bytes here, of which 20 are written and the last two values are lost; a row with too few
        // values ends in zeros.
        data.insert(data.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Appended after the last whole record and not counted in the header.
    data.insert(data.end(), security.TrailingBytes.begin(), security.TrailingBytes.end());
    WriteFileBytes(directory / SecurityFileName(security.FileNumber, dataExtension, nameCase), data);
}

// Gives the position of the first field of this kind, so a kind listed twice is read from its
// first column.
std::optional<std::size_t> FieldIndex(const Security& security, Field kind) {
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
        // Explicit rows can be shorter than the field list, so the column is checked separately in
        // the first and the last row; a missing one leaves 0.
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
    // Each end is replaced on its own. A test can set a wrong last date in the index while the
    // first one still follows the data.
    if (security.FirstDate) {
        first = static_cast<float>(*security.FirstDate);
    }
    if (security.LastDate) {
        last = static_cast<float>(*security.LastDate);
    }
}

// Besides returning the entry, this writes the security's data files, so calling it twice writes
// them twice. Bytes that are not set below stay zero.
std::array<std::uint8_t, EntrySize> SecurityEntry(const std::filesystem::path& directory,
                                                  const Security& security, NameCase portfolioCase) {
    std::array<std::uint8_t, EntrySize> entry{};
    // The same length goes into the entry and into the data file, so an override changes both
    // together. A later patch of entry byte 3 changes the entry alone.
    const int recordLength = security.RecordLength.value_or(static_cast<int>(4 * security.Fields.size()));
    const int fieldCount = security.FieldCount.value_or(static_cast<int>(security.Fields.size()));
    const std::vector<std::vector<float>> records = RecordsOf(security);
    float first = 0.0F;
    float last = 0.0F;
    IndexDates(security, records, first, last);
    // MASTER has a single byte for the file number. Without this check 256 would be stored as 0.
    if (security.FileNumber > 255) {
        Fail("MASTER file numbers end at 255: " + std::to_string(security.FileNumber));
    }
    entry[0] = static_cast<std::uint8_t>(security.FileNumber);
    if (security.FileType) {
        // Two-byte numbers are stored low byte first: 101 becomes 101, 0. The time frame at 34 is
        // split in the same way, so 300 minutes become 44, 1.
        entry[1] = static_cast<std::uint8_t>(*security.FileType % 256);
        entry[2] = static_cast<std::uint8_t>(*security.FileType / 256);
    }
    // Only the low eight bits survive: 28 is stored as 1C hex, -1 as FF, and 200 as C8, which
    // reads as -56 when taken as signed.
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
    // Patches run after all generated bytes so that they have the last word, and before the data
    // files are written, so a patch outside the entry stops the work before this security's files
    // appear.
    for (const auto& [offset, byte] : security.EntryPatches) {
        if (offset < 0 || offset >= static_cast<int>(EntrySize)) {
            Fail("entry patch outside the record");
        }
        entry[static_cast<std::size_t>(offset)] = byte;
    }
    WriteSecurityFiles(directory, security, security.Case.value_or(portfolioCase), recordLength, records);
    return entry;
}

// Builds an entry that has the name and the mark in the issue name field, spaces in the symbol
// field and zeros elsewhere.
std::array<std::uint8_t, EntrySize> SubDirectoryEntry(const std::filesystem::path& directory,
                                                      const SubDirectory& sub) {
    if (sub.Name.size() > 11) {
        Fail("sub-directory name longer than 11 characters: " + sub.Name);
    }
    std::array<std::uint8_t, EntrySize> entry{};
    std::string name = sub.Name;
    // Padding to 11 puts the mark at a fixed place whatever the name's length. "OLD" gets eight
    // spaces and then "<DIR>", 16 characters in all, so the mark starts at entry byte 7 + 11 = 18.
    name.resize(11, ' ');
    name += "<DIR>";
    PutText(entry.data() + 7, name, ' ', "sub-directory name");
    for (std::size_t i = 36; i < 52; ++i) {
        entry[i] = ' ';
    }
    // Without contents only the entry is written and no directory is created, which gives an entry
    // that points at nothing. With contents the nested portfolio is written in full, using its own
    // letter case and its own index settings.
    if (sub.Contents) {
        WritePortfolio(directory / (sub.DiskName.empty() ? sub.Name : sub.DiskName), *sub.Contents);
    }
    return entry;
}

// Overwrites single bytes of a finished record, so it has to run after the fields it may replace.
// Patches are applied in rising offset order, and those before a bad offset have already taken
// effect when it fails.
void ApplyPatches(std::uint8_t* record, std::size_t size, const std::map<int, std::uint8_t>& patches) {
    for (const auto& [offset, byte] : patches) {
        if (offset < 0 || offset >= static_cast<int>(size)) {
            Fail("patch outside the record");
        }
        record[static_cast<std::size_t>(offset)] = byte;
    }
}

// Builds one EMASTER record of 192 bytes and writes no file. The dates come from the same rows as
// in MASTER but are stored with PutIeee here, not with PutMbf.
std::vector<std::uint8_t> EmasterRecord(const Security& security) {
    std::vector<std::uint8_t> record(EmasterSize, 0);
    const std::vector<std::vector<float>> records = RecordsOf(security);
    float first = 0.0F;
    float last = 0.0F;
    IndexDates(security, records, first, last);
    float firstTime = 0.0F;
    float lastTime = 0.0F;
    // Times are taken from the rows only for periodicity I. For the others both stay 0, even when
    // the security lists a TIME field.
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
    record[7] = security.FieldBits.value_or(FieldBitsOf(security.Fields));
    record[9] = ' ';
    PutCText(record.data() + 11, TrimmedText(security.EmasterSymbol.value_or(security.Symbol)), 14, "symbol");
    PutCText(record.data() + 32, TrimmedText(security.IssueName), 16, "short name");
    record[60] = static_cast<std::uint8_t>(security.DataFormat);
    PutU16(record.data() + 62, security.IntradayMinutes.value_or(security.DataFormat == 'I' ? 1 : 0));
    PutIeee(record.data() + 64, first);
    PutIeee(record.data() + 68, firstTime);
    PutIeee(record.data() + 72, last);
    PutIeee(record.data() + 76, lastTime);
    // The copy holds the full year, so an on-file date of 950315 becomes 19950315. A security
    // without bars or a given first date has 0 here and gets 19000101 instead. FirstDateCopy
    // changes this copy alone, not the date at 64.
    const std::int32_t copy =
        security.FirstDateCopy.value_or(first > 0 ? FullDate(static_cast<std::int32_t>(first)) : 19000101);
    PutU32(record.data() + 126, static_cast<std::uint32_t>(copy));
    PutCText(record.data() + 139, security.LongName, 53, "long name");
    ApplyPatches(record.data(), record.size(), security.IndexPatches);
    return record;
}

// Builds one XMASTER record of 150 bytes. The file number takes two bytes here, so there is no
// limit of 255 as in the other two indexes.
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
    // Has to follow the write at 80, since it repeats the bytes just stored. The fourth byte is
    // not repeated.
    record[84] = record[80];
    record[85] = record[81];
    record[86] = record[82];
    // FirstDateCopy changes only the date at 104; the one at 108 keeps following the data or
    // FirstDate, so a test can make the two disagree.
    PutU32(record.data() + 104, static_cast<std::uint32_t>(security.FirstDateCopy.value_or(firstFull)));
    PutU32(record.data() + 108, static_cast<std::uint32_t>(firstFull));
    PutU32(record.data() + 116, static_cast<std::uint32_t>(lastFull));
    ApplyPatches(record.data(), record.size(), security.IndexPatches);
    return record;
}

// Shared last step of EMASTER and XMASTER. The file is laid out as header, generated records, raw
// records and trailing bytes, and then cut if asked. The header is taken by value because counts
// and patches are written into it.
void WriteIndexFile(const std::filesystem::path& path, const IndexFileLayout& layout,
                    std::vector<std::uint8_t> header, const std::vector<std::vector<std::uint8_t>>& records,
                    std::size_t recordSize, std::size_t countOffset,
                    std::optional<std::size_t> countCopyOffset) {
    // Raw records count like generated ones: two securities and one raw record give 3. Trailing
    // bytes do not count.
    const std::size_t count = records.size() + layout.RawRecords.size();
    const std::uint32_t written = layout.RecordCount.value_or(static_cast<std::uint16_t>(count));
    PutU16(header.data() + countOffset, written);
    if (countCopyOffset) {
        PutU16(header.data() + *countCopyOffset, written);
    }
    // Comes after the counts so that a patch can also replace them, for example in just one of
    // XMASTER's two places.
    ApplyPatches(header.data(), header.size(), layout.HeaderPatches);
    std::vector<std::uint8_t> bytes = header;
    for (const std::vector<std::uint8_t>& record : records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    for (const std::vector<std::uint8_t>& raw : layout.RawRecords) {
        // A raw record of another size would shift every record after it, so it is refused; odd
        // lengths belong in TrailingBytes.
        if (raw.size() != recordSize) {
            Fail("a raw index record of the wrong size");
        }
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    bytes.insert(bytes.end(), layout.TrailingBytes.begin(), layout.TrailingBytes.end());
    if (layout.CutTo) {
        // Cutting only ever shortens. A limit above the file's size leaves it as it is and does
        // not pad it with zeros.
        bytes.resize(std::min(bytes.size(), *layout.CutTo));
    }
    WriteFileBytes(path, bytes);
}

// Securities of MASTER already had their data files written with their entries, so they only get a
// record here. Those listed in EMASTER alone have not been through that step and get their files
// written as well.
void WriteEmaster(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::vector<std::vector<std::uint8_t>> records;
    std::uint32_t highest = 0;
    auto add = [&](const Security& security) {
        records.push_back(EmasterRecord(security));
        highest = std::max<std::uint32_t>(highest, security.FileNumber);
    };
    for (const MasterItem& item : portfolio.Entries) {
        // Sub-directories and raw entries have no counterpart in EMASTER and are passed over, as
        // are securities that opt out.
        if (const auto* security = std::get_if<Security>(&item); security != nullptr && security->InEmaster) {
            add(*security);
        }
    }
    for (const Security& security : portfolio.EmasterOnly) {
        add(security);
        const std::vector<std::vector<float>> data = RecordsOf(security);
        WriteSecurityFiles(directory, security, security.Case.value_or(portfolio.Case),
                           security.RecordLength.value_or(static_cast<int>(4 * security.Fields.size())),
                           data);
    }
    std::vector<std::uint8_t> header(EmasterSize, 0);
    // The highest number covers the securities listed in this index, not raw records, and is 0
    // when there are none.
    PutU16(header.data() + 2, highest);
    PutU32(header.data() + 49, portfolio.Emaster.Serial);
    WriteIndexFile(directory / InCase("EMASTER", portfolio.Case), portfolio.Emaster, header, records,
                   EmasterSize, 0, std::nullopt);
}

void WriteXmaster(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::vector<std::vector<std::uint8_t>> records;
    // Starting at 255 makes the next free number 256 when no security is listed. With F256 to F258
    // the header gets 259.
    std::uint32_t highest = 255;
    for (const Security& security : portfolio.Extended) {
        records.push_back(XmasterRecord(security));
        highest = std::max<std::uint32_t>(highest, security.FileNumber);
        const std::vector<std::vector<float>> data = RecordsOf(security);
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
    // The record count goes to two places in this header, 10 and 14, while EMASTER has it only at
    // 0.
    WriteIndexFile(directory / InCase("XMASTER", portfolio.Case), portfolio.Xmaster, header, records,
                   XmasterSize, 10, 14);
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

// The number counts DATE and the value fields but not TIME, so 7 with time gives eight fields.
// Numbers outside 4 to 7 are refused.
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
        // TIME goes directly after DATE, before the price fields, whichever layout was chosen.
        kinds.insert(kinds.begin() + 1, Field::Time);
    }
    std::vector<FieldSpec> fields;
    for (Field kind : kinds) {
        fields.push_back({kind, 0, 0});
    }
    return fields;
}

// Takes the security by value and moves it into the list. Returning the portfolio allows calls to
// be chained, and their order becomes the order of the MASTER records.
Portfolio& Portfolio::Add(Security security) {
    Entries.emplace_back(std::move(security));
    return *this;
}

Portfolio& Portfolio::AddSubDirectory(std::string name, std::shared_ptr<Portfolio> contents) {
    // The empty disk name makes the writer use the name in the entry for the directory too. The
    // contents are shared, not copied, so changes made before writing still show.
    Entries.emplace_back(SubDirectory{std::move(name), {}, std::move(contents)});
    return *this;
}

Portfolio& Portfolio::AddRaw(const std::array<std::uint8_t, 53>& bytes) {
    Entries.emplace_back(RawEntry{bytes});
    return *this;
}

// The directory comes first because the entries write files into it while MASTER is still being
// gathered in memory. Existing files of the same names are replaced only when the description
// writes them; nothing else in the directory is removed.
std::filesystem::path WritePortfolio(const std::filesystem::path& directory, const Portfolio& portfolio) {
    std::filesystem::create_directories(directory);
    std::vector<std::uint8_t> master(EntrySize, 0);
    if (portfolio.HeaderBytes) {
        std::memcpy(master.data(), portfolio.HeaderBytes->data(), EntrySize);
    }
    // A given header is kept whole, so the serial and last file number of the portfolio apply only
    // without one.
    if (!portfolio.HeaderBytes) {
        PutU32(master.data() + 49, portfolio.MasterSerial);
        PutU16(master.data() + 2, portfolio.MasterLastFileNumber.value_or(0));
    }
    // With a given header the count inside it stands unless EntryCount is set, even if it does not
    // match the entries. An EntryCount of -1 is stored as FF FF.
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
    // Leaving MASTER out does not skip the entries above: their data files and sub-directories are
    // on disk by now, which gives a directory with data but no MASTER.
    if (portfolio.WriteMaster) {
        WriteFileBytes(directory / MasterFileName(portfolio.Case), master);
    }
    if (portfolio.Emaster.Write) {
        WriteEmaster(directory, portfolio);
    }
    // Listing an extended security is enough to get an XMASTER. The Write flag is needed only for
    // one without securities.
    if (portfolio.Xmaster.Write || !portfolio.Extended.empty()) {
        WriteXmaster(directory, portfolio);
    }
    return directory;
}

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

// Numbers divisible by 3 up to 255 get a long name: 3 and 255 do, while 4 and 258 do not.
std::string ModernLongName(int fileNumber) {
    if (fileNumber > 255 || fileNumber % 3 != 0) {
        return "";
    }
    return "SECURITY " + std::to_string(fileNumber) + " WITH A LONG NAME OF ITS OWN";
}

// Changes only the description, so it has to be called before WritePortfolio. It relies on patches
// being applied last: the stray byte overwrites the padding, and also any patch a test had set at
// the same offset.
void AddStrayTextBytes(Portfolio& portfolio) {
    // A byte at offset + width - 1 of each field whose text leaves a NUL before it.
    const auto stray = [](std::map<int, std::uint8_t>& patches, const std::string& text, int offset,
                          int width, std::uint8_t byte) {
        // The text must leave room for a NUL and the stray byte. In a field of 16, a text of 14
        // has its NUL at 14 and the stray byte at 15; a text of 15 is left alone, because the last
        // place is its only NUL.
        if (static_cast<int>(text.size()) < width - 1) {
            patches[offset + width - 1] = byte;
        }
    };
    for (MasterItem& item : portfolio.Entries) {
        if (Security* security = std::get_if<Security>(&item)) {
            security->TextPad = '\0';
            stray(security->EntryPatches, security->IssueName, 7, 16, 'Z');
            stray(security->EntryPatches, security->Symbol, 36, 16, 'Q');
            stray(security->IndexPatches, security->EmasterSymbol.value_or(security->Symbol), 11, 14, 'q');
            stray(security->IndexPatches, security->IssueName, 32, 16, 'z');
            stray(security->IndexPatches, security->LongName, 139, 53, 'y');
        }
    }
    for (Security& security : portfolio.EmasterOnly) {
        stray(security.IndexPatches, security.Symbol, 11, 14, 'q');
        stray(security.IndexPatches, security.IssueName, 32, 16, 'z');
        stray(security.IndexPatches, security.LongName, 139, 53, 'y');
    }
    for (Security& security : portfolio.Extended) {
        stray(security.IndexPatches, security.Symbol, 1, 14, 'Q');
        stray(security.IndexPatches, security.IssueName, 16, 45, 'Z');
    }
}

// All three indexes get the same serial. Writing the result fails when masterCount exceeds 255, as
// MASTER cannot hold such file numbers.
Portfolio ModernPortfolio(int masterCount, int extendedCount, int barsEach) {
    Portfolio portfolio;
    portfolio.Emaster.Write = true;
    portfolio.MasterSerial = 0x1234567;
    portfolio.Emaster.Serial = 0x1234567;
    portfolio.Xmaster.Serial = 0x1234567;
    for (int n = 1; n <= masterCount; ++n) {
        // Start dates vary with the number, and the day never passes 28, so it exists in every
        // month. Security 12 starts on 13 January 2001, and number 256 below on 5 May 2005.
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

// The set shows which kinds are present, not their order or repetition. The standard seven fields
// give 7F, adding TIME gives FF, and the five-field layout gives 1F.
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

// The case applies to the whole name, extension included: number 256 with "MWD" is F256.MWD,
// f256.mwd or F256.mwd.
std::string SecurityFileName(int fileNumber, const char* extension, NameCase nameCase) {
    return InCase("F" + std::to_string(fileNumber) + "." + extension, nameCase);
}

// Adds one line per field, in the order of the columns in the data file. A DATE field with default
// numbers gives "DATE",0,0 and a line end of CR and LF; no fields give an empty text.
std::string DopTextFor(const std::vector<FieldSpec>& fields) {
    std::string text;
    for (const FieldSpec& field : fields) {
        text += "\"" + std::string(FieldName(field.Kind)) + "\"," + std::to_string(field.Input) + "," +
                std::to_string(field.Display) + "\r\n";
    }
    return text;
}

}  // namespace fixtures
