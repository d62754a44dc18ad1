/*
 * Adds a new security to a portfolio from a CSV file. The options are checked and converted into a
 * NewSecurity before the portfolio is touched, so a usage error leaves it alone. Then interrupted
 * changes are dealt with, the CSV is read, and ImportSecurity does the work. Its outcome carries a
 * plan, from which both the refusals and the success messages are printed.
 */
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/import/csv_bars.h"
#include "editing/import/security_import.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

// A letter outside the four gives an empty text, so the message built from it stays printable.
const char* PeriodicityWords(char periodicity) {
    switch (periodicity) {
        case 'D':
            return "daily";
        case 'W':
            return "weekly";
        case 'M':
            return "monthly";
        case 'I':
            return "intraday";
        default:
            return "";
    }
}

// Strips spaces only, not tabs, from both ends: in "  AB " the first other character is at 2 and
// the last at 3, so 3 - 2 + 1 = 2 characters are kept. Text of spaces alone is handled apart,
// because substr throws when it starts at npos.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Returns ExitUsage for a command line it cannot use, ExitFailure when the import is refused, and
// ExitOk once it is done, even with a warning.
int RunImport(const Invocation& invocation) {
    const std::vector<std::string>& arguments = invocation.Arguments;
    if (arguments.size() != 2) {
        PrintError(invocation.Err, "import: expects DIR CSVFILE --symbol S --name N (see --help)");
        return ExitUsage;
    }
    const auto symbol = invocation.Options.find("symbol");
    const auto name = invocation.Options.find("name");
    // The check is needed here because ParseDeclaredArguments does not look at Required; that
    // field only shapes the usage line.
    if (symbol == invocation.Options.end() || name == invocation.Options.end()) {
        PrintError(invocation.Err, "import: --symbol and --name are needed (see --help)");
        return ExitUsage;
    }
    editing::NewSecurity security;
    // The command line is UTF-8 while the security's texts are kept in the portfolio's code page.
    // A text that cannot be converted is refused rather than stored altered.
    const std::optional<std::string> fileSymbol = invocation.Names.FromUtf8(symbol->second);
    const std::optional<std::string> fileName = invocation.Names.FromUtf8(name->second);
    // When both texts fail, only the symbol is named; the name is reported on the next try.
    if (!fileSymbol || !fileName) {
        PrintError(invocation.Err, "import: the " + std::string(!fileSymbol ? "symbol" : "name") +
                                       " holds a character the code page " + invocation.Names.Name() +
                                       " cannot write (see --encoding)");
        return ExitUsage;
    }
    security.Symbol = *fileSymbol;
    security.Name = *fileName;
    // Without the option, Periodicity keeps the value NewSecurity starts with.
    if (const auto periodicity = invocation.Options.find("periodicity");
        periodicity != invocation.Options.end()) {
        const std::string& text = periodicity->second;
        // The length is tested first, so text[0] is read only from a text of one character. Lower
        // case is refused, as is "DW". The parser does not compare values with the declared
        // choices, so this is where they are enforced.
        if (text.size() != 1 || std::string("DWMI").find(text[0]) == std::string::npos) {
            PrintError(invocation.Err, "import: --periodicity is D, W, M or I, not '" + text + "'");
            return ExitUsage;
        }
        security.Periodicity = text[0];
    }
    if (const auto minutes = invocation.Options.find("minutes"); minutes != invocation.Options.end()) {
        const std::optional<float> value = ParseNumber(minutes->second);
        // The cast drops any fraction, so a value that differs from its own cast is not whole: 7.5
        // becomes 7 and is refused, 15 stays 15 and passes. The upper bound of 1440 also fits the
        // 16-bit field.
        if (!value || *value < 1 || *value > 1440 || *value != static_cast<float>(static_cast<int>(*value))) {
            PrintError(invocation.Err,
                       "import: --minutes is a whole number of 1 to 1440, not '" + minutes->second + "'");
            return ExitUsage;
        }
        security.Minutes = static_cast<std::uint16_t>(*value);
    }
    const std::string directory = qfile::WithTrailingSlash(arguments[0]);
    // No key is passed, unlike in the verbs that work on a security already listed.
    CompleteInterruptedChanges(invocation, "import", directory);
    // The flag counts by being present: the parser stores an empty value for it, so looking at the
    // value would tell nothing.
    const editing::CsvBars csv = ReadCsvArgument(arguments[1], invocation.Options.contains("as-is"));
    const editing::ImportOutcome outcome = editing::ImportSecurity(directory, security, csv);
    // The plan's errors and the single reason are separate channels, and either may be filled, so
    // both are printed before the closing line.
    if (!outcome.Ok()) {
        for (const std::string& problem : outcome.Plan.Errors) {
            PrintError(invocation.Err, "import: " + problem);
        }
        if (!outcome.Reason.empty()) {
            PrintError(invocation.Err, "import: " + outcome.Reason);
        }
        TellCsvDisorder(invocation, "import", csv, false);
        PrintError(invocation.Err, "import: nothing written");
        return ExitFailure;
    }
    // The messages below take periodicity, minutes and file name from the plan, not from the
    // request, because the user may have left the first two out and never gives the third.
    const editing::ImportPlan& plan = outcome.Plan;
    invocation.Say("Imported " + BarCount(plan.Bars) + " from " + csv.FileName + " into " + directory +
                   plan.DataName + " (" + PeriodicityWords(plan.Periodicity) +
                   (plan.Periodicity == 'I' ? ", " + std::to_string(plan.Minutes) + " min" : std::string()) +
                   "; " + csv.FieldList() + ")\n");
    // Symbol and name are in the code page by now, so they go through Shown before printing,
    // without the spaces around them.
    invocation.Say("Listed in " + IndexNames(plan.IndexesWritten) + (plan.CreatesXmaster ? " (new)" : "") +
                   " as " + invocation.Shown(Trimmed(security.Symbol)) + ", " +
                   invocation.Shown(Trimmed(security.Name)) + "; key " + plan.Key() + "\n");
    TellCsvDisorder(invocation, "import", csv, true);
    // A warning goes to the error stream but does not change the exit code, since the security has
    // been added.
    if (!outcome.Warning.empty()) {
        PrintError(invocation.Err, "import: warning: " + outcome.Warning);
    }
    return ExitOk;
}

}  // namespace

// The choices declared here serve the usage line and the completion. RunImport repeats the check
// of each value, so a new periodicity letter has to be added in both places, and in
// PeriodicityWords.
const Verb ImportVerb = {
    "import",
    "DIR CSVFILE",
    {RequiredOption("symbol", "S"), RequiredOption("name", "N"),
     ChoiceOption("periodicity", "D|W|M|I", {"D", "W", "M", "I"}), ValueOption("minutes", "M"),
     FlagOption("as-is")},
    "Add a security to portfolio DIR with the bars of CSVFILE.",
    "      CSVFILE is what bars writes, or a download like it: a header row naming the columns Date,\n"
    "      Time, Open, High, Low, Close, Volume (or Vol) and OpenInterest (or OI) in any order and letter\n"
    "      case, cells separated by commas, semicolons or tabs, dates YYYY-MM-DD or YYYYMMDD (1900 to\n"
    "      2099), times HH:MM[:SS] or HHMMSS, numbers with a decimal point. An empty column is a field the\n"
    "      security lacks; other columns are ignored. Rows may come in any order: they are written in\n"
    "      date and time order, and a date and time given twice is refused. --as-is writes the rows\n"
    "      exactly in the order given, repeats and steps back in time as well (each row's values are\n"
    "      still checked), so whatever bars and export write is imported back byte for byte; check then\n"
    "      reports the disorder, and mends it when asked to fix. A CSVFILE of - is standard input.\n"
    "      The security gets the lowest free file number: 1 to 255 are listed in MASTER and EMASTER (when\n"
    "      DIR has one) with data in F<n>.DAT, 256 and up in XMASTER (made when missing) with data in\n"
    "      F<n>.MWD. The fields are stored in the standard layout, so no F<n>.DOP is written. A name\n"
    "      longer than MASTER's 16 characters is kept whole in EMASTER (53) or XMASTER (45).\n"
    "      --periodicity: D daily (the default), W weekly, M monthly, I intraday (the default for bars\n"
    "      with times). --minutes: the intraday time frame (by default the shortest step between bars).\n"
    "      Nothing is written when any row is refused; each refusal names the file, line and column.\n",
    RunImport,
};

}  // namespace cli
