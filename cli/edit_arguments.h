#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "editing/import/csv_bars.h"
#include "editing/series/series_rewrite.h"
#include "qfile/date_time.h"
#include "qfile/field_layout.h"
#include "qfile/status.h"

// What the verbs that change a security's data share: their command lines, the facts of the series
// they check input against, and how a rewrite's outcome is told.
namespace cli {

// A calendar date written YYYY-MM-DD, 1900-01-01 to 2099-12-31; nullopt for anything else.
std::optional<qfile::DayNumber> ParseIsoDate(std::string_view text);
// "HH:MM:SS" (hours 00..23, minutes and seconds 00..59) as a time of day; nullopt for anything else.
std::optional<qfile::TimeOfDay> ParseIsoTime(std::string_view text);
// A finite number, the whole text read; nullopt for anything else.
std::optional<float> ParseNumber(std::string_view text);

// What the checks of the editing commands need to know of a series before they change it.
struct SeriesFacts {
    std::int32_t Bars = 0;  // the bars the data file holds
    qfile::DayNumber FirstDay = 0;
    qfile::DayNumber LastDay = 0;
    qfile::FieldLayout Layout;
};
qfile::QfStatus ReadSeriesFacts(const std::string& directory, const std::string& key, SeriesFacts& facts);

// Whether any of the security's bars is dated from to to. A change that would touch no bar must not
// run the rewrite, which would put the current data over F<n>.BAK and so lose the undo of the last change.
// With time, only a bar at that time of day counts.
qfile::QfStatus HasBarBetween(const std::string& directory, const std::string& key, std::int32_t bars,
                              qfile::DayNumber from, qfile::DayNumber to, bool& found,
                              std::optional<qfile::TimeOfDay> time = std::nullopt);

std::string IsoDate(qfile::DayNumber day);

// "VERB: no security 'KEY' in DIR: File Not Found" and the like, on err; returns ExitFailure.
int ReportReadFailure(const Invocation& invocation, const char* verb, const std::string& key,
                      const std::string& directory, qfile::QfStatus status);
// "VERB: FAILURE WORDS: reason" on err; returns ExitFailure.
int ReportRewriteFailure(const Invocation& invocation, const char* verb, const char* failureWords,
                         const editing::RewriteOutcome& outcome);
// "Nothing needed changing: ..." after a rewrite that found every bar already as asked (no file written,
// F<n>.BAK kept); returns ExitOk.
int ReportNothingToChange(const Invocation& invocation, const char* verb,
                          const editing::RewriteOutcome& outcome);
// The backup line (and a warning on err, if any) after a successful rewrite; returns ExitOk.
int ReportRewriteDone(const Invocation& invocation, const char* verb, const editing::RewriteOutcome& outcome);
// "VERB: Invalid Data Entered: what" on err; returns ExitUsage.
int ReportInvalidData(const Invocation& invocation, const char* verb, const std::string& what);

// The bars of the CSV file a verb names: "-" is standard input; a named pipe is read too. asIs: the
// rows as they are, in their order (--as-is).
editing::CsvBars ReadCsvArgument(const std::string& argument, bool asIs = false);
// What import and append say of rows out of order: after writing them as they are, what was written
// and how check mends it; after a refusal for a date and time given twice, that --as-is takes them.
void TellCsvDisorder(const Invocation& invocation, const char* verb, const editing::CsvBars& csv,
                     bool written);

// "1 bar" / "3 bars".
std::string BarCount(std::int32_t count);

// The indexes a change replaced, by their own names in upper case: "MASTER", "MASTER and EMASTER".
std::string IndexNames(const std::vector<std::string>& changed);

}  // namespace cli
