/*
 * Checks how a quote series gets, sizes, moves and releases the storage of its eight columns. Up
 * to 2031 bars they share one block of eight 4-byte values per bar; from 2032 bars, or when the
 * block is refused, date and time share one array and the six float columns have one each. The
 * tests of refusal route requests through a counting calloc kept in process-wide state, so only
 * one RefusingAllocator can be in force at a time. IsCleared defines the empty state expected
 * after a failure, a release or a move.
 */
#include "qfile/quote_series.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using qfile::QfStatus;

// Refuses the n-th request (counting from 1) and passes the others to calloc.
int g_requests = 0;
// Zero refuses nothing, because the count is already 1 when the first request is compared.
int g_refuse = 0;
void* CountingCalloc(std::size_t count, std::size_t size) {
    ++g_requests;
    return g_requests == g_refuse ? nullptr : std::calloc(count, size);
}

// Puts CountingCalloc in place for one scope. Construction restarts the count, so the refused
// number is relative to this guard, and the destructor takes the hook out even when an ASSERT
// leaves the test early.
class RefusingAllocator {
  public:
    explicit RefusingAllocator(int refuse) {
        g_requests = 0;
        g_refuse = refuse;
        qfile::SetSeriesAllocator(CountingCalloc);
    }
    ~RefusingAllocator() { qfile::SetSeriesAllocator(nullptr); }
};

// A pointer, size or count left behind makes this false, so a failed allocation can't pass with
// half-filled columns. Of the bases it reads those of the date and of the first and last float
// columns.
bool IsCleared(const qfile::QuoteSeries& s) {
    return s.Date.Base == nullptr && s.Open.Base == nullptr && s.OpenInterest.Base == nullptr &&
           s.Count == 0 && s.Capacity == 0 && s.TotalBars == 0 && s.SourceInfo == nullptr &&
           s.SourceInfoSize == 0 && s.Directory.empty() && s.Key.empty() && s.Open.Stride == 0 &&
           s.Date.Count == 0;
}

TEST(QuoteSeries, InterleavedBlockUpTo2031Bars) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 2031), QfStatus::Success);
    EXPECT_TRUE(series.IsInterleaved());
    EXPECT_EQ(series.Count, 2031);
    EXPECT_EQ(series.Capacity, 2031);
    EXPECT_EQ(series.Date.Stride, 8);
    EXPECT_EQ(series.Date.Index, 0);
    EXPECT_EQ(series.Time.Stride, 8);
    EXPECT_EQ(series.Time.Index, 1);
    const qfile::SeriesColumn<float>* values[] = {&series.Open,  &series.High,   &series.Low,
                                                  &series.Close, &series.Volume, &series.OpenInterest};
    // Slots 0 and 1 hold date and time, so the float columns follow from slot 2: Open (k = 0) is 2
    // and OpenInterest (k = 5) is 7. They have the same base and differ only in Index.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(values[k]->Stride, 8);
        EXPECT_EQ(values[k]->Index, k + 2);
        EXPECT_EQ(static_cast<void*>(values[k]->Base), static_cast<void*>(series.Date.Base));
        EXPECT_EQ(values[k]->Count, 2031);
    }
    // Bar 5: Close is float 5 * 8 + 5 = 45 of the block, Time is 32-bit element 5 * 8 + 1 = 41, and
    // a date before 1961 (negative) keeps its 32 bits.
    series.Close.At(5) = 12.5F;
    series.Time.At(5) = 170517;
    series.Date.At(5) = -22280;
    series.Date.At(6) = 50769;
    // Reading raw bytes with memcpy checks the layout without going through At, and without
    // reading a value through a pointer of another type.
    const auto* bytes = reinterpret_cast<const unsigned char*>(series.Date.Base);
    float close = 0;
    std::memcpy(&close, bytes + 45 * 4, 4);
    EXPECT_EQ(close, 12.5F);
    std::int32_t time = 0;
    std::memcpy(&time, bytes + 41 * 4, 4);
    EXPECT_EQ(time, 170517);
    std::int32_t day = 0;
    // A bar takes 8 * 4 = 32 bytes, so bar 5 begins at byte 160 with its date.
    std::memcpy(&day, bytes + 5 * 32, 4);
    EXPECT_EQ(day, -22280);
    EXPECT_EQ(series.Date.At(5), -22280);
    EXPECT_EQ(series.Time.At(5), 170517);
    EXPECT_EQ(series.Date.At(6), 50769);
    // Bar 6's time is element 49, right after the date just written at 48, and must still be zero.
    EXPECT_EQ(series.Time.At(6), 0);
    // The two dates go back to zero so that the loop can expect zero in every date slot; the time
    // and close set for bar 5 are in slots it doesn't read.
    series.Date.At(5) = 0;
    series.Date.At(6) = 0;
    for (int i = 0; i < 2031; ++i) {
        ASSERT_EQ(series.Date.At(i), 0);
        ASSERT_EQ(series.OpenInterest.At(i), 0.0F);
    }
    EXPECT_TRUE(series.Directory.empty());
    EXPECT_TRUE(series.Key.empty());
    EXPECT_EQ(series.SourceInfo, nullptr);
}

TEST(QuoteSeries, SevenArraysFrom2032Bars) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 2032), QfStatus::Success);
    EXPECT_FALSE(series.IsInterleaved());
    EXPECT_EQ(series.Date.Stride, 2);
    EXPECT_EQ(series.Date.Index, 0);
    EXPECT_EQ(series.Time.Stride, 2);
    EXPECT_EQ(series.Time.Index, 1);
    EXPECT_EQ(static_cast<void*>(series.Time.Base), static_cast<void*>(series.Date.Base));
    EXPECT_EQ(series.Close.Stride, 1);
    EXPECT_EQ(series.Close.Index, 0);
    // Bar 5: Close is element 5 of its own array, Time is 32-bit element 11 of the first array.
    series.Close.At(5) = 3.25F;
    series.Time.At(5) = 235959;
    EXPECT_EQ(series.Close.Base[5], 3.25F);
    EXPECT_EQ(series.Time.Base[11], 235959);
    // Distinct values in every slot would show elements that overlap. Date 2031 is element 4062
    // and its time 4063, the last of the array, which stays zero; the time of bar 5 at element 11
    // lies between dates at 10 and 12 and must survive.
    for (int i = 0; i < 2032; ++i) {
        series.OpenInterest.At(i) = static_cast<float>(i);
        series.Date.At(i) = -i;
    }
    EXPECT_EQ(series.OpenInterest.At(2031), 2031.0F);
    EXPECT_EQ(series.Date.At(2031), -2031);
    EXPECT_EQ(series.Time.At(2031), 0);
    EXPECT_EQ(series.Time.At(5), 235959);
}

TEST(QuoteSeries, LargestCountUsesArrays) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 32767), QfStatus::Success);
    EXPECT_FALSE(series.IsInterleaved());
    series.OpenInterest.At(32766) = 1.0F;
    // This is element 32766 * 2 + 1 = 65533, beyond a signed 16-bit integer, so the offset has to
    // be worked out in a wider type.
    series.Time.At(32766) = 1;
    EXPECT_EQ(series.Capacity, 32767);
}

TEST(QuoteSeries, NoStorageForZeroOrNegativeCounts) {
    for (std::int16_t n : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
        qfile::QuoteSeries series;
        // A count that gives no bars reports the same status as a refused request.
        EXPECT_EQ(qfile::AllocateSeries(series, n), QfStatus::Malloc) << n;
        EXPECT_TRUE(IsCleared(series));
    }
}

TEST(QuoteSeries, SetSeriesCount) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    EXPECT_EQ(qfile::SetSeriesCount(series, 400), QfStatus::Success);
    // Capacity stays at 400 from the allocation; a larger count fails instead of growing the
    // storage.
    EXPECT_EQ(qfile::SetSeriesCount(series, 401), QfStatus::Malloc);
    EXPECT_EQ(series.Count, 400);
    EXPECT_EQ(qfile::SetSeriesCount(series, 17), QfStatus::Success);
    EXPECT_EQ(series.Count, 17);
    // The count is kept in each column as well as in the series, so a change has to reach all
    // eight. Date and time are checked apart because this list holds float columns.
    for (const auto* column :
         {&series.Open, &series.High, &series.Low, &series.Close, &series.Volume, &series.OpenInterest}) {
        EXPECT_EQ(column->Count, 17);
    }
    EXPECT_EQ(series.Date.Count, 17);
    EXPECT_EQ(series.Time.Count, 17);
    // A refused change after a shrink must leave series and columns at 17, neither back at 400 nor
    // partly changed.
    EXPECT_EQ(qfile::SetSeriesCount(series, 401), QfStatus::Malloc);
    EXPECT_EQ(series.Count, 17);
    EXPECT_EQ(series.Close.Count, 17);
    EXPECT_EQ(qfile::SetSeriesCount(series, -1), QfStatus::InvalidParm);
    EXPECT_EQ(series.Count, 17);
}

TEST(QuoteSeries, FreeingAClearedSeriesIsHarmless) {
    qfile::QuoteSeries series;
    qfile::FreeSeries(series);
    EXPECT_TRUE(IsCleared(series));
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    qfile::FreeSeries(series);
    EXPECT_TRUE(IsCleared(series));
    // The release before this one must have nulled the bases, or the same memory would be freed
    // twice.
    qfile::FreeSeries(series);
    EXPECT_TRUE(IsCleared(series));
}

TEST(QuoteSeries, RefusedFourthArrayReleasesTheThreeGranted) {
    qfile::QuoteSeries series;
    {
        // 2322 bars need arrays; requests 1..3 are granted, the fourth refused.
        RefusingAllocator allocator(4);
        EXPECT_EQ(qfile::AllocateSeries(series, 2322), QfStatus::Malloc);
        // Exactly four: 2322 bars skip the block, and the first refusal ends the attempt.
        EXPECT_EQ(g_requests, 4);
    }
    EXPECT_TRUE(IsCleared(series));
    EXPECT_EQ(series.Capacity, 0);
    // The cleared series can be allocated again (AddressSanitizer reports any leak of the three).
    EXPECT_EQ(qfile::AllocateSeries(series, 10), QfStatus::Success);
}

TEST(QuoteSeries, RefusedBlockFallsBackToArrays) {
    qfile::QuoteSeries series;
    RefusingAllocator allocator(1);
    ASSERT_EQ(qfile::AllocateSeries(series, 400), QfStatus::Success);
    EXPECT_FALSE(series.IsInterleaved());
    // One refused block plus seven arrays. Without the refusal, 400 bars would have taken the
    // block.
    EXPECT_EQ(g_requests, 8);
    series.OpenInterest.At(399) = 2.0F;
}

TEST(QuoteSeries, AllocatingAgainReleasesThePreviousStorage) {
    qfile::QuoteSeries series;
    ASSERT_EQ(qfile::AllocateSeries(series, 3000), QfStatus::Success);
    // The layout changes from seven arrays to one block, so the old arrays must be released before
    // their pointers are overwritten.
    ASSERT_EQ(qfile::AllocateSeries(series, 5), QfStatus::Success);
    EXPECT_TRUE(series.IsInterleaved());
    EXPECT_EQ(series.Capacity, 5);
}

TEST(QuoteSeries, MoveHandsOverTheStorage) {
    qfile::QuoteSeries a;
    ASSERT_EQ(qfile::AllocateSeries(a, 3), QfStatus::Success);
    a.Close.At(2) = 7.0F;
    qfile::QuoteSeries b(std::move(a));
    // The source must be emptied, or both destructors would free the same block.
    EXPECT_TRUE(IsCleared(a));
    EXPECT_EQ(b.Close.At(2), 7.0F);
    qfile::QuoteSeries c;
    ASSERT_EQ(qfile::AllocateSeries(c, 2400), QfStatus::Success);
    // Here c already owns arrays for 2400 bars, which the assignment must release before taking
    // over the block of b. Capacity 3 shows that the size came along with the pointers.
    c = std::move(b);
    EXPECT_EQ(c.Close.At(2), 7.0F);
    EXPECT_EQ(c.Capacity, 3);
}

}  // namespace
