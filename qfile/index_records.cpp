/*
 * Turns the records of MASTER, EMASTER and XMASTER into SecurityEntry values of one shape.
 * ReadIndexBytes loads a file, the Readable check for its kind must then pass, and only after that
 * may the matching Records function be called, because it decodes the header without testing the
 * size. The From functions convert one decoded record each, recasting EMASTER and XMASTER records
 * as a MasterEntry so that all three can be handled alike.
 */
#include "qfile/index_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace qfile::records {
namespace {

// Longer text is cut at 16 characters and no NUL is added, so the entry may hold less than the
// Symbol and Name strings set beside it.
void PadInto(std::string_view text, std::array<char, 16>& field) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = i < text.size() ? text[i] : ' ';
    }
}

// NaN compares false with every date, and converting NaN or an infinity to an integer is
// undefined, so both become 0.
float SoundDate(float date) {
    return std::isfinite(date) ? date : 0.0F;
}

}  // namespace

// Strips NULs as well as spaces, but only at the end; a NUL inside the text stays, with whatever
// follows it.
std::string TrimTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Number 0 is refused before the directory is searched, so an F0.DAT does not make such a record
// listed.
bool ListsEmasterOnly(std::string_view directory, std::uint16_t fileNumber) {
    return fileNumber != 0 && FindSecurityFile(directory, fileNumber, "DAT").has_value();
}

IndexBytes ReadIndexBytes(std::string_view directory, SecurityIndex index, std::int64_t recordSize) {
    IndexBytes result;
    OpenResult opened = OpenNoCase(directory, IndexFileName(index));
    result.Present = opened.Present;
    result.Path = opened.Path;
    if (!opened.File.IsOpen()) {
        return result;
    }
    result.Opened = true;
    // The extra record is the header in slot 0. With 53-byte records the cap is 65536 * 53 =
    // 3473408 bytes, however large the file is.
    const std::int64_t size = std::min(opened.File.Size(), (MaxIndexRecords + 1) * recordSize);
    result.Bytes.resize(static_cast<std::size_t>(size));
    // Shrinks the buffer to what was really read; otherwise the zero bytes after a short read
    // would count as records.
    result.Bytes.resize(opened.File.ReadAt(0, result.Bytes.data(), result.Bytes.size()));
    return result;
}

// One whole record, the header, is enough: an index listing nothing is still readable.
bool MasterReadable(const IndexBytes& file) {
    return file.Opened && file.Bytes.size() >= static_cast<std::size_t>(MasterRecordSize);
}

bool EmasterReadable(const IndexBytes& file) {
    return file.Opened && file.Bytes.size() >= static_cast<std::size_t>(EmasterRecordSize);
}

bool XmasterReadable(const IndexBytes& file) {
    // The size is tested first, so memcmp does not run on an empty or truncated buffer.
    return file.Opened && file.Bytes.size() >= static_cast<std::size_t>(XmasterRecordSize) &&
           std::memcmp(file.Bytes.data(), XmasterMagic.data(), XmasterMagic.size()) == 0;
}

std::int64_t ListedRecords(const IndexBytes& file, std::int64_t count, std::int64_t recordSize) {
    // The division drops a partial last record and the 1 is the header: 232 bytes of 53-byte
    // records give 4 - 1 = 3, so a header count of 10 yields 3. An empty buffer gives -1, which
    // the max below turns into 0.
    const std::int64_t present = static_cast<std::int64_t>(file.Bytes.size()) / recordSize - 1;
    return std::max<std::int64_t>(0, std::min(count, present));
}

// A negative count claims as many records as its 16 bits say (-1: 65535), as the walk reads it.
std::int64_t MasterRecords(const IndexBytes& file) {
    return ListedRecords(file, DecodeMasterHeader(file.Bytes.data()).ListedCount(), MasterRecordSize);
}
std::int64_t EmasterRecords(const IndexBytes& file) {
    return ListedRecords(file, LoadU16Le(file.Bytes.data()), EmasterRecordSize);
}
std::int64_t XmasterRecords(const IndexBytes& file) {
    return ListedRecords(file, LoadU16Le(file.Bytes.data() + 10), XmasterRecordSize);
}

std::string MasterSymbolForPairing(const MasterEntry& entry) {
    std::string text(entry.DataServiceUse.data(), 14);
    // Without a NUL, find returns npos and substr keeps all 14 characters.
    text = text.substr(0, text.find('\0'));
    return TrimTrailingBlanks(text);
}

SecurityEntry FromMaster(const MasterEntry& entry, std::int32_t record) {
    SecurityEntry security;
    security.Index = SecurityIndex::Master;
    security.Record = record;
    security.Entry = entry;
    security.Symbol = EntrySymbol(entry);
    security.Name = EntryIssueName(entry);
    return security;
}

SecurityEntry FromEmaster(const EmasterRecord& record, std::int32_t number) {
    SecurityEntry security;
    security.Index = SecurityIndex::Emaster;
    security.Record = number;
    security.EmasterRecord = number;
    security.Symbol = TrimTrailingBlanks(record.Symbol);
    security.Name = TrimTrailingBlanks(record.ShortName);
    security.LongName = TrimTrailingBlanks(record.LongName);
    security.FieldBits = record.FieldBits;
    MasterEntry& entry = security.Entry;
    entry.FileNumber = record.FileNumber;
    // Both fields are signed bytes, so larger values stop at 127 instead of turning negative.
    // Seven fields give a length of 28; from 32 fields on the length stays at 127 and is no longer
    // four times the count.
    entry.FieldCount = static_cast<std::int8_t>(std::min<int>(record.FieldCount, 127));
    entry.RecordLength = static_cast<std::int8_t>(std::min<int>(4 * record.FieldCount, 127));
    PadInto(record.ShortName, entry.IssueName);
    PadInto(record.Symbol, entry.DataServiceUse);
    entry.FirstDate = SoundDate(record.FirstDate);
    entry.LastDate = SoundDate(record.LastDate);
    entry.DataFormat = record.Periodicity;
    return security;
}

SecurityEntry FromXmaster(const XmasterRecord& record, std::int32_t number) {
    SecurityEntry security;
    security.Index = SecurityIndex::Xmaster;
    security.Record = number;
    security.Symbol = TrimTrailingBlanks(record.Symbol);
    security.Name = TrimTrailingBlanks(record.Name);
    security.FieldBits = record.FieldBits;
    MasterEntry& entry = security.Entry;
    entry.FileNumber = record.FileNumber;
    // No clamp is needed here: eight bits name at most 8 fields, or 32 bytes. Bits 0x1F name five
    // fields, giving a record length of 20.
    const int fields = FieldCountOfBits(record.FieldBits);
    entry.FieldCount = static_cast<std::int8_t>(fields);
    entry.RecordLength = static_cast<std::int8_t>(4 * fields);
    PadInto(record.Name, entry.IssueName);
    PadInto(record.Symbol, entry.DataServiceUse);
    entry.FirstDate = FileDateFromYyyymmdd(record.FirstDate);
    entry.LastDate = FileDateFromYyyymmdd(record.LastDate);
    entry.DataFormat = record.Periodicity;
    return security;
}

}  // namespace qfile::records
