/*
 * Turns a security's bars into fewer, longer ones and hands them to the importer as if they had
 * come from a CSV text. The source's bytes are decoded and sorted by date and time, each bar gets
 * a period number, and neighbours with the same number are folded into one bar. Sorting has to
 * come first, because both the folding and the search for the shortest step look only at adjacent
 * bars. Problems are collected as text, and any of them stops the conversion before the import
 * begins.
 */
#include "editing/upkeep/series_convert.h"

#include <algorithm>
#include <filesystem>

#include "qfile/date_time.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/mbf.h"

namespace editing {
namespace {

// One record of the source, as numbers.
struct SourceBar {
    // Dates count years from 1900, so 1240315 is 15 March 2024; times are HHMMSS.
    std::int32_t FileDate = 0;
    std::int32_t FileTime = 0;
    std::array<float, 6> Values{};  // OPEN, HIGH, LOW, CLOSE, VOL, OI
};

std::vector<SourceBar> ReadBars(const SourceSecurity& source) {
    std::vector<SourceBar> bars;
    const int recordLength = source.Listed.Entry.RecordLength;
    // The record count is read from bytes 2 and 3, hence the minimum of four bytes; the length is
    // a divisor below and must not be 0.
    if (recordLength <= 0 || source.Data.size() < 4) {
        return bars;
    }
    const auto length = static_cast<std::size_t>(recordLength);
    const std::size_t held = source.Data.size() / length;
    // The stored count includes the header record, and is capped by the whole records present.
    // With 28-byte records, a count of 11 and only 200 bytes, 7 records are held and records 1 to
    // 6 become bars.
    const std::size_t last = std::min<std::size_t>(qfile::LoadU16Le(source.Data.data() + 2), held);
    const qfile::FieldLayout& layout = source.Layout;
    const auto field = [&](const std::uint8_t* record, qfile::FieldKind kind) {
        const int column = layout.Column[kind];
        // Columns count from 1 and are four bytes wide. A field that is absent, or would end past
        // the record, reads as 0.
        return column > 0 && static_cast<std::size_t>(4 * column) <= length
                   ? qfile::MbfToFloat(record + 4 * (column - 1))
                   : 0.0F;
    };
    for (std::size_t r = 1; r < last; ++r) {
        const std::uint8_t* record = source.Data.data() + r * length;
        SourceBar bar;
        bar.FileDate = static_cast<std::int32_t>(field(record, qfile::FieldDate));
        bar.FileTime = static_cast<std::int32_t>(field(record, qfile::FieldTime));
        for (int kind = qfile::FieldOpen; kind <= qfile::FieldOI; ++kind) {
            bar.Values[static_cast<std::size_t>(kind - qfile::FieldOpen)] =
                field(record, static_cast<qfile::FieldKind>(kind));
        }
        bars.push_back(bar);
    }
    // Stable, so bars with equal date and time stay in file order, which decides whose open comes
    // first and whose close comes last.
    std::stable_sort(bars.begin(), bars.end(), [](const SourceBar& a, const SourceBar& b) {
        return a.FileDate != b.FileDate ? a.FileDate < b.FileDate : a.FileTime < b.FileTime;
    });
    return bars;
}

int SecondsOfDay(std::int32_t hhmmss) {
    // For example 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215.
    return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
}

// The period a bar falls in, as a number that grows with time.
std::int64_t PeriodOf(const SourceBar& bar, ConvertPeriod period, std::uint16_t minutes) {
    const qfile::DayNumber day = qfile::DayNumberFromFileDate(static_cast<float>(bar.FileDate));
    const qfile::DateParts parts = qfile::SplitDayNumber(day);
    switch (period) {
        case ConvertPeriod::Daily:
            return day;
        case ConvertPeriod::Weekly: {
            // Days counted without a gap at 0; day 0 of the count, 1 January 1961, was a Sunday.
            const std::int64_t count = day > 0 ? day - 1 : day;
            // The second remainder keeps the result within 0 to 6 for days before the count's
            // start. Sunday, count 0, gives 6 and so the week numbered -6; Monday, count 1, gives
            // 0 and starts week 1.
            const std::int64_t fromMonday = ((count + 6) % 7 + 7) % 7;
            return count - fromMonday;
        }
        case ConvertPeriod::Monthly:
            // December of year y gives 12y + 12 and the next January 12y + 13, so no two months
            // share a number. Quarters work the same way with 4.
            return std::int64_t{parts.Year} * 12 + parts.Month;
        case ConvertPeriod::Quarterly:
            return std::int64_t{parts.Year} * 4 + (parts.Month - 1) / 3;
        case ConvertPeriod::Yearly:
            return parts.Year;
        case ConvertPeriod::Minutes:
            // A day has at most 1440 periods, far below the factor of 100000, so days cannot
            // overlap. With 15 minutes, 09:30:00 is 34200 / 900 = 38, 09:44:59 is still 38 and
            // 09:45:00 is 39. The minutes must not be 0, which ConvertedBars rules out beforehand.
            return std::int64_t{day} * 100000 + SecondsOfDay(bar.FileTime) / (60 * minutes);
    }
    return day;
}

// The shortest step between two bars of one day in whole minutes; 0 when there is none.
std::uint16_t ShortestStep(const std::vector<SourceBar>& bars) {
    int shortest = 0;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        if (bars[i].FileDate == bars[i - 1].FileDate) {
            const int step = SecondsOfDay(bars[i].FileTime) - SecondsOfDay(bars[i - 1].FileTime);
            // Bars with the same time give a step of 0 and are passed over. Times 09:30, 09:35 and
            // 09:45 give 300 and 600 seconds, so the answer is 5 minutes.
            if (step > 0 && (shortest == 0 || step < shortest)) {
                shortest = step;
            }
        }
    }
    return shortest > 0 && shortest % 60 == 0 ? static_cast<std::uint16_t>(shortest / 60) : 0;
}

std::string Absolute(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(directory, error);
    // Used for comparing directories only. The path is normalised as text, without resolving
    // symbolic links, and the given text is used when no absolute path can be formed.
    return qfile::WithTrailingSlash(error ? directory : path.lexically_normal().string());
}

std::string SymbolSuffix(ConvertPeriod period, std::uint16_t minutes) {
    switch (period) {
        case ConvertPeriod::Daily:
            return "-D";
        case ConvertPeriod::Weekly:
            return "-W";
        case ConvertPeriod::Monthly:
            return "-M";
        case ConvertPeriod::Quarterly:
            return "-Q";
        case ConvertPeriod::Yearly:
            return "-Y";
        case ConvertPeriod::Minutes:
            break;
    }
    return "-" + std::to_string(minutes);
}

}  // namespace

std::string PeriodWords(ConvertPeriod period, std::uint16_t minutes) {
    switch (period) {
        case ConvertPeriod::Daily:
            return "daily";
        case ConvertPeriod::Weekly:
            return "weekly";
        case ConvertPeriod::Monthly:
            return "monthly";
        case ConvertPeriod::Quarterly:
            return "quarterly";
        case ConvertPeriod::Yearly:
            return "yearly";
        case ConvertPeriod::Minutes:
            break;
    }
    return std::to_string(minutes) + "-minute";
}

char PeriodicityOf(ConvertPeriod period) {
    switch (period) {
        case ConvertPeriod::Daily:
            return 'D';
        case ConvertPeriod::Weekly:
            return 'W';
        case ConvertPeriod::Monthly:
            return 'M';
        case ConvertPeriod::Quarterly:
            return 'Q';
        case ConvertPeriod::Yearly:
            return 'Y';
        case ConvertPeriod::Minutes:
            break;
    }
    return 'I';
}

CsvBars ConvertedBars(const SourceSecurity& source, const ConvertRequest& request,
                      std::vector<std::string>& errors) {
    CsvBars csv;
    csv.FileName =
        source.Directory + qfile::SecurityFileName(source.Listed.FileNumber(), source.Listed.DataExtension());
    // The TIME field alone decides whether the source counts as intraday; the periodicity letter
    // is looked at only when that field is missing.
    const bool intraday = source.Layout.Has(qfile::FieldTime);
    const char periodicity = source.Listed.Entry.DataFormat;
    const std::string what =
        "the security " + source.Symbol + " (" + qfile::FileNumberKeyText(source.Listed.FileNumber()) + ")";
    if (!source.Layout.Has(qfile::FieldDate)) {
        errors.push_back(what + " has no DATE field");
        return csv;
    }
    if (!intraday && periodicity != 'D') {
        errors.push_back(what + " is not daily (its periodicity is " + std::string(1, periodicity) +
                         "): bars are made from daily or intraday ones");
        return csv;
    }
    if (!intraday && (request.To == ConvertPeriod::Daily || request.To == ConvertPeriod::Minutes)) {
        errors.push_back(what + " is daily: daily bars and bars of minutes are made from intraday ones");
        return csv;
    }
    const std::vector<SourceBar> bars = ReadBars(source);
    std::uint16_t minutes = 0;
    if (request.To == ConvertPeriod::Minutes) {
        // The time frame recorded in the index wins; the bars are measured only when it is 0.
        const std::uint16_t step = source.Minutes != 0 ? source.Minutes : ShortestStep(bars);
        if (request.Minutes < 1 || request.Minutes > 1440) {
            // An unknown step is tested before the remainder, which would otherwise divide by 0.
            // From 15-minute bars 60 is accepted, while 20 leaves 5 and is refused.
            errors.push_back("the bars' length must be 1 to 1440 minutes");
        } else if (step == 0 || request.Minutes % step != 0) {
            errors.push_back(
                std::to_string(request.Minutes) + " minutes is no multiple of " + what + "'s time frame (" +
                (step == 0 ? std::string("not known") : std::to_string(step) + " minutes") + ")");
        }
        minutes = request.Minutes;
    }
    // Problems the caller had already put in the list stop the conversion here as well.
    if (!errors.empty()) {
        return csv;
    }

    const bool timed = request.To == ConvertPeriod::Minutes;
    for (int kind = 0; kind < qfile::FieldKindCount; ++kind) {
        // TIME is dropped unless bars of minutes are made. The other fields keep the column of
        // their kind, so a gap may remain where TIME was.
        csv.Present[kind] =
            source.Layout.Has(static_cast<qfile::FieldKind>(kind)) && (kind != qfile::FieldTime || timed);
        csv.Column[kind] = csv.Present[kind] ? kind + 1 : 0;
    }
    constexpr std::size_t High = 1, Low = 2, Close = 3, Volume = 4, Interest = 5;
    double volume = 0.0;
    std::int64_t current = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const SourceBar& bar = bars[i];
        const std::int64_t period = PeriodOf(bar, request.To, minutes);
        // Before the first bar, current holds no real period, so the index test opens a bar
        // whatever number comes out.
        if (i == 0 || period != current) {
            if (i > 0) {
                // The sum is written once, when its period ends. Adding in float would lose small
                // volumes: 16777216 + 1 stays 16777216 there.
                csv.Bars.back().Values[Volume] = static_cast<float>(volume);
            }
            CsvBar made;
            // The first bar supplies the open, which nothing below changes; its volume is only a
            // placeholder until the sum is stored.
            made.Values = bar.Values;
            csv.Bars.push_back(made);
            volume = 0.0;
            current = period;
        }
        CsvBar& made = csv.Bars.back();
        // Overwritten by each bar, so the period's last one remains. Bars 10/12/9/11 with volume
        // 100 and 11/15/10/14 with volume 50 become 10/15/9/14 with 150.
        made.FileDate = bar.FileDate;
        made.FileTime = timed ? bar.FileTime : 0;
        made.Values[High] = std::max(made.Values[High], bar.Values[High]);
        made.Values[Low] = std::min(made.Values[Low], bar.Values[Low]);
        made.Values[Close] = bar.Values[Close];
        made.Values[Interest] = bar.Values[Interest];
        volume += bar.Values[Volume];
    }
    if (!csv.Bars.empty()) {
        // No later bar closes the last period, so its volume is stored here.
        csv.Bars.back().Values[Volume] = static_cast<float>(volume);
    } else {
        errors.push_back(what + " has no bars to make new ones from");
    }
    return csv;
}

ConvertOutcome ConvertSecurity(const std::string& directory, const std::string& key,
                               const ConvertRequest& request, FileLayer& files) {
    ConvertOutcome outcome;
    if (std::optional<std::string> problem = ReadSourceSecurity(directory, key, outcome.Source)) {
        outcome.Errors.push_back(*problem);
        return outcome;
    }
    const SourceSecurity& source = outcome.Source;
    const CsvBars csv = ConvertedBars(source, request, outcome.Errors);
    if (!outcome.Errors.empty()) {
        return outcome;
    }
    // The source is decoded a second time just to count its bars.
    outcome.SourceBars = static_cast<std::int32_t>(ReadBars(source).size());
    outcome.Bars = static_cast<std::int32_t>(csv.Bars.size());
    const std::string target =
        request.IntoDirectory ? qfile::WithTrailingSlash(*request.IntoDirectory) : source.Directory;
    NewSecurity security;
    security.Symbol = request.Symbol.value_or(source.Symbol);
    // The suffix keeps the new symbol apart from the source's in the same directory: ABC becomes
    // ABC-W, or ABC-15 for 15 minutes. A symbol given in the request is used unchanged.
    if (!request.Symbol && Absolute(target) == Absolute(source.Directory)) {
        security.Symbol += SymbolSuffix(request.To, request.Minutes);
    }
    security.Name = request.Name.value_or(source.Listed.ListName());
    security.Periodicity = PeriodicityOf(request.To);
    if (request.To == ConvertPeriod::Minutes) {
        security.Minutes = request.Minutes;
    }
    outcome.Directory = target;
    outcome.Symbol = TrimmedText(security.Symbol);
    outcome.Name = TrimmedText(security.Name);
    // Problems met while importing stay in Import and are not copied to Errors, so Ok() has to ask
    // both.
    outcome.Import = ImportSecurity(target, security, csv, files);
    return outcome;
}

}  // namespace editing
