#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"
#include "qfile/quote_series.h"
#include "qfile/status.h"

namespace qfile {

// A data record holds at most this many 4-byte fields.
inline constexpr int MaxRecordFields = 19;
inline constexpr int MaxRecordLength = 4 * MaxRecordFields;

// The first four bytes of F<n>.DAT's header record.
struct DataFileHeader {
    std::uint16_t Reserved = 0;
    // Records in the file, the header included, read unsigned: up to 65,534 bars.
    std::uint16_t LastRecord = 0;

    std::int32_t HeaderBars() const { return LastRecord > 0 ? LastRecord - 1 : 0; }
};

DataFileHeader DecodeDataFileHeader(const std::uint8_t* firstFourBytes);
// FileOpen when the file cannot be opened, FileRead when it is shorter than four bytes.
QfStatus ReadDataFileHeader(const std::string& path, DataFileHeader& header);

// The layout of a security whose files lie in entryDirectory: its F<n>.DOP (in any letter case) when
// present; otherwise, for an XMASTER security its field bitset, for an EMASTER one its bitset when
// that agrees with its field count, and else the standard layout of its entry. FileOpen when the DOP
// is present but unreadable, or when there is no layout to be had. source, when given, is told how.
QfStatus LoadSecurityLayout(std::string_view entryDirectory, const SecurityEntry& security,
                            FieldLayout& layout, LayoutSource* source = nullptr);

// Whether records of the entry's shape can be read with the layout: RecordLength 4..76, FieldCount
// 0..19, FieldCount fields fitting in RecordLength, every Column within FieldCount. FileRead when not.
QfStatus CheckRecordShape(const MasterEntry& entry, const FieldLayout& layout);

// Bars present in a data file of fileSize bytes: the header's count, but no more than the whole
// records that follow the header.
std::int32_t PresentBars(const DataFileHeader& header, std::int64_t fileSize, int recordLength);

// The security is looked up with FindSecurity, so key may name an EMASTER or XMASTER security or be
// "@N"; an XMASTER security's bars are read from F<n>.MWD.
//
// Reads up to count bars from bar start (0 = oldest) into bars 0, 1, ... of series. count 0 only
// refreshes TotalBars, Directory, Key, SourceFormat and SourceInfo. TotalBars counts the bars the file
// holds: the header's count, but no more than its whole records. A missing F<n>.DOP means the entry's
// standard layout. RecordNotFound when start is at or past TotalBars, InvalidParm for a negative
// start or count, FileRead for a record shape that CheckRecordShape refuses.
QfStatus ReadSeries(QuoteSeries& series, std::string_view directory, std::string_view key, std::int32_t start,
                    std::int16_t count);

// Index of the bar dated day at time (binary search), or a negative QfStatus; foundDay, when given,
// receives the date of the bar the search ended on. A two-second code cannot name an odd second:
// OpenedSecurity::FindBarByDate takes the whole time.
std::int32_t FindBarByDate(std::string_view directory, std::string_view key, DayNumber day, TimeCode time,
                           DayNumber* foundDay = nullptr);

// The description ReadSeries keeps in SourceInfo, decoded. For a security of EMASTER or XMASTER the
// block is SourceInfoExtendedSize bytes: the plain block's 101, then the file number (16 bits), the index
// and the field bitset, so that a number of 256 and up is kept whole.
inline constexpr int SourceInfoExtendedSize = SourceInfoBlockSize + 8;
struct SeriesSource {
    MasterEntry Entry;
    FieldLayout Layout;
    SecurityIndex Index = SecurityIndex::Master;
    std::uint8_t FieldBits = 0;
};
std::optional<SeriesSource> DecodeSourceInfo(const QuoteSeries& series);

}  // namespace qfile
