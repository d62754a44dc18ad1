#include <optional>
#include <string>

#include "cli/bar_rows.h"
#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

constexpr std::int16_t SliceBars = 400;

std::string ReadFailure(const std::string& key, const std::string& directory, qfile::QfStatus status) {
    const std::string what = status == qfile::QfStatus::FileNotFound
                                 ? "no security '" + key + "' in " + directory
                                 : "cannot read security '" + key + "' in " + directory;
    return "bars: " + what + ": " + qfile::QfStatusText(status);
}

int RunBars(const Invocation& invocation) {
    VerbArguments arguments;
    std::string error;
    if (!SplitVerbArguments(invocation.Arguments, {"from", "to"}, arguments, error)) {
        PrintError(invocation.Err, "bars: " + error + " (see --help)");
        return ExitUsage;
    }
    if (arguments.Positional.size() != 2) {
        PrintError(invocation.Err,
                   "bars: expects two arguments, the portfolio directory and a key (see --help)");
        return ExitUsage;
    }
    DateRange range;
    if (!ReadDateRange(arguments, range, error)) {
        PrintError(invocation.Err, "bars: " + error);
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(arguments.Positional[0]);
    const std::string& typedKey = arguments.Positional[1];
    const std::string key = invocation.FileKey(typedKey);
    // One operation: each directory on the way is listed at most once, however many slices are read.
    const qfile::DirectoryListingScope listings;
    CompleteInterruptedChanges(invocation, "bars", directory, key);

    // First the description alone: how many bars, and which fields the file has.
    qfile::FieldLayout layout;
    std::int32_t total = 0;
    {
        qfile::QuoteSeries probe;
        qfile::QfStatus status = qfile::AllocateSeries(probe, 1);
        if (!qfile::Failed(status)) {
            status = qfile::ReadSeries(probe, directory, key, 0, 0);
        }
        if (qfile::Failed(status)) {
            PrintError(invocation.Err, ReadFailure(typedKey, directory, status));
            return ExitFailure;
        }
        const std::optional<qfile::SeriesSource> source = qfile::DecodeSourceInfo(probe);
        if (!source) {
            PrintError(invocation.Err, ReadFailure(typedKey, directory, qfile::QfStatus::Malloc));
            return ExitFailure;
        }
        layout = source->Layout;
        total = probe.TotalBars;
    }

    qfile::QuoteSeries series;
    if (const qfile::QfStatus status = qfile::AllocateSeries(series, SliceBars); qfile::Failed(status)) {
        PrintError(invocation.Err, ReadFailure(typedKey, directory, status));
        return ExitFailure;
    }
    Output& out = invocation.Out;
    out.Write(BarsCsvHeader);
    BarRowWriter rows(layout);
    std::int32_t loaded = 0;
    while (loaded < total) {
        const auto n = static_cast<std::int16_t>(std::min<std::int32_t>(SliceBars, total - loaded));
        const qfile::QfStatus status = qfile::ReadSeries(series, directory, key, loaded, n);
        if (qfile::Failed(status) || series.Count == 0) {
            PrintError(
                invocation.Err,
                ReadFailure(typedKey, directory, qfile::Failed(status) ? status : qfile::QfStatus::FileRead) +
                    " (after " + std::to_string(loaded) + " of " + std::to_string(total) + " bars)");
            return ExitFailure;
        }
        std::string& buffer = out.Buffer();
        for (int i = 0; i < series.Count; ++i) {
            if (range.Contains(series.Date.At(i))) {
                rows.Append(buffer, series, i);
            }
        }
        out.FlushIfFull();
        loaded += series.Count;
    }
    return ExitOk;
}

}  // namespace

const Verb BarsVerb = {
    "bars",
    "DIR KEY [--from DATE] [--to DATE]",
    "Print the bars of security KEY in portfolio DIR as CSV, oldest first.",
    "      The first line is Date,Time,Open,High,Low,Close,Volume,OpenInterest. Dates are YYYY-MM-DD,\n"
    "      times HH:MM:SS (empty for files without a TIME field). Each value is the shortest text that\n"
    "      reads back to the same 4-byte float; a field the security's files lack is an empty cell.\n"
    "      --from and --to (YYYY-MM-DD, both days included) print only the bars dated within them.\n",
    RunBars,
};

}  // namespace cli
