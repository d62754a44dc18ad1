#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qfile/date_time.h"
#include "qfile/status.h"

namespace qfile {

// How one quantity of a series is reached: bar i's element is Base[i * Stride + Index].
template <typename T>
struct SeriesColumn {
    T* Base = nullptr;
    std::int16_t Count = 0;
    std::int16_t Stride = 0;
    std::int16_t Index = 0;

    T& At(std::int32_t bar) const { return Base[bar * Stride + Index]; }
};

// Bytes of one bar in the interleaved block: DayNumber (32-bit), TimeOfDay (32-bit), six floats.
inline constexpr int InterleavedBarSize = 32;
// Series whose interleaved block would reach this many bytes use seven arrays instead.
inline constexpr int InterleavedBlockLimit = 65000;
// Size of the block SourceInfo points to: the MasterEntry (53 bytes, dates as machine floats) and the
// FieldLayout's Column, Display, Input arrays (8 signed 16-bit numbers each).
inline constexpr int SourceInfoBlockSize = 101;
// SourceFormat of a series read from MetaStock/CompuTrac files.
inline constexpr std::int16_t SourceFormatCT = 3;

// The in-memory bars of one security. It owns its storage and SourceInfo block; FreeSeries releases
// them, and so does the destructor, so a forgotten FreeSeries does not leak. Move-only.
struct QuoteSeries {
    SeriesColumn<DayNumber> Date;
    SeriesColumn<TimeOfDay> Time;
    SeriesColumn<float> Open;
    SeriesColumn<float> High;
    SeriesColumn<float> Low;
    SeriesColumn<float> Close;
    SeriesColumn<float> Volume;
    SeriesColumn<float> OpenInterest;
    std::string Directory;  // directory of the security's data files, ending with "/"
    std::string Key;        // the issue name or symbol the series was looked up by
    std::int16_t Count = 0;
    std::int16_t Capacity = 0;
    std::int32_t TotalBars = 0;
    std::int16_t SourceFormat = 0;
    std::uint16_t SourceInfoSize = 0;
    std::uint8_t* SourceInfo = nullptr;

    QuoteSeries() = default;
    QuoteSeries(const QuoteSeries&) = delete;
    QuoteSeries& operator=(const QuoteSeries&) = delete;
    QuoteSeries(QuoteSeries&& other) noexcept;
    QuoteSeries& operator=(QuoteSeries&& other) noexcept;
    ~QuoteSeries();

    bool IsInterleaved() const { return Open.Stride == 8; }
};

// Storage for n bars (n >= 1; n <= 0 gives Malloc). Storage the series already holds is released first.
QfStatus AllocateSeries(QuoteSeries& series, std::int16_t n);
void FreeSeries(QuoteSeries& series);
QfStatus SetSeriesCount(QuoteSeries& series, std::int16_t n);

// Replaces the allocator behind AllocateSeries and the SourceInfo block (nullptr restores calloc), so
// tests can refuse a given request. It must return zero-filled memory that std::free releases.
// Single-threaded, like the rest of the library.
using SeriesAllocator = void* (*)(std::size_t count, std::size_t size);
void SetSeriesAllocator(SeriesAllocator allocator);
// Zero-filled memory from that allocator (the reader takes the SourceInfo block from it).
void* SeriesCalloc(std::size_t count, std::size_t size);

}  // namespace qfile
