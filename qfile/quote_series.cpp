/*
 * Manages the storage behind a QuoteSeries, which takes one of two shapes: a single interleaved
 * block, or seven separate arrays when that block would be too large or cannot be had.
 * AllocateSeries picks the shape and points the columns into it, and FreeSeries later recognises
 * it from the stride of Open. Moves hand the pointers over and clear the source, so one series at
 * a time owns a block.
 */
#include "qfile/quote_series.h"

#include <cstdlib>
#include <utility>

namespace qfile {
namespace {

// Null selects std::calloc. The pointer is shared by all series and has no locking.
SeriesAllocator g_allocator = nullptr;

// Every member back to its cleared value, without releasing anything.
void ClearMembers(QuoteSeries& series) {
    // Pointers are simply dropped, so the storage must already be freed, handed to another series,
    // or not yet attached.
    series.Date = {};
    series.Time = {};
    series.Open = {};
    series.High = {};
    series.Low = {};
    series.Close = {};
    series.Volume = {};
    series.OpenInterest = {};
    series.Directory.clear();
    series.Key.clear();
    series.Count = 0;
    series.Capacity = 0;
    series.TotalBars = 0;
    series.SourceFormat = 0;
    series.SourceInfoSize = 0;
    series.SourceInfo = nullptr;
}

// Overwrites the pointers in the target without freeing them, so the target must hold no storage.
void TakeMembers(QuoteSeries& to, QuoteSeries& from) {
    to.Date = from.Date;
    to.Time = from.Time;
    to.Open = from.Open;
    to.High = from.High;
    to.Low = from.Low;
    to.Close = from.Close;
    to.Volume = from.Volume;
    to.OpenInterest = from.OpenInterest;
    to.Directory = std::move(from.Directory);
    to.Key = std::move(from.Key);
    to.Count = from.Count;
    to.Capacity = from.Capacity;
    to.TotalBars = from.TotalBars;
    to.SourceFormat = from.SourceFormat;
    to.SourceInfoSize = from.SourceInfoSize;
    to.SourceInfo = from.SourceInfo;
    ClearMembers(from);
}

// With stride 8 and index 5, bar 2 is Base[21]: byte 84, which is 2 * 32 + 20.
template <typename T>
SeriesColumn<T> Column(void* base, std::int16_t n, std::int16_t stride, std::int16_t index) {
    return SeriesColumn<T>{static_cast<T*>(base), n, stride, index};
}

}  // namespace

QuoteSeries::QuoteSeries(QuoteSeries&& other) noexcept {
    TakeMembers(*this, other);
}

QuoteSeries& QuoteSeries::operator=(QuoteSeries&& other) noexcept {
    if (this != &other) {
        // Must come before the take, which would otherwise overwrite the only pointers to the old
        // storage. The self-assignment test keeps a series from freeing its own bars.
        FreeSeries(*this);
        TakeMembers(*this, other);
    }
    return *this;
}

QuoteSeries::~QuoteSeries() {
    FreeSeries(*this);
}

// Can be changed while series exist, since their blocks are released with std::free whichever
// allocator supplied them.
void SetSeriesAllocator(SeriesAllocator allocator) {
    g_allocator = allocator;
}

void* SeriesCalloc(std::size_t count, std::size_t size) {
    return g_allocator != nullptr ? g_allocator(count, size) : std::calloc(count, size);
}

// The initial release also clears Directory, Key and SourceInfo, even when n is then refused, so
// callers fill those in afterwards.
QfStatus AllocateSeries(QuoteSeries& series, std::int16_t n) {
    // The series owns what it holds, so a second allocation releases the first instead of leaking it.
    FreeSeries(series);
    if (n <= 0) {
        return QfStatus::Malloc;
    }
    series.Count = n;
    series.Capacity = n;

    const std::size_t bars = static_cast<std::size_t>(n);
    // At 32 bytes a bar, 2031 bars take 64992 bytes and fit; 2032 take 65024 and go to separate
    // arrays.
    if (bars * InterleavedBarSize < static_cast<std::size_t>(InterleavedBlockLimit)) {
        // A refused block is not yet a failure: control falls through to the seven smaller
        // requests.
        if (void* block = SeriesCalloc(bars, InterleavedBarSize)) {
            series.Date = Column<DayNumber>(block, n, 8, 0);
            series.Time = Column<TimeOfDay>(block, n, 8, 1);
            series.Open = Column<float>(block, n, 8, 2);
            series.High = Column<float>(block, n, 8, 3);
            series.Low = Column<float>(block, n, 8, 4);
            series.Close = Column<float>(block, n, 8, 5);
            series.Volume = Column<float>(block, n, 8, 6);
            series.OpenInterest = Column<float>(block, n, 8, 7);
            return QfStatus::Success;
        }
    }

    // The first array holds each bar's DayNumber and TimeOfDay, 8 bytes a bar.
    void* arrays[7] = {};
    for (int i = 0; i < 7; ++i) {
        arrays[i] = SeriesCalloc(bars, i == 0 ? 8 : 4);
        if (arrays[i] == nullptr) {
            // The columns do not point at these arrays yet, so FreeSeries could not reach them;
            // they are released by hand.
            for (int j = i - 1; j >= 0; --j) {
                std::free(arrays[j]);
            }
            // Also undoes the Count and Capacity set above, leaving an empty series.
            ClearMembers(series);
            return QfStatus::Malloc;
        }
    }
    series.Date = Column<DayNumber>(arrays[0], n, 2, 0);
    series.Time = Column<TimeOfDay>(arrays[0], n, 2, 1);
    series.Open = Column<float>(arrays[1], n, 1, 0);
    series.High = Column<float>(arrays[2], n, 1, 0);
    series.Low = Column<float>(arrays[3], n, 1, 0);
    series.Close = Column<float>(arrays[4], n, 1, 0);
    series.Volume = Column<float>(arrays[5], n, 1, 0);
    series.OpenInterest = Column<float>(arrays[6], n, 1, 0);
    return QfStatus::Success;
}

void FreeSeries(QuoteSeries& series) {
    // Date.Base is the start of the allocation in both shapes. Time shares it and must not be
    // freed separately.
    std::free(series.Date.Base);
    // In the interleaved shape these bases all equal Date.Base, and freeing them would release the
    // block again. A cleared series has stride 0 and passes only null pointers to std::free.
    if (!series.IsInterleaved()) {
        std::free(series.Open.Base);
        std::free(series.High.Base);
        std::free(series.Low.Base);
        std::free(series.Close.Base);
        std::free(series.Volume.Base);
        std::free(series.OpenInterest.Base);
    }
    std::free(series.SourceInfo);
    ClearMembers(series);
}

// Changes only the counts, keeping storage and Capacity, so a shortened series can grow back up to
// Capacity. Each column has its own copy of the count, and all must agree with the series.
QfStatus SetSeriesCount(QuoteSeries& series, std::int16_t n) {
    if (n > series.Capacity) {
        return QfStatus::Malloc;
    }
    if (n < 0) {
        return QfStatus::InvalidParm;
    }
    series.Count = n;
    series.Date.Count = n;
    series.Time.Count = n;
    series.Open.Count = n;
    series.High.Count = n;
    series.Low.Count = n;
    series.Close.Count = n;
    series.Volume.Count = n;
    series.OpenInterest.Count = n;
    return QfStatus::Success;
}

}  // namespace qfile
