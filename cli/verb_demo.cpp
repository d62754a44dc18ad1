/*
 * Builds a ready-made portfolio on disk from two tables of securities. RunDemo accepts a new or
 * empty directory and calls WritePortfolio for the top folder and then for FUNDS. For each
 * security WritePortfolio makes the bars, picks the fields for its kind, writes the DOP and DAT
 * files and collects an index entry; MASTER is written last, once the files it lists exist. The
 * field list is shared by the DOP, DAT and index encoders, which keeps the three in agreement.
 * Randomness comes from the seed in each table row, so one security can change without disturbing
 * the others.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/mbf.h"

// A small demo portfolio: daily stocks on a random walk, one of them with an unrecorded 2-for-1
// split, a future with open interest, two classes of one company whose symbols share a first word, a
// security whose ticker is in its name, an intraday series, and a sub-directory portfolio. Written
// with the library's own record encoders, in the layout other MetaStock tools read.
namespace cli {
namespace {

namespace fs = std::filesystem;

// Selects the time stamps in MakeBars, the record fields in FieldsOf and the format marks in
// EntryFor; a new kind needs a decision in all three.
enum class Kind { Stock, Future, Intraday };

struct DemoBar {
    qfile::DayNumber Day = 0;
    int Time = 0;  // HHMMSS
    float Open = 0, High = 0, Low = 0, Close = 0, Volume = 0, OpenInterest = 0;
};

// One row of the tables in RunDemo. The rows are brace-initialised by position, so the order of
// these members must match the columns there.
struct DemoSecurity {
    int FileNumber = 0;
    // PutText keeps 16 characters of it in the index, which "BERKSHIRE HATH A" fills exactly.
    const char* Name;
    const char* Symbol;
    Kind Type;
    // Price before the first bar's opening move. With SplitAfter set it is on the post-split
    // scale: GLOBEX starts from 61, so its first stored bars lie near 122.
    double StartPrice;
    // Standard deviation of the logarithm of close over open for a whole day; MakeBars scales it
    // down for intraday bars.
    double DailyVolatility;
    // Typical volume of a whole day, shared out over 78 bars when the series is intraday.
    double BaseVolume;
    // Counts days, not bars: 10 intraday days of 78 bars give 780 bars.
    int TradingDays;
    unsigned Seed;
    int SplitAfter;  // bars before this index carry twice the price and half the volume (0: none)
};

// Every demo series ends on this day, so the demo is the same wherever it is made.
constexpr int kLastYear = 2024, kLastMonth = 12, kLastDay = 31;

// Trading days (Monday to Friday) up to the last day, oldest first.
std::vector<qfile::DayNumber> TradingDays(int count) {
    using namespace std::chrono;
    // Filled backwards from the fixed end, because the end is known and the start depends on how
    // many weekends lie between. A count of 3 collects 31, 30 and 27 December 2024, skipping the
    // 28th and 29th. Holidays are not skipped, and a count of 0 gives an empty list.
    std::vector<qfile::DayNumber> result;
    // As sys_days the date steps across month and year ends by plain subtraction; only the kept
    // days are split into year, month and day.
    sys_days day = sys_days(year{kLastYear} / kLastMonth / kLastDay);
    while (static_cast<int>(result.size()) < count) {
        const weekday wd{day};
        if (wd != Saturday && wd != Sunday) {
            const year_month_day ymd{day};
            result.push_back(qfile::MakeDayNumber(static_cast<int>(ymd.year()),
                                                  static_cast<int>(unsigned(ymd.month())),
                                                  static_cast<int>(unsigned(ymd.day()))));
        }
        day -= days{1};
    }
    std::reverse(result.begin(), result.end());
    return result;
}

// Rounds in double and narrows to float last, so 42.018 becomes the float nearest 42.02.
float Cents(double value) {
    return static_cast<float>(std::round(value * 100.0) / 100.0);
}

// Rounds to whole hundreds but never below 100, so 1249 gives 1200 and 30 gives 100 rather than an
// empty volume.
float Hundreds(double value) {
    return static_cast<float>(std::max(100.0, std::round(value / 100.0) * 100.0));
}

// A geometric random walk with a slight upward drift; each bar's open near the previous close and
// its high and low around both.
std::vector<DemoBar> MakeBars(const DemoSecurity& security) {
    std::vector<DemoBar> bars;
    // One generator serves the whole series with six draws per bar, the one for open interest
    // included even where it is not stored. Adding, dropping or reordering a draw changes the bars
    // that follow.
    std::mt19937 random(security.Seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const bool intraday = security.Type == Kind::Intraday;
    // Variances of independent steps add up, so 78 steps of volatility/sqrt(78) give one day's
    // volatility. For 0.016 a day that is about 0.0018 per five-minute bar.
    const double volatility = security.DailyVolatility / (intraday ? std::sqrt(78.0) : 1.0);
    double price = security.StartPrice;
    double openInterest = security.BaseVolume * 4;

    // Pairs each bar's day with its HHMMSS time, so that one loop below serves daily and intraday
    // series. The first intraday bar, 575 minutes after midnight, gets 9 * 10000 + 35 * 100 =
    // 93500.
    std::vector<std::pair<qfile::DayNumber, int>> stamps;
    for (const qfile::DayNumber day : TradingDays(security.TradingDays)) {
        if (!intraday) {
            stamps.emplace_back(day, 0);
            continue;
        }
        // Five-minute bars from 09:35 to 16:00.
        for (int minutes = 9 * 60 + 35; minutes <= 16 * 60; minutes += 5)
            stamps.emplace_back(day, (minutes / 60) * 10000 + (minutes % 60) * 100);
    }

    for (const auto& [day, time] : stamps) {
        DemoBar bar;
        bar.Day = day;
        bar.Time = time;
        // Starts from the previous close with 0.3 of the bar's volatility, which leaves a small
        // gap between bars.
        const double open = price * std::exp(volatility * 0.3 * normal(random));
        // The drift of 0.0003 is per day, hence its division by 78 for intraday bars. The
        // exponential keeps prices positive whatever is drawn.
        const double close = open * std::exp(0.0003 / (intraday ? 78 : 1) + volatility * normal(random));
        // Taking the absolute value of the draw means the high can only lie at or above both open
        // and close, and the low below at or under them.
        const double high = std::max(open, close) * (1.0 + std::abs(normal(random)) * volatility * 0.5);
        const double low = std::min(open, close) * (1.0 - std::abs(normal(random)) * volatility * 0.5);
        bar.Open = Cents(open);
        bar.Close = Cents(close);
        // Taken over the rounded prices, so that the stored bar itself satisfies Low <= Open,
        // Close <= High.
        bar.High = std::max({Cents(high), bar.Open, bar.Close});
        bar.Low = std::min({Cents(low), bar.Open, bar.Close});
        bar.Volume = Hundreds(security.BaseVolume / (intraday ? 78 : 1) * std::exp(0.4 * normal(random)));
        // Walks on its own from four times the base volume, with a floor of 1000. FieldsOf gives
        // only futures a field to store it in.
        openInterest = std::max(1000.0, openInterest * std::exp(0.02 * normal(random)));
        bar.OpenInterest = Hundreds(openInterest);
        bars.push_back(bar);
        // The unrounded close is carried on, so rounding to cents does not build up along the
        // walk.
        price = close;
    }
    // Applied after the walk, so the split leaves the random sequence alone. For GLOBEX bars 0 to
    // 479 of 750 are doubled, and the price roughly halves between bars 479 and 480 with nothing
    // recording why. The second condition stops at the end of a series shorter than SplitAfter.
    for (int i = 0; i < security.SplitAfter && i < static_cast<int>(bars.size()); ++i) {
        DemoBar& bar = bars[static_cast<size_t>(i)];
        bar.Open = Cents(bar.Open * 2.0);
        bar.High = Cents(bar.High * 2.0);
        bar.Low = Cents(bar.Low * 2.0);
        bar.Close = Cents(bar.Close * 2.0);
        bar.Volume = Hundreds(bar.Volume / 2.0);
    }
    return bars;
}

// The fields of each record, in file order.
std::vector<qfile::FieldKind> FieldsOf(Kind kind) {
    using namespace qfile;
    // The order chosen here becomes the column order of the DAT records and the line order of the
    // DOP file. Stocks have 6 fields and 24-byte records; futures and intraday series have 7
    // fields and 28-byte records.
    switch (kind) {
        case Kind::Stock:
            return {FieldDate, FieldOpen, FieldHigh, FieldLow, FieldClose, FieldVol};
        case Kind::Future:
            return {FieldDate, FieldOpen, FieldHigh, FieldLow, FieldClose, FieldVol, FieldOI};
        case Kind::Intraday:
            return {FieldDate, FieldTime, FieldOpen, FieldHigh, FieldLow, FieldClose, FieldVol};
    }
    return {};
}

// Gives each field as the float that DatBytes encodes; a field kind without a value in DemoBar
// yields 0.
float FieldValue(const DemoBar& bar, qfile::FieldKind field) {
    switch (field) {
        case qfile::FieldDate:
            return qfile::FileDateFromDayNumber(bar.Day);
        case qfile::FieldTime:
            // HHMMSS values up to 160000 are whole numbers a float holds exactly.
            return static_cast<float>(bar.Time);
        case qfile::FieldOpen:
            return bar.Open;
        case qfile::FieldHigh:
            return bar.High;
        case qfile::FieldLow:
            return bar.Low;
        case qfile::FieldClose:
            return bar.Close;
        case qfile::FieldVol:
            return bar.Volume;
        case qfile::FieldOI:
            return bar.OpenInterest;
    }
    return 0.0F;
}

// Lets unique_ptr close the file on early returns; the result of that close is dropped, which is
// why WriteNewFile closes by hand on success.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes a new file; false when it cannot be created or written whole.
bool WriteNewFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The "x" makes fopen fail when the path exists, so a file is protected even if it appeared
    // after RunDemo's check for an empty directory.
    std::FILE* raw = std::fopen(path.c_str(), "wbx");  // never over an existing file
    if (!raw) return false;
    std::unique_ptr<std::FILE, FileCloser> file(raw);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    // Buffered bytes may reach the disk only at the close, so its result decides success.
    // Ownership is released first because a FILE must not be closed twice, even when fclose fails.
    return std::fclose(file.release()) == 0;
}

// One CRLF-ended line per field, holding the quoted field name and two numbers: "2,2" for prices,
// "0,0" for the rest.
std::vector<std::uint8_t> DopBytes(const std::vector<qfile::FieldKind>& fields) {
    std::string text;
    for (const qfile::FieldKind field : fields) {
        // Relies on the field enumeration keeping open, high, low and close next to one another,
        // with no other kind between them.
        const bool price = field >= qfile::FieldOpen && field <= qfile::FieldClose;
        text += std::string("\"") + qfile::FieldKindNames[field] + "\"," + (price ? "2,2" : "0,0") + "\r\n";
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> DatBytes(const std::vector<DemoBar>& bars,
                                   const std::vector<qfile::FieldKind>& fields) {
    // Each field takes 4 bytes. The file begins with a header record as long as a bar record, so
    // 1260 stock bars need 1261 * 24 = 30264 bytes.
    const size_t recordLength = 4 * fields.size();
    std::vector<std::uint8_t> bytes(recordLength * (bars.size() + 1), 0);
    // The header holds the number of the last record, which is the bar count plus one for the
    // header: 1261 for 1260 bars. The 16-bit field limits a series to 65534 bars.
    qfile::StoreU16Le(bytes.data() + 2, static_cast<std::uint16_t>(bars.size() + 1));
    for (size_t b = 0; b < bars.size(); ++b) {
        std::uint8_t* record = bytes.data() + recordLength * (b + 1);
        for (size_t f = 0; f < fields.size(); ++f)
            qfile::FloatToMbf(FieldValue(bars[b], fields[f]), record + 4 * f);
    }
    return bytes;
}

// Fixed-width text as the index stores it: padded with blanks, cut at 16 characters, with no
// terminating zero.
void PutText(std::array<char, 16>& field, const std::string& text) {
    field.fill(' ');
    std::copy_n(text.begin(), std::min<size_t>(text.size(), field.size()), field.begin());
}

// Needs at least one bar, since the first and last dates are read from the two ends of the list,
// which must be oldest first.
qfile::MasterEntry EntryFor(const DemoSecurity& security, const std::vector<DemoBar>& bars,
                            const std::vector<qfile::FieldKind>& fields) {
    qfile::MasterEntry entry;
    // The index keeps the file number in one byte, so table rows must stay within 255.
    entry.FileNumber = static_cast<std::uint8_t>(security.FileNumber);
    entry.Reserved1 = {0x65, 0x00};  // the CompuTrac data file type
    entry.RecordLength = static_cast<std::int8_t>(4 * fields.size());
    entry.FieldCount = static_cast<std::int8_t>(fields.size());
    PutText(entry.IssueName, security.Name);
    // Set by the number of fields, not by the kind, so intraday series get the 'Y' as well as
    // futures.
    entry.Reserved23 = {0x00, static_cast<std::uint8_t>(fields.size() == 7 ? 'Y' : ' ')};
    entry.FirstDate = qfile::FileDateFromDayNumber(bars.front().Day);
    entry.LastDate = qfile::FileDateFromDayNumber(bars.back().Day);
    entry.DataFormat = security.Type == Kind::Intraday ? 'I' : 'D';
    entry.Reserved34 = {static_cast<std::uint8_t>(security.Type == Kind::Intraday ? 5 : 0), 0x00};
    PutText(entry.DataServiceUse, security.Symbol);
    entry.Reserved52 = ' ';
    return entry;
}

// Marks a sub-directory by its name: 11 characters, padded or cut, then "<DIR>", which together
// fill the 16 of the field. FUNDS becomes "FUNDS", six blanks and "<DIR>".
qfile::MasterEntry DirectoryEntry(const std::string& name) {
    qfile::MasterEntry entry;
    std::string issue = name;
    issue.resize(11, ' ');
    PutText(entry.IssueName, issue + "<DIR>");
    PutText(entry.DataServiceUse, "");
    return entry;
}

std::vector<std::uint8_t> MasterBytes(const std::vector<qfile::MasterEntry>& entries) {
    // Laid out like the DAT file: a header record first, then entry i in record i + 1.
    std::vector<std::uint8_t> bytes(qfile::MasterRecordSize * (entries.size() + 1), 0);
    qfile::MasterHeader header;
    // Sub-directory entries count too, so the top folder's seven securities and FUNDS give 8.
    header.EntryCount = static_cast<std::int16_t>(entries.size());
    int lastFile = 0;
    // Takes the highest number instead of the last entry's, so the order of the table rows does
    // not matter.
    for (const qfile::MasterEntry& entry : entries) lastFile = std::max<int>(lastFile, entry.FileNumber);
    qfile::StoreU16Le(header.Rest.data(), static_cast<std::uint16_t>(lastFile + 1));  // next free file number
    qfile::EncodeMasterHeader(header, bytes.data());
    for (size_t i = 0; i < entries.size(); ++i)
        qfile::EncodeMasterEntry(entries[i], bytes.data() + qfile::MasterRecordSize * (i + 1));
    return bytes;
}

// Writes one portfolio directory; the error names the file that could not be written.
bool WritePortfolio(const fs::path& directory, const std::vector<DemoSecurity>& securities,
                    const std::vector<std::string>& subdirectories, std::string& error) {
    std::error_code ec;
    // A directory that exists already is not an error here, which lets the demo go into an empty
    // one.
    fs::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory.string() + ": " + ec.message();
        return false;
    }
    std::vector<qfile::MasterEntry> entries;
    for (const DemoSecurity& security : securities) {
        const std::vector<DemoBar> bars = MakeBars(security);
        const std::vector<qfile::FieldKind> fields = FieldsOf(security.Type);
        const fs::path dop = directory / qfile::SecurityFileName(security.FileNumber, "DOP");
        const fs::path dat = directory / qfile::SecurityFileName(security.FileNumber, "DAT");
        // Stops at the first file that fails. MASTER is then not written, so no index lists an
        // incomplete set.
        if (!WriteNewFile(dop, DopBytes(fields)) || !WriteNewFile(dat, DatBytes(bars, fields))) {
            error = "cannot write the files of " + std::string(security.Name) + " in " + directory.string();
            return false;
        }
        entries.push_back(EntryFor(security, bars, fields));
    }
    // Adds only the index entries; the caller has to write each sub-directory's own portfolio.
    for (const std::string& name : subdirectories) entries.push_back(DirectoryEntry(name));
    if (!WriteNewFile(directory / "MASTER", MasterBytes(entries))) {
        error = "cannot write " + (directory / "MASTER").string();
        return false;
    }
    return true;
}

int RunDemo(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "demo: expects one argument, the directory to create (see --help)");
        return ExitUsage;
    }
    const fs::path directory = invocation.Arguments[0];
    std::error_code ec;
    // An existing plain file is refused like a full directory. The error_code overloads do not
    // throw, and is_empty answers false on an error, so a directory that cannot be listed is
    // refused as well.
    if (fs::exists(directory, ec) && !(fs::is_directory(directory, ec) && fs::is_empty(directory, ec))) {
        PrintError(invocation.Err,
                   "demo: " + directory.string() + " already exists and is not empty; nothing written");
        return ExitFailure;
    }

    const std::vector<DemoSecurity> top = {
        {1, "ACME INDUSTRIES", "ACME", Kind::Stock, 42.0, 0.016, 1.2e6, 1260, 11, 0},
        {2, "GLOBEX CORP", "GLBX", Kind::Stock, 61.0, 0.014, 8.0e5, 750, 12, 480},
        {3, "BERKSHIRE HATH A", "BRK A", Kind::Stock, 420000.0, 0.010, 4.0e3, 500, 13, 0},
        {4, "BERKSHIRE HATH B", "BRK B", Kind::Stock, 280.0, 0.010, 3.5e6, 500, 14, 0},
        {5, "INITECH", "", Kind::Stock, 17.5, 0.022, 2.5e5, 400, 15, 0},
        {6, "CRUDE OIL", "CL", Kind::Future, 75.0, 0.020, 3.0e5, 600, 16, 0},
        {7, "ACME 5 MINUTE", "ACME 5M", Kind::Intraday, 55.0, 0.016, 1.2e6, 10, 17, 0},
    };
    // File numbers start at 1 again, since they only need to be unique within one folder.
    const std::vector<DemoSecurity> funds = {
        {1, "INDEX FUND", "IDXF", Kind::Stock, 310.0, 0.009, 6.0e6, 750, 21, 0},
        {2, "BOND FUND", "BNDF", Kind::Stock, 98.0, 0.003, 9.0e5, 750, 22, 0},
    };
    std::string error;
    // The second call runs only if the first succeeded, and both put their reason into the same
    // string.
    if (!WritePortfolio(directory, top, {"FUNDS"}, error) ||
        !WritePortfolio(directory / "FUNDS", funds, {}, error)) {
        PrintError(invocation.Err, "demo: " + error);
        return ExitFailure;
    }
    invocation.Out.Write("Demo portfolio written to " + directory.string() + ": " +
                         std::to_string(top.size()) + " securities and the sub-directory portfolio FUNDS (" +
                         std::to_string(funds.size()) + " securities).\n");
    return ExitOk;
}

}  // namespace

const Verb DemoVerb = {
    "demo",
    "DIR",
    {},
    "Create a small demo portfolio in DIR (a new or empty directory).",
    "      Daily stocks on a random walk (one with an unrecorded 2-for-1 split, two whose symbols share\n"
    "      a first word, one with its ticker in the name only), a future with open interest, an intraday\n"
    "      series of five-minute bars, and the sub-directory portfolio FUNDS. Every series ends on\n"
    "      2024-12-31; the same DIR content is made every time. Nothing is written when DIR holds\n"
    "      anything already.\n",
    RunDemo,
};

}  // namespace cli
