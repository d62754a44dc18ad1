#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qfile/data_file.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"
#include "qfile/quote_series.h"
#include "qfile/status.h"

namespace qfile {

// One bar as read, for a compact array of bars.
struct SeriesBar {
    DayNumber Date = 0;
    TimeOfDay Time = 0;
    float Open = 0.0F;
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
    float Volume = 0.0F;
    float OpenInterest = 0.0F;
};

// One bar as its record holds it: each field the file's number as a machine float (dates YYYMMDD,
// times HHMMSS, so a date no calendar knows stays as it is); a kind the layout lacks reads 0.
struct FileBar {
    float Date = 0.0F;
    float Time = 0.0F;
    float Open = 0.0F;
    float High = 0.0F;
    float Low = 0.0F;
    float Close = 0.0F;
    float Volume = 0.0F;
    float OpenInterest = 0.0F;
};

// Decodes the raw records of one layout into FileBars.
class RecordDecoder {
  public:
    explicit RecordDecoder(const FieldLayout& layout) {
        for (std::size_t kind = 0; kind < m_offsets.size(); ++kind) {
            const std::int16_t column = layout.Column[kind];
            m_offsets[kind] = column == 0 ? -1 : 4 * (column - 1);
        }
    }

    void operator()(const std::uint8_t* record, FileBar& bar) const {
        auto field = [&](FieldKind kind) {
            const int offset = m_offsets[kind];
            return offset < 0 ? 0.0F : std::bit_cast<float>(MbfBitsToIeeeBits(LoadU32Le(record + offset)));
        };
        bar.Date = field(FieldDate);
        bar.Time = field(FieldTime);
        bar.Open = field(FieldOpen);
        bar.High = field(FieldHigh);
        bar.Low = field(FieldLow);
        bar.Close = field(FieldClose);
        bar.Volume = field(FieldVol);
        bar.OpenInterest = field(FieldOI);
    }

  private:
    std::array<int, FieldKindCount> m_offsets{};
};

// A security found once: its index entry, the directory that holds its files, its field layout and
// its data file (F<n>.DAT, or F<n>.MWD for XMASTER), open for reading. Any slice of its bars is then
// read without looking anything up again; ReadSeries is this with one slice. The file is closed when
// the object goes. Move-only.
class OpenedSecurity {
  public:
    OpenedSecurity() = default;

    // Looks key up from directory as ReadSeries does (FindSecurity, so "@N" and EMASTER and XMASTER
    // securities too), loads its layout, checks its record shape and opens its data file. FileNotFound
    // or FileRead from the lookup, FileOpen for a layout or data file that cannot be opened, FileRead
    // for a record shape CheckRecordShape refuses or a data file shorter than its header's four bytes.
    // Its lookups share one listing of each directory (a DirectoryListingScope, which a caller that
    // opens many securities holds open around them all).
    QfStatus Open(std::string_view directory, std::string_view key);
    // The same for a security an index of entryDirectory lists, without a lookup.
    QfStatus OpenListed(std::string_view entryDirectory, const SecurityEntry& security);
    // The layout alone for a security an index of entryDirectory lists, as Locate finds it; source,
    // when given, is told where the layout came from or why there is none.
    QfStatus LocateListed(std::string_view entryDirectory, const SecurityEntry& security,
                          LayoutSource* source = nullptr);
    // The first half of Open: the lookup and the layout alone, with no judgment of the record shape and
    // the data file left closed (a report on files that may not be readable). OpenDataFile then opens
    // the data file and reads its header: FileOpen when it cannot be opened, FileRead when it is
    // shorter than four bytes.
    QfStatus Locate(std::string_view directory, std::string_view key);
    QfStatus OpenDataFile();
    // The same, with the raw records of the bars (as ReadRecords(0, Bars()) reads them) read with the
    // header in one read; records is empty when the data file cannot be read.
    QfStatus OpenDataFile(std::vector<std::uint8_t>& records);
    void Close();
    bool IsOpen() const { return m_data.IsOpen(); }

    const SecurityEntry& Security() const { return m_security; }
    const MasterEntry& Entry() const { return m_security.Entry; }
    // The directory that holds the security's files, ending with "/".
    const std::string& Directory() const { return m_directory; }
    const FieldLayout& Layout() const { return m_layout; }
    const DataFileHeader& Header() const { return m_header; }
    const std::string& DataPath() const { return m_dataPath; }
    // The bars the data file holds: its header's count, but no more than its whole records.
    std::int32_t Bars() const { return m_bars; }
    // The data file's size in bytes when it was opened (0 while it is not open).
    std::int64_t DataFileSize() const { return m_dataSize; }

    // What ReadSeries with a count of 0 sets: TotalBars, Directory, Key, SourceFormat and SourceInfo.
    // Malloc when the SourceInfo block cannot be had (the series is then freed).
    QfStatus Describe(QuoteSeries& series, std::string_view key) const;
    // What ReadSeries then does: up to count bars (no more than the series' Capacity) from bar start
    // (0 = the oldest) into bars 0, 1, ... of the series, and the series' Count set to the bars read.
    // RecordNotFound when start is at or past Bars(), InvalidParm for a negative start or count; a count
    // of 0 reads nothing and changes nothing.
    QfStatus ReadSlice(QuoteSeries& series, std::int32_t start, std::int16_t count);
    // Up to count bars from bar start into bars[0], bars[1], ...; returns how many were read (none for
    // a start outside the bars, fewer when the file ends sooner than it did when it was opened).
    std::int32_t ReadBars(std::int32_t start, std::int32_t count, SeriesBar* bars);
    // The raw records of up to count bars from bar start into records (resized to the whole records
    // read, RecordLength bytes each); returns how many were read, as ReadBars does. Decoder() reads
    // them by the security's layout.
    std::int32_t ReadRecords(std::int32_t start, std::int32_t count, std::vector<std::uint8_t>& records);
    RecordDecoder Decoder() const { return RecordDecoder(m_layout); }
    // FindBarByDate on this security's data file.
    std::int32_t FindBarByDate(DayNumber day, TimeOfDay time, DayNumber* foundDay = nullptr) const;

  private:
    QfStatus OpenDataFile(std::vector<std::uint8_t>& records, bool withRecords);
    // Reads records start .. start + n - 1 and hands each bar to store(i, day, time, value), value(kind)
    // giving a field's value (-1.0 for a kind the layout lacks); returns the number of whole records
    // read.
    template <typename Store>
    std::int32_t Decode(std::int32_t start, std::int32_t n, Store store);

    SecurityEntry m_security;
    std::string m_directory;
    FieldLayout m_layout;
    PosixFile m_data;
    std::string m_dataPath;
    DataFileHeader m_header;
    std::int32_t m_bars = 0;
    std::int64_t m_dataSize = 0;
    std::vector<std::uint8_t> m_records;  // the record buffer, kept from one read to the next
};

}  // namespace qfile
