/*
 * Reads data file headers, settles which column holds which field of a security, and serves bar
 * slices and date lookups by directory and key. ReadSeries and FindBarByDate each open their own
 * OpenedSecurity for the one call, so they share no state between calls. The layout, record shape
 * and bar count helpers work on values handed to them and report bad input through their result.
 */
#include "qfile/data_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/opened_security.h"
#include "qfile/posix_file.h"

namespace qfile {

DataFileHeader DecodeDataFileHeader(const std::uint8_t* firstFourBytes) {
    DataFileHeader header;
    header.Reserved = LoadU16Le(firstFourBytes);
    header.LastRecord = LoadU16Le(firstFourBytes + 2);
    return header;
}

// The caller's header is assigned only after all four bytes have arrived, so a failed open or a
// short file leaves it as it was.
QfStatus ReadDataFileHeader(const std::string& path, DataFileHeader& header) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return QfStatus::FileOpen;
    }
    std::uint8_t firstFour[4];
    const std::size_t got = std::fread(firstFour, 1, sizeof firstFour, file);
    std::fclose(file);
    if (got != sizeof firstFour) {
        return QfStatus::FileRead;
    }
    header = DecodeDataFileHeader(firstFour);
    return QfStatus::Success;
}

// For entries outside the Master index, a present DOP file takes precedence over the field bits.
QfStatus LoadSecurityLayout(std::string_view entryDirectory, const SecurityEntry& security,
                            FieldLayout& layout, LayoutSource* source) {
    if (security.Index == SecurityIndex::Master) {
        return LoadFieldLayout(entryDirectory, security.Entry, layout, source);
    }
    const bool hasDop = OpenNoCase(entryDirectory, SecurityFileName(security.FileNumber(), "DOP")).Present;
    const std::uint8_t bits = security.FieldBits;
    if (!hasDop && bits != 0) {
        // Emaster bits count only when they agree with the entry: bits that stand for five fields
        // beside a FieldCount of 7 fall through to LoadFieldLayout.
        if (security.Index == SecurityIndex::Xmaster ||
            (security.Index == SecurityIndex::Emaster &&
             FieldCountOfBits(bits) == security.Entry.FieldCount)) {
            layout = FieldLayoutFromBits(bits);
            if (source != nullptr) {
                *source = {LayoutOrigin::FieldBits, {}};
            }
            return QfStatus::Success;
        }
    }
    // With neither source, an Xmaster layout fails here instead of reaching LoadFieldLayout;
    // source is still filled in, so the caller can tell why.
    if (!hasDop && security.Index == SecurityIndex::Xmaster) {
        if (source != nullptr) {
            *source = {LayoutOrigin::NoFieldBits, {}};
        }
        return QfStatus::FileOpen;
    }
    return LoadFieldLayout(entryDirectory, security.Entry, layout, source);
}

QfStatus CheckRecordShape(const MasterEntry& entry, const FieldLayout& layout) {
    const int length = entry.RecordLength;
    const int fields = entry.FieldCount;
    // Each field takes four bytes, so seven fields need a record of at least 28; a longer record
    // passes.
    if (length < 4 || length > MaxRecordLength || fields < 0 || fields > MaxRecordFields ||
        4 * fields > length) {
        return QfStatus::FileRead;
    }
    for (std::int16_t column : layout.Column) {
        if (column < 0 || column > fields) {
            return QfStatus::FileRead;
        }
    }
    return QfStatus::Success;
}

// The smaller of the header's count and what the file holds. With 28-byte records, 300 bytes make
// 10 whole records, 9 after the header record, so a header claiming 12 bars yields 9.
std::int32_t PresentBars(const DataFileHeader& header, std::int64_t fileSize, int recordLength) {
    if (recordLength <= 0 || fileSize <= 0) {
        return 0;
    }
    const std::int64_t wholeRecords = fileSize / recordLength;
    const std::int64_t recordsAfterHeader = wholeRecords > 0 ? wholeRecords - 1 : 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(header.HeaderBars(), recordsAfterHeader));
}

QfStatus ReadSeries(QuoteSeries& series, std::string_view directory, std::string_view key, std::int32_t start,
                    std::int16_t count) {
    if (start < 0 || count < 0) {
        return QfStatus::InvalidParm;
    }
    OpenedSecurity security;
    QfStatus status = security.Open(directory, key);
    if (!Failed(status)) {
        status = security.Describe(series, key);
    }
    // A count of zero is a valid request: the series is described, but no bars are read.
    if (Failed(status) || count == 0) {
        return status;
    }
    return security.ReadSlice(series, start, count);
}

std::int32_t FindBarByDate(std::string_view directory, std::string_view key, DayNumber day, TimeCode time,
                           DayNumber* foundDay) {
    OpenedSecurity security;
    const QfStatus status = security.Open(directory, key);
    if (Failed(status)) {
        // Failures share the return value with the search result, so callers must tell status
        // codes from bar positions.
        return StatusCode(status);
    }
    return security.FindBarByDate(day, TimeOfDayFromTimeCode(time), foundDay);
}

std::optional<SeriesSource> DecodeSourceInfo(const QuoteSeries& series) {
    if (series.SourceInfo == nullptr || series.SourceInfoSize < SourceInfoBlockSize) {
        return std::nullopt;
    }
    SeriesSource source;
    source.Entry = DecodeMasterEntryMachineDates(series.SourceInfo);
    const std::uint8_t* p = series.SourceInfo + MasterRecordSize;
    // The order of this list is the byte order of the block: all Column numbers, then Display,
    // then Input, two bytes each.
    for (auto* numbers : {&source.Layout.Column, &source.Layout.Display, &source.Layout.Input}) {
        for (std::int16_t& value : *numbers) {
            value = LoadI16Le(p);
            p += 2;
        }
    }
    // A shorter block is still accepted; Index and FieldBits then keep their defaults.
    if (series.SourceInfoSize >= SourceInfoExtendedSize) {
        const std::uint8_t* extension = series.SourceInfo + SourceInfoBlockSize;
        source.Entry.FileNumber = LoadU16Le(extension);
        // Values above 2 are clamped to 2 before the cast.
        source.Index = static_cast<SecurityIndex>(std::min<std::uint8_t>(extension[2], 2));
        source.FieldBits = extension[3];
    }
    return source;
}

}  // namespace qfile
