// A data file with its MASTER entry and F<n>.DOP: ReadSeries in slices and FindBarByDate must read
// exactly the records the file holds, never past them, and agree with a direct decoding of the bytes.
//
// Input chunks: the 53 entry bytes (its symbol is set to FUZZ), the DOP text, the F<n>.DAT bytes, and
// a parameter chunk: flags (0x01 no DOP, 0x02 no DAT, 0x04 lower-case names, 0x08 F<n>.DAT is a
// directory), slice capacity (16-bit), a day and a time to look for (16-bit each).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qfile/data_file.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/master_directory.h"
#include "qfile/quote_series.h"
#include "tests/support/portfolio_fixture.h"

namespace fs = std::filesystem;

namespace {

// Written into the entry's symbol field below, so every lookup by this key must lead to the
// input's own entry.
constexpr const char* Key = "FUZZ";

enum Flags : std::uint8_t {
    NoDop = 0x01,
    NoDat = 0x02,
    LowerCase = 0x04,
    // Takes precedence over NoDat when both are set.
    DatIsDirectory = 0x08,
};

std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Gives 0 unless both bytes are there, so a short parameter chunk simply means zeros.
    return at + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)) : 0;
}

// A field's value decoded without the library, when its exponent is one the conversion keeps exactly
// (0, or 3 and above).
std::optional<float> Decoded(const std::uint8_t* field) {
    // Exponent bytes 1 and 2 lie below the smallest normal float, 2^-126, which has byte 3. For
    // those nothing is returned, and callers leave the comparison out.
    const std::array<std::uint8_t, 4> mbf = {field[0], field[1], field[2], field[3]};
    if (mbf[3] == 1 || mbf[3] == 2) {
        return std::nullopt;
    }
    return fixtures::DecodeMbf(mbf);
}

bool SameBits(float a, float b) {
    // Compares bits rather than values, except that zeros of either sign count as equal.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a == 0 && b == 0);
}

// The input's security as the checks expect to find it. Entry and Dat come straight from the
// chunks; the shape, layout and bar count are filled in later, and the helpers below may be used
// only once they are set.
struct Security {
    std::vector<std::uint8_t> Entry;
    std::vector<std::uint8_t> Dat;
    qfile::FieldLayout Layout;
    int RecordLength = 0;
    int FieldCount = 0;
    std::int32_t Bars = 0;  // what the file holds: the header's count, no more than its whole records
};

const std::uint8_t* Record(const Security& s, std::int32_t bar) {
    // Record 0 is the header, so bar b lies in record b + 1: with 28-byte records bar 2 starts at
    // byte 84. The bar must be below Bars, as nothing is checked here.
    return s.Dat.data() + static_cast<std::size_t>(bar + 1) * static_cast<std::size_t>(s.RecordLength);
}

const std::uint8_t* FieldBytes(const Security& s, std::int32_t bar, int column) {
    // Columns count from 1, so column 3 starts 8 bytes into the record. Column 0, an absent field,
    // must not be passed.
    return Record(s, bar) + 4 * (column - 1);
}

// Compares one bar of a slice with the file's bytes: i is its place in the series, bar its place
// in the file.
void CheckBar(const Security& s, const qfile::QuoteSeries& series, std::int32_t i, std::int32_t bar) {
    const qfile::FieldLayout& layout = s.Layout;
    if (layout.Has(qfile::FieldDate)) {
        if (const auto date = Decoded(FieldBytes(s, bar, layout.Column[qfile::FieldDate]))) {
            fuzzing::Check(series.Date.At(i) == qfile::DayNumberFromFileDate(*date), "a bar's date differs");
        }
    } else {
        fuzzing::Check(series.Date.At(i) == 0, "a bar without DATE has a date");
    }
    if (!layout.Has(qfile::FieldTime)) {
        fuzzing::Check(series.Time.At(i) == 0, "a bar without TIME has a time");
    } else if (const auto time = Decoded(FieldBytes(s, bar, layout.Column[qfile::FieldTime]))) {
        fuzzing::Check(series.Time.At(i) == qfile::TimeOfDayFromFileTime(*time), "a bar's time differs");
    }
    const std::pair<qfile::FieldKind, float> values[] = {
        {qfile::FieldOpen, series.Open.At(i)},  {qfile::FieldHigh, series.High.At(i)},
        {qfile::FieldLow, series.Low.At(i)},    {qfile::FieldClose, series.Close.At(i)},
        {qfile::FieldVol, series.Volume.At(i)}, {qfile::FieldOI, series.OpenInterest.At(i)},
    };
    for (const auto& [kind, value] : values) {
        if (!layout.Has(kind)) {
            // Missing price, volume and open interest fields read -1, whereas a missing date or
            // time reads 0.
            fuzzing::Check(SameBits(value, -1.0F), "a missing field does not read -1");
        } else if (const auto expected = Decoded(FieldBytes(s, bar, layout.Column[kind]))) {
            fuzzing::Check(SameBits(value, *expected), "a bar's value differs from its bytes");
        }
    }
}

// Reads the whole file backwards in slices through one reused series, so values left over from an
// earlier slice would show up as differences. The capacity must be at least 1, or the loop would
// not advance.
void CheckSlices(const Security& s, const std::string& directory, std::int16_t capacity) {
    qfile::QuoteSeries series;
    fuzzing::Check(qfile::AllocateSeries(series, capacity) == qfile::QfStatus::Success,
                   "AllocateSeries failed");
    // Newest slice first, as the browser reads.
    for (std::int32_t end = s.Bars; end > 0; end -= capacity) {
        // With 10 bars and a capacity of 4 the slices start at 6, 2 and 0. The last one again asks
        // for 4 bars and so overlaps the one before it.
        const std::int32_t start = std::max<std::int32_t>(0, end - capacity);
        // Every slice asks for a whole capacity; reading stops at the file's last bar.
        fuzzing::Check(qfile::ReadSeries(series, directory, Key, start, capacity) == qfile::QfStatus::Success,
                       "a slice within the file could not be read");
        fuzzing::Check(series.Count == std::min<std::int32_t>(capacity, s.Bars - start),
                       "a slice read a wrong number of bars");
        fuzzing::Check(series.TotalBars == s.Bars, "TotalBars changed between slices");
        for (std::int32_t i = 0; i < series.Count; ++i) {
            CheckBar(s, series, i, start + i);
        }
    }
    // The start equal to the bar count is the first one past the end; for a file without bars that
    // is 0.
    fuzzing::Check(
        qfile::ReadSeries(series, directory, Key, s.Bars, capacity) == qfile::QfStatus::RecordNotFound,
        "a start past the last bar was not RecordNotFound");
    fuzzing::Check(qfile::ReadSeries(series, directory, Key, -1, capacity) == qfile::QfStatus::InvalidParm,
                   "a negative start was accepted");
}

// (date, time) keys of every bar, when all are exact and strictly ascending: then every bar's own date is
// found at its index.
bool DatesAscendExactly(const Security& s) {
    const qfile::FieldLayout& layout = s.Layout;
    // Files with a TIME field are left out, since the searches that rely on this function ask for
    // time 0.
    if (!layout.Has(qfile::FieldDate) || layout.Has(qfile::FieldTime)) {
        return false;
    }
    float previous = 0;
    for (std::int32_t bar = 0; bar < s.Bars; ++bar) {
        const auto date = Decoded(FieldBytes(s, bar, layout.Column[qfile::FieldDate]));
        // Written as a negated comparison, so equal dates fail as well as descending ones. The
        // first bar has nothing before it to compare with.
        if (!date || (bar > 0 && !(*date > previous))) {
            return false;
        }
        const qfile::DayNumber day = qfile::DayNumberFromFileDate(*date);
        // A date must survive the conversion to a day number and back. Otherwise the day searched
        // for might not stand for the date stored in the bar.
        if (day == 0 || qfile::FileDateFromDayNumber(day) != *date) {
            return false;
        }
        previous = *date;
    }
    return true;
}

// Looks for the input's arbitrary day first, where only the range of the answer can be checked,
// and then for days known to be in the file, where the exact index is expected.
void CheckFind(const Security& s, const std::string& directory, qfile::DayNumber day, qfile::TimeCode time) {
    qfile::DayNumber found = 0;
    const std::int32_t result = qfile::FindBarByDate(directory, Key, day, time, &found);
    if (s.Bars == 0) {
        fuzzing::Check(result == qfile::StatusCode(qfile::QfStatus::FileRead),
                       "a file without bars was searched");
        return;
    }
    fuzzing::Check(
        (result >= 0 && result < s.Bars) || result == qfile::StatusCode(qfile::QfStatus::RecordNotFound),
        "FindBarByDate gave an index outside the file");
    if (!DatesAscendExactly(s)) {
        return;
    }
    // First, middle and last bar; with a single bar all three are index 0.
    for (const std::int32_t bar : {0, s.Bars / 2, s.Bars - 1}) {
        // Decoded must hold a value here, because DatesAscendExactly has just decoded every bar's
        // date.
        const float date = *Decoded(FieldBytes(s, bar, s.Layout.Column[qfile::FieldDate]));
        const qfile::DayNumber wanted = qfile::DayNumberFromFileDate(date);
        fuzzing::Check(qfile::FindBarByDate(directory, Key, wanted, 0, &found) == bar && found == wanted,
                       "a bar's own date was not found at its index");
    }
}

}  // namespace

// Builds a directory from the input's chunks, probes it with ReadSeries and, if that succeeds,
// sets the expected shape and bar count before the slices and the search are checked against them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    fuzzing::ChunkReader input(data, size);
    Security s;
    const std::span<const std::uint8_t> entryChunk = input.Next();
    s.Entry.assign(53, 0);
    // A short chunk leaves zeros at the end of the entry, and bytes past 53 are ignored.
    std::copy_n(entryChunk.begin(), std::min<std::size_t>(53, entryChunk.size()), s.Entry.begin());
    // The symbol field is blanked over its 16 bytes before the key goes in, so nothing of the
    // input's own symbol is left.
    std::memset(s.Entry.data() + 36, ' ', 16);
    std::memcpy(s.Entry.data() + 36, Key, 4);
    const std::string dop = input.NextText();
    const std::span<const std::uint8_t> dat = input.Next();
    s.Dat.assign(dat.begin(), dat.end());
    const std::span<const std::uint8_t> parameters = input.Next();
    const std::uint8_t flags = parameters.empty() ? 0 : parameters[0];
    const std::uint16_t wantedCapacity = U16(parameters, 1);
    // The result lies between 1 and 2400, which fits 16 bits and keeps CheckSlices moving: 2399
    // gives 2400, 2400 gives 1, and 0 or a missing value gives 400.
    const auto capacity = static_cast<std::int16_t>(wantedCapacity == 0 ? 400 : 1 + wantedCapacity % 2400);
    const qfile::DayNumber day = U16(parameters, 3);
    const qfile::TimeCode time = U16(parameters, 5);

    const fs::path& directory = scratch.Fresh();
    const bool lower = (flags & LowerCase) != 0;
    // A 53-byte header record comes first, then the single entry.
    std::vector<std::uint8_t> master(53, 0);
    master[0] = 1;
    master.insert(master.end(), s.Entry.begin(), s.Entry.end());
    fuzzing::WriteBytes(directory / (lower ? "master" : "MASTER"), master);
    // The input's first entry byte picks the file number, so the names written below match what
    // the entry refers to.
    const int fileNumber = s.Entry[0];
    const std::string stem = (lower ? "f" : "F") + std::to_string(fileNumber);
    if ((flags & NoDop) == 0) {
        fuzzing::WriteBytes(directory / (stem + (lower ? ".dop" : ".DOP")),
                            {reinterpret_cast<const std::uint8_t*>(dop.data()), dop.size()});
    }
    if ((flags & DatIsDirectory) != 0) {
        fs::create_directory(directory / (stem + (lower ? ".dat" : ".DAT")));
    } else if ((flags & NoDat) == 0) {
        fuzzing::WriteBytes(directory / (stem + (lower ? ".dat" : ".DAT")), s.Dat);
    }
    const std::string directoryText = fuzzing::DirectoryText(directory);

    // Asking for no bars is enough to learn the status, TotalBars and the source information.
    qfile::QuoteSeries probe;
    fuzzing::Check(qfile::AllocateSeries(probe, 1) == qfile::QfStatus::Success, "AllocateSeries failed");
    const qfile::QfStatus status = qfile::ReadSeries(probe, directoryText, Key, 0, 0);
    const qfile::MasterEntry entry = qfile::DecodeMasterEntry(s.Entry.data());
    s.RecordLength = entry.RecordLength;
    s.FieldCount = entry.FieldCount;
    if (qfile::Failed(status)) {
        // Whatever the bytes, a failure may only be one of these three, and FindBarByDate must
        // report the same one.
        fuzzing::Check(status == qfile::QfStatus::FileNotFound || status == qfile::QfStatus::FileOpen ||
                           status == qfile::QfStatus::FileRead,
                       "ReadSeries failed with an unexpected status");
        const std::int32_t found = qfile::FindBarByDate(directoryText, Key, day, time);
        fuzzing::Check(found == qfile::StatusCode(status),
                       "FindBarByDate and ReadSeries disagree on the files");
        return 0;
    }
    // What ReadSeries accepted must be a shape whose records lie within the record buffer.
    fuzzing::Check(s.RecordLength >= 4 && s.RecordLength <= qfile::MaxRecordLength && s.FieldCount >= 0 &&
                       4 * s.FieldCount <= s.RecordLength,
                   "a record shape outside the buffer was accepted");
    const auto source = qfile::DecodeSourceInfo(probe);
    fuzzing::Check(source.has_value(), "no SourceInfo after a successful read");
    s.Layout = source->Layout;
    // The DOP text decides the layout whenever the file was written, even if it is empty or
    // malformed; the standard layout is expected only without it.
    if ((flags & NoDop) == 0) {
        fuzzing::Check(s.Layout == qfile::ParseFieldLayout(dop),
                       "SourceInfo holds another layout than the DOP's");
    } else {
        fuzzing::Check(s.Layout == qfile::StandardFieldLayout(entry),
                       "SourceInfo holds another than the standard layout");
    }
    for (const std::int16_t column : s.Layout.Column) {
        // Column 0 marks an absent field. Together with the shape check above, this bound keeps
        // FieldBytes inside the record.
        fuzzing::Check(column >= 0 && column <= s.FieldCount, "a layout column past the record was accepted");
    }
    std::uint8_t stored[53];
    qfile::EncodeMasterEntry(source->Entry, stored);
    // Bytes 25 to 32 are left out of the comparison; the other 45 must come back unchanged.
    fuzzing::Check(std::memcmp(stored, s.Entry.data(), 25) == 0 &&
                       std::memcmp(stored + 33, s.Entry.data() + 33, 20) == 0,
                   "SourceInfo's entry differs from the MASTER's");

    const std::uint16_t lastRecord = s.Dat.size() >= 4 ? U16(s.Dat, 2) : 0;
    const std::int64_t whole = static_cast<std::int64_t>(s.Dat.size()) / s.RecordLength;
    // Both counts include the header record, so each loses one, without going below 0. A stored
    // count of 11 with 7 whole records gives min(10, 6) = 6 bars. The division above is sound
    // because RecordLength was checked to be at least 4.
    s.Bars = static_cast<std::int32_t>(
        std::min<std::int64_t>(lastRecord > 0 ? lastRecord - 1 : 0, whole > 0 ? whole - 1 : 0));
    fuzzing::Check(probe.TotalBars == s.Bars, "TotalBars is not the bars the file holds");

    CheckSlices(s, directoryText, capacity);
    CheckFind(s, directoryText, day, time);
    return 0;
}
