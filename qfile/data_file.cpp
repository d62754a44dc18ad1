#include "qfile/data_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"
#include "qfile/posix_file.h"

namespace qfile {
namespace {

// Everything a read needs to know about a security before it touches its bars.
struct OpenedSecurity {
    SecurityEntry Security;
    MasterEntry Entry;
    std::string Directory;
    FieldLayout Layout;
    PosixFile Data;
    DataFileHeader Header;
    std::int32_t Bars = 0;  // bars present in the file
};

QfStatus OpenSecurity(std::string_view directory, std::string_view key, OpenedSecurity& security) {
    // The walk, the layout and the data file share one listing of each directory.
    const DirectoryListingScope listings;
    QfStatus status = FindSecurity(directory, key, security.Security, security.Directory);
    if (Failed(status)) {
        return status;
    }
    security.Entry = security.Security.Entry;
    status = LoadSecurityLayout(security.Directory, security.Security, security.Layout);
    if (Failed(status)) {
        return status;
    }
    status = CheckRecordShape(security.Entry, security.Layout);
    if (Failed(status)) {
        return status;
    }
    security.Data = OpenNoCase(security.Directory,
                               SecurityFileName(security.Entry.FileNumber, security.Security.DataExtension()))
                        .File;
    if (!security.Data.IsOpen()) {
        return QfStatus::FileOpen;
    }
    std::uint8_t firstFour[4];
    if (!security.Data.ReadWholeAt(0, firstFour, sizeof firstFour)) {
        return QfStatus::FileRead;
    }
    security.Header = DecodeDataFileHeader(firstFour);
    security.Bars = PresentBars(security.Header, security.Data.Size(), security.Entry.RecordLength);
    return QfStatus::Success;
}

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

int CompareKeys(const RecordKey& a, const RecordKey& b) {
    if (a.Date != b.Date) {
        return a.Date < b.Date ? -1 : (a.Date > b.Date ? 1 : 0);
    }
    return a.Time < b.Time ? -1 : (a.Time > b.Time ? 1 : 0);
}

float FieldOf(const std::uint8_t* record, std::int16_t column) {
    return column == 0 ? 0.0F : MbfToFloat(record + 4 * (column - 1));
}

}  // namespace

DataFileHeader DecodeDataFileHeader(const std::uint8_t* firstFourBytes) {
    DataFileHeader header;
    header.Reserved = LoadU16Le(firstFourBytes);
    header.LastRecord = LoadU16Le(firstFourBytes + 2);
    return header;
}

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

QfStatus LoadSecurityLayout(std::string_view entryDirectory, const SecurityEntry& security,
                            FieldLayout& layout) {
    if (security.Index == SecurityIndex::Master) {
        return LoadFieldLayout(entryDirectory, security.Entry, layout);
    }
    const bool hasDop = OpenNoCase(entryDirectory, SecurityFileName(security.FileNumber(), "DOP")).Present;
    const std::uint8_t bits = security.FieldBits;
    if (!hasDop && bits != 0) {
        if (security.Index == SecurityIndex::Xmaster ||
            (security.Index == SecurityIndex::Emaster &&
             FieldCountOfBits(bits) == security.Entry.FieldCount)) {
            layout = FieldLayoutFromBits(bits);
            return QfStatus::Success;
        }
    }
    if (!hasDop && security.Index == SecurityIndex::Xmaster) {
        return QfStatus::FileOpen;
    }
    return LoadFieldLayout(entryDirectory, security.Entry, layout);
}

QfStatus CheckRecordShape(const MasterEntry& entry, const FieldLayout& layout) {
    const int length = entry.RecordLength;
    const int fields = entry.FieldCount;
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
    QfStatus status = OpenSecurity(directory, key, security);
    if (Failed(status)) {
        return status;
    }

    const std::size_t infoSize = SourceInfoSizeFor(security.Security);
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
    series.TotalBars = security.Bars;
    series.Directory = security.Directory;
    series.Key = std::string(key);
    StoreSourceInfo(series, security.Security, security.Layout);

    if (count == 0) {
        return QfStatus::Success;
    }
    const std::int32_t wanted = std::min<std::int32_t>(count, series.Capacity);
    if (start > security.Bars - 1) {
        return QfStatus::RecordNotFound;
    }
    const int length = security.Entry.RecordLength;
    const std::int32_t n = std::min<std::int32_t>(wanted, security.Bars - start);
    std::int32_t read = 0;
    if (n > 0) {
        std::vector<std::uint8_t> records(static_cast<std::size_t>(n) * static_cast<std::size_t>(length));
        const std::size_t got =
            security.Data.ReadAt(RecordOffset(start + 1, length), records.data(), records.size());
        read = static_cast<std::int32_t>(got / static_cast<std::size_t>(length));

        const FieldLayout& layout = security.Layout;
        const int fields = security.Entry.FieldCount;
        // Field 0 stands for a kind the file lacks.
        std::uint32_t values[MaxRecordFields + 1];
        values[0] = std::bit_cast<std::uint32_t>(-1.0F);
        // Bars of one day follow each other (intraday files hold hundreds): convert each date once.
        std::uint32_t lastDateBits = 0;
        DayNumber lastDay = 0;
        bool haveLastDay = false;
        for (std::int32_t i = 0; i < read; ++i) {
            const std::uint8_t* record = records.data() + static_cast<std::size_t>(i) * length;
            for (int k = 1; k <= fields; ++k) {
                values[k] = MbfBitsToIeeeBits(LoadU32Le(record + 4 * (k - 1)));
            }
            auto value = [&](FieldKind kind) { return std::bit_cast<float>(values[layout.Column[kind]]); };
            // A security without DATE has no dates rather than a day made from -1.0.
            if (layout.Has(FieldDate)) {
                const std::uint32_t dateBits = values[layout.Column[FieldDate]];
                if (!haveLastDay || dateBits != lastDateBits) {
                    lastDay = DayNumberFromFileDate(std::bit_cast<float>(dateBits));
                    lastDateBits = dateBits;
                    haveLastDay = true;
                }
                series.Date.At(i) = lastDay;
            } else {
                series.Date.At(i) = 0;
            }
            series.Time.At(i) = layout.Has(FieldTime) ? TimeCodeFromFileTime(value(FieldTime)) : 0;
            series.Open.At(i) = value(FieldOpen);
            series.High.At(i) = value(FieldHigh);
            series.Low.At(i) = value(FieldLow);
            series.Close.At(i) = value(FieldClose);
            series.Volume.At(i) = value(FieldVol);
            series.OpenInterest.At(i) = value(FieldOI);
        }
    }
    security.Data.Close();
    return SetSeriesCount(series, static_cast<std::int16_t>(read));
}

std::int32_t FindBarByDate(std::string_view directory, std::string_view key, DayNumber day, TimeCode time,
                           DayNumber* foundDay) {
    OpenedSecurity security;
    const QfStatus status = OpenSecurity(directory, key, security);
    if (Failed(status)) {
        return StatusCode(status);
    }
    const FieldLayout& layout = security.Layout;
    const RecordKey target{FileDateFromDayNumber(day),
                           layout.Has(FieldTime) ? FileTimeFromTimeCode(time) : 0.0F};
    const int length = security.Entry.RecordLength;

    // No bar to probe: record 1 is missing or lies beyond what the header counts.
    if (security.Bars == 0) {
        if (foundDay != nullptr) {
            *foundDay = 0;
        }
        return StatusCode(QfStatus::FileRead);
    }
    std::int32_t lo = 0;
    std::int32_t hi = security.Bars - 1;
    std::int32_t previous = 0;
    std::int32_t result = 0;
    bool haveLast = false;
    RecordKey last;
    // The search halves its range each probe; the bound only guards against a file changing under it.
    for (int probe = 0; probe < 64; ++probe) {
        std::int32_t mid = (lo + hi + 1) / 2;
        if (mid == previous) {
            if (lo != 0) {
                result = mid;
                break;
            }
            mid = 0;
        }
        std::uint8_t record[MaxRecordLength];
        if (!security.Data.ReadWholeAt(RecordOffset(mid + 1, length), record,
                                       static_cast<std::size_t>(length))) {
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
    security.Data.Close();
    if (result >= 0 && haveLast && CompareKeys(last, target) < 0) {
        result = StatusCode(QfStatus::RecordNotFound);
    }
    if (foundDay != nullptr) {
        *foundDay = haveLast ? DayNumberFromFileDate(last.Date) : 0;
    }
    return result;
}

std::optional<SeriesSource> DecodeSourceInfo(const QuoteSeries& series) {
    if (series.SourceInfo == nullptr || series.SourceInfoSize < SourceInfoBlockSize) {
        return std::nullopt;
    }
    SeriesSource source;
    source.Entry = DecodeMasterEntryMachineDates(series.SourceInfo);
    const std::uint8_t* p = series.SourceInfo + MasterRecordSize;
    for (auto* numbers : {&source.Layout.Column, &source.Layout.Display, &source.Layout.Input}) {
        for (std::int16_t& value : *numbers) {
            value = LoadI16Le(p);
            p += 2;
        }
    }
    if (series.SourceInfoSize >= SourceInfoExtendedSize) {
        const std::uint8_t* extension = series.SourceInfo + SourceInfoBlockSize;
        source.Entry.FileNumber = LoadU16Le(extension);
        source.Index = static_cast<SecurityIndex>(std::min<std::uint8_t>(extension[2], 2));
        source.FieldBits = extension[3];
    }
    return source;
}

}  // namespace qfile
