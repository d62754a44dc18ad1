/*
 * Finds one security, opens its data file and reads bars from it. Locate or LocateListed sets the
 * index entry, directory and layout; OpenDataFile needs those and sets the file, its header and
 * the bar count that limits later reads. Open and OpenListed run both steps with a check of the
 * record shape between them. ReadSlice and ReadBars share Decode, ReadRecords returns bytes
 * undecoded, and FindBarByDate probes single records. Record 0 of a data file is its header, so
 * bar n is record n + 1.
 */
#include "qfile/opened_security.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"

namespace qfile {
namespace {

// Records read per call while reading bars: 4096 of at most 76 bytes.
constexpr std::int32_t RecordsPerRead = 4096;

// The cast comes before the multiplication so that the product is computed in 64 bits. With
// 28-byte records, bar 0 is record 1 at offset 28.
std::int64_t RecordOffset(std::int32_t record, int recordLength) {
    return static_cast<std::int64_t>(record) * recordLength;
}

std::size_t SourceInfoSizeFor(const SecurityEntry& security) {
    return security.Index == SecurityIndex::Master ? SourceInfoBlockSize : SourceInfoExtendedSize;
}

void StoreSourceInfo(QuoteSeries& series, const SecurityEntry& security, const FieldLayout& layout) {
    std::uint8_t* block = series.SourceInfo;
    EncodeMasterEntryMachineDates(security.Entry, block);
    std::uint8_t* p = block + MasterRecordSize;
    for (const auto* numbers : {&layout.Column, &layout.Display, &layout.Input}) {
        for (std::int16_t value : *numbers) {
            StoreI16Le(p, value);
            p += 2;
        }
    }
    // The test goes by the block's size, not by the security's index: a larger block kept from an
    // earlier security has its extension rewritten for a MASTER security too, so nothing of the
    // earlier one stays.
    if (series.SourceInfoSize >= SourceInfoExtendedSize) {
        std::uint8_t* extension = block + SourceInfoBlockSize;
        std::fill(extension, block + SourceInfoExtendedSize, 0);
        StoreU16Le(extension, security.Entry.FileNumber);
        extension[2] = static_cast<std::uint8_t>(security.Index);
        extension[3] = security.FieldBits;
    }
}

// The record's DATE and TIME as machine floats; a kind the layout lacks reads 0.0.
struct RecordKey {
    float Date = 0.0F;
    float Time = 0.0F;
};

// Orders by date, then by time when the dates are equal. A not-a-number date (exponent byte 1 with
// a nonzero mantissa decodes to one) is unequal to everything but neither less nor greater, so the
// result is 0.
int CompareKeys(const RecordKey& a, const RecordKey& b) {
    if (a.Date != b.Date) {
        return a.Date < b.Date ? -1 : (a.Date > b.Date ? 1 : 0);
    }
    return a.Time < b.Time ? -1 : (a.Time > b.Time ? 1 : 0);
}

// Columns count from 1 and take four bytes each: column 3 is bytes 8 to 11. Column 0 marks a
// missing kind.
float FieldOf(const std::uint8_t* record, std::int16_t column) {
    return column == 0 ? 0.0F : MbfToFloat(record + 4 * (column - 1));
}

}  // namespace

QfStatus OpenedSecurity::Open(std::string_view directory, std::string_view key) {
    const DirectoryListingScope listings;
    QfStatus status = Locate(directory, key);
    if (!Failed(status)) {
        status = CheckRecordShape(m_security.Entry, m_layout);
    }
    if (!Failed(status)) {
        status = OpenDataFile();
    }
    // OpenDataFile can fail with the file already open, when it is too short for its header. Close
    // leaves the entry, directory and layout set.
    if (Failed(status)) {
        Close();
    }
    return status;
}

// Closes first, so that the bar count of an earlier security is not used with the new entry. The
// layout is loaded from the directory FindSecurity returns.
QfStatus OpenedSecurity::Locate(std::string_view directory, std::string_view key) {
    Close();
    const DirectoryListingScope listings;
    const QfStatus status = FindSecurity(directory, key, m_security, m_directory);
    if (Failed(status)) {
        return status;
    }
    m_directory = WithTrailingSlash(m_directory);
    return LoadSecurityLayout(m_directory, m_security, m_layout);
}

QfStatus OpenedSecurity::LocateListed(std::string_view entryDirectory, const SecurityEntry& security,
                                      LayoutSource* source) {
    Close();
    m_security = security;
    m_directory = WithTrailingSlash(entryDirectory);
    return LoadSecurityLayout(m_directory, m_security, m_layout, source);
}

QfStatus OpenedSecurity::OpenListed(std::string_view entryDirectory, const SecurityEntry& security) {
    const DirectoryListingScope listings;
    QfStatus status = LocateListed(entryDirectory, security);
    if (Failed(status)) {
        return status;
    }
    status = CheckRecordShape(m_security.Entry, m_layout);
    if (Failed(status)) {
        return status;
    }
    status = OpenDataFile();
    if (Failed(status)) {
        Close();
    }
    return status;
}

QfStatus OpenedSecurity::OpenDataFile() {
    std::vector<std::uint8_t> none;
    return OpenDataFile(none, false);
}

QfStatus OpenedSecurity::OpenDataFile(std::vector<std::uint8_t>& records) {
    return OpenDataFile(records, true);
}

QfStatus OpenedSecurity::OpenDataFile(std::vector<std::uint8_t>& records, bool withRecords) {
    m_data.Close();
    records.clear();
    OpenResult opened =
        OpenNoCase(m_directory, SecurityFileName(m_security.FileNumber(), m_security.DataExtension()));
    if (!opened.File.IsOpen()) {
        return QfStatus::FileOpen;
    }
    m_data = std::move(opened.File);
    m_dataPath = std::move(opened.Path);
    m_dataSize = m_data.Size();
    const int length = m_security.Entry.RecordLength;
    // Record 0 must be able to hold the header's four bytes. With shorter records the header alone
    // is read and records stays empty.
    withRecords = withRecords && length >= 4;
    // The header alone, or the header record and every record a header count can name in one read.
    const std::int64_t want = withRecords ? std::min(m_dataSize, RecordOffset(65536, length)) : 4;
    std::uint8_t firstFour[4];
    std::size_t got = 0;
    if (withRecords) {
        records.resize(static_cast<std::size_t>(std::max<std::int64_t>(want, 0)));
        got = m_data.ReadAt(0, records.data(), records.size());
        std::copy_n(records.data(), std::min<std::size_t>(got, 4), firstFour);
    } else {
        got = m_data.ReadWholeAt(0, firstFour, sizeof firstFour) ? sizeof firstFour : 0;
    }
    if (got < sizeof firstFour) {
        records.clear();
        return QfStatus::FileRead;
    }
    m_header = DecodeDataFileHeader(firstFour);
    m_bars = PresentBars(m_header, m_dataSize, length);
    if (withRecords) {
        // No more than were read (a file that shrank meanwhile holds fewer).
        const auto size = static_cast<std::size_t>(length);
        // One whole record is the header. With 28-byte records and 2,828 bytes read, whole is 101
        // and held is at most 100.
        const std::size_t whole = got / size;
        const std::size_t held =
            std::min<std::size_t>(static_cast<std::size_t>(m_bars), whole > 0 ? whole - 1 : 0);
        // Moves the bars down over the header record, so bar 0 starts at byte 0. std::copy allows
        // this overlap because the destination begins before the source.
        if (held > 0) {
            std::copy(records.begin() + length,
                      records.begin() + static_cast<std::ptrdiff_t>((held + 1) * size), records.begin());
        }
        records.resize(held * size);
    }
    return QfStatus::Success;
}

// Resets what OpenDataFile sets. With m_bars at 0, ReadBars, ReadRecords and FindBarByDate return
// before they touch the file.
void OpenedSecurity::Close() {
    m_data.Close();
    m_dataPath.clear();
    m_header = DataFileHeader{};
    m_bars = 0;
    m_dataSize = 0;
}

QfStatus OpenedSecurity::Describe(QuoteSeries& series, std::string_view key) const {
    const std::size_t infoSize = SourceInfoSizeFor(m_security);
    // A block already large enough is used again. Otherwise pointer and size are cleared before
    // the allocation, so FreeSeries does not meet a freed pointer.
    if (series.SourceInfoSize < infoSize || series.SourceInfo == nullptr) {
        std::free(series.SourceInfo);
        series.SourceInfo = nullptr;
        series.SourceInfoSize = 0;
        series.SourceInfo = static_cast<std::uint8_t*>(SeriesCalloc(1, infoSize));
        if (series.SourceInfo == nullptr) {
            FreeSeries(series);
            return QfStatus::Malloc;
        }
        series.SourceInfoSize = static_cast<std::uint16_t>(infoSize);
    }
    series.SourceFormat = SourceFormatCT;
    series.TotalBars = m_bars;
    series.Directory = m_directory;
    series.Key = std::string(key);
    StoreSourceInfo(series, m_security, m_layout);
    return QfStatus::Success;
}

// Works in chunks of RecordsPerRead: 10,000 bars take reads of 4096, 4096 and 1808 records. The
// caller must have limited start and n to the bars present. The value function looks into the
// current record's numbers, so store must use it before returning.
template <typename Store>
std::int32_t OpenedSecurity::Decode(std::int32_t start, std::int32_t n, Store store) {
    const int length = m_security.Entry.RecordLength;
    const int fields = m_security.Entry.FieldCount;
    const FieldLayout& layout = m_layout;
    const bool hasDate = layout.Has(FieldDate);
    const bool hasTime = layout.Has(FieldTime);
    // Field 0 stands for a kind the file lacks.
    std::uint32_t values[MaxRecordFields + 1];
    // Columns index this array directly, so a kind with column 0 fetches this -1.0 without a test.
    values[0] = std::bit_cast<std::uint32_t>(-1.0F);
    auto value = [&](FieldKind kind) { return std::bit_cast<float>(values[layout.Column[kind]]); };
    // Bars of one day follow each other (intraday files hold hundreds): convert each date once.
    std::uint32_t lastDateBits = 0;
    DayNumber lastDay = 0;
    bool haveLastDay = false;

    std::int32_t done = 0;
    while (done < n) {
        const std::int32_t chunk = std::min(n - done, RecordsPerRead);
        m_records.resize(static_cast<std::size_t>(chunk) * static_cast<std::size_t>(length));
        const std::size_t got =
            m_data.ReadAt(RecordOffset(start + done + 1, length), m_records.data(), m_records.size());
        const auto whole = static_cast<std::int32_t>(got / static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < whole; ++i) {
            const std::uint8_t* record = m_records.data() + static_cast<std::size_t>(i) * length;
            for (int k = 1; k <= fields; ++k) {
                values[k] = MbfBitsToIeeeBits(LoadU32Le(record + 4 * (k - 1)));
            }
            // A security without DATE has no dates rather than a day made from -1.0.
            DayNumber day = 0;
            if (hasDate) {
                const std::uint32_t dateBits = values[layout.Column[FieldDate]];
                // Compares bit patterns, not floats. haveLastDay makes sure the first record is
                // converted even when its date bits equal the initial 0.
                if (!haveLastDay || dateBits != lastDateBits) {
                    lastDay = DayNumberFromFileDate(std::bit_cast<float>(dateBits));
                    lastDateBits = dateBits;
                    haveLastDay = true;
                }
                day = lastDay;
            }
            const TimeOfDay time = hasTime ? TimeOfDayFromFileTime(value(FieldTime)) : 0;
            store(done + i, day, time, value);
        }
        done += whole;
        if (whole < chunk) {
            break;
        }
    }
    return done;
}

QfStatus OpenedSecurity::ReadSlice(QuoteSeries& series, std::int32_t start, std::int16_t count) {
    if (start < 0 || count < 0) {
        return QfStatus::InvalidParm;
    }
    if (count == 0) {
        return QfStatus::Success;
    }
    if (start > m_bars - 1) {
        return QfStatus::RecordNotFound;
    }
    // With 100 bars, start 90, count 50 and a Capacity of 20, n is 10. It never exceeds count, so
    // the cast to 16 bits below loses nothing.
    const std::int32_t n = std::min<std::int32_t>({count, series.Capacity, m_bars - start});
    std::int32_t read = 0;
    if (n > 0) {
        read = Decode(start, n, [&series](std::int32_t i, DayNumber day, TimeOfDay time, const auto& value) {
            series.Date.At(i) = day;
            series.Time.At(i) = time;
            series.Open.At(i) = value(FieldOpen);
            series.High.At(i) = value(FieldHigh);
            series.Low.At(i) = value(FieldLow);
            series.Close.At(i) = value(FieldClose);
            series.Volume.At(i) = value(FieldVol);
            series.OpenInterest.At(i) = value(FieldOI);
        });
    }
    return SetSeriesCount(series, static_cast<std::int16_t>(read));
}

// bars must have room for the smaller of count and Bars() - start. A missing price field comes
// back as -1.0, a missing date or time as 0.
std::int32_t OpenedSecurity::ReadBars(std::int32_t start, std::int32_t count, SeriesBar* bars) {
    if (start < 0 || count <= 0 || start >= m_bars) {
        return 0;
    }
    const std::int32_t n = std::min(count, m_bars - start);
    return Decode(start, n, [bars](std::int32_t i, DayNumber day, TimeOfDay time, const auto& value) {
        bars[i] = {day,
                   time,
                   value(FieldOpen),
                   value(FieldHigh),
                   value(FieldLow),
                   value(FieldClose),
                   value(FieldVol),
                   value(FieldOI)};
    });
}

std::int32_t OpenedSecurity::ReadRecords(std::int32_t start, std::int32_t count,
                                         std::vector<std::uint8_t>& records) {
    records.clear();
    if (start < 0 || count <= 0 || start >= m_bars || m_security.Entry.RecordLength <= 0) {
        return 0;
    }
    const auto length = static_cast<std::size_t>(m_security.Entry.RecordLength);
    const std::int32_t n = std::min(count, m_bars - start);
    records.resize(static_cast<std::size_t>(n) * length);
    const std::size_t got =
        m_data.ReadAt(RecordOffset(start + 1, static_cast<int>(length)), records.data(), records.size());
    const auto whole = static_cast<std::int32_t>(got / length);
    // Cuts off a partly read last record, leaving a multiple of RecordLength.
    records.resize(static_cast<std::size_t>(whole) * length);
    return whole;
}

// A binary search that reads one record per probe; the bars must ascend by date and time. With
// four bars and a target between bars 1 and 2 it probes 2, 1 and 2 again, then returns 2. Among
// bars with equal keys, the one probed first is returned.
std::int32_t OpenedSecurity::FindBarByDate(DayNumber day, TimeOfDay time, DayNumber* foundDay) const {
    const FieldLayout& layout = m_layout;
    const RecordKey target{FileDateFromDayNumber(day),
                           layout.Has(FieldTime) ? FileTimeFromTimeOfDay(time) : 0.0F};
    const int length = m_security.Entry.RecordLength;

    // No bar to probe: record 1 is missing or lies beyond what the header counts.
    if (m_bars == 0) {
        if (foundDay != nullptr) {
            *foundDay = 0;
        }
        return StatusCode(QfStatus::FileRead);
    }
    std::int32_t lo = 0;
    std::int32_t hi = m_bars - 1;
    std::int32_t previous = 0;
    std::int32_t result = 0;
    bool haveLast = false;
    RecordKey last;
    // The search halves its range each probe; the bound only guards against a file changing under it.
    for (int probe = 0; probe < 64; ++probe) {
        std::int32_t mid = (lo + hi + 1) / 2;
        // The same middle twice means the range cannot shrink further. If lo is still 0, bar 0 has
        // not been read, because rounding up keeps mid above it, so it gets the last probe. A
        // single bar comes here at once, as previous starts at 0.
        if (mid == previous) {
            if (lo != 0) {
                result = mid;
                break;
            }
            mid = 0;
        }
        std::uint8_t record[MaxRecordLength];
        if (!m_data.ReadWholeAt(RecordOffset(mid + 1, length), record, static_cast<std::size_t>(length))) {
            result = StatusCode(QfStatus::FileRead);
            break;
        }
        last = {FieldOf(record, layout.Column[FieldDate]), FieldOf(record, layout.Column[FieldTime])};
        haveLast = true;
        const int order = CompareKeys(last, target);
        if (order == 0 || mid == 0) {
            result = mid;
            break;
        }
        if (order > 0) {
            hi = mid;
        } else {
            lo = mid;
        }
        previous = mid;
        result = mid;
    }
    // With four bars and a target after them all, probes 2 and 3 end at bar 3, which is still
    // earlier, so the result is RecordNotFound. A negative result is left alone.
    if (result >= 0 && haveLast && CompareKeys(last, target) < 0) {
        result = StatusCode(QfStatus::RecordNotFound);
    }
    // This is the day of the last record read, filled in for RecordNotFound too.
    if (foundDay != nullptr) {
        *foundDay = haveLast ? DayNumberFromFileDate(last.Date) : 0;
    }
    return result;
}

}  // namespace qfile
