/*
 * Lists the securities of a portfolio as tab-separated lines, seven columns each.
 * ReadPortfolioIndex gathers the entries, the warnings and a status in one call; RunSymbols prints
 * the warnings first, gives up if the status is a failure, and then prints the entries in the
 * order of the index. A MASTER that holds fewer entries than its header lists is treated apart:
 * its warning is held back at the start and worded anew after the list.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// Tells whether a MASTER entry is nothing but zeros, by encoding it back into record form and
// testing the bytes, which covers every field the encoder writes without naming them one by one.
// Entries from the other indexes are never counted as blank.
bool IsBlankRecord(const qfile::SecurityEntry& security) {
    if (security.Index != qfile::SecurityIndex::Master) {
        return false;
    }
    std::uint8_t bytes[qfile::MasterRecordSize];
    qfile::EncodeMasterEntryMachineDates(security.Entry, bytes);
    return std::all_of(std::begin(bytes), std::end(bytes), [](std::uint8_t b) { return b == 0; });
}

int RunSymbols(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "symbols: expects one argument, the portfolio directory (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    CompleteInterruptedChanges(invocation, "symbols", directory);
    qfile::PortfolioIndex index;
    // The status is not acted on until the warnings are out, so a failed read still shows what was
    // found wrong.
    const qfile::QfStatus status = qfile::ReadPortfolioIndex(directory, index);
    // MASTER's count past its records is told after the list, in the words it always was.
    std::size_t masterEntries = 0;
    // Blank records are counted too, since they are skipped only when printing. A header listing 5
    // entries over 5 records, one of them blank, is therefore not short.
    for (const qfile::SecurityEntry& security : index.Securities) {
        masterEntries += security.Index == qfile::SecurityIndex::Master ? 1 : 0;
    }
    // Taken as an unsigned 16-bit number, so the count compares cleanly with the unsigned tally; a
    // value of -1 would read as 65535.
    const auto masterListed = static_cast<std::uint16_t>(index.MasterEntryCount);
    const bool masterShort = index.MasterUsed && masterEntries < masterListed;
    for (const std::string& warning : index.Warnings) {
        // Searching with rfind from position 0 can match only at the start, which makes this a
        // prefix test. The warning is withheld only if masterShort holds, because only then does
        // the message after the list replace it.
        if (!(masterShort && warning.rfind(index.MasterPath + ": the header lists", 0) == 0)) {
            PrintError(invocation.Err, "symbols: " + warning);
        }
    }
    // Has to come before the general failure test, so that missing files are told apart from files
    // that cannot be read.
    if (status == qfile::QfStatus::FileNotFound) {
        PrintError(invocation.Err, "symbols: no MASTER, EMASTER or XMASTER file in " + directory + ": " +
                                       qfile::QfStatusText(status));
        return ExitFailure;
    }
    if (qfile::Failed(status)) {
        PrintError(invocation.Err, "symbols: none of the index files in " + directory +
                                       " can be read: " + qfile::QfStatusText(status));
        return ExitFailure;
    }
    Output& out = invocation.Out;
    for (const qfile::SecurityEntry& security : index.Securities) {
        // A stray all-zero record (some programs leave one after the entries) lists nothing.
        if (IsBlankRecord(security)) {
            continue;
        }
        const qfile::MasterEntry& entry = security.Entry;
        // Unsigned, so that bytes from 128 up do not turn negative in the range test below. Codes
        // 33 to 126 are printed, so 'D' (68) appears, while a 0 or a space leaves the column empty
        // with its tab still in place.
        const auto letter = static_cast<unsigned char>(entry.DataFormat);
        std::string line = std::to_string(entry.FileNumber);
        line += '\t';
        line += CellText(invocation.Shown(security.Symbol));
        line += '\t';
        line += CellText(invocation.Shown(security.ListName()));
        line += '\t';
        if (letter > 32 && letter < 127) {
            line += static_cast<char>(letter);
        }
        line += '\t';
        line += IsoDateFromFileDate(entry.FirstDate);
        line += '\t';
        line += IsoDateFromFileDate(entry.LastDate);
        line += '\t';
        line += std::to_string(entry.FieldCount);
        line += '\n';
        out.Write(line);
    }
    // For a header count of 12 over 10 records this says "lists 12 entries but holds 10". It only
    // informs: the exit status follows from index.Incomplete.
    if (masterShort) {
        PrintError(invocation.Err, "symbols: " + index.MasterPath + " lists " + std::to_string(masterListed) +
                                       " entries but holds " + std::to_string(masterEntries) + ": " +
                                       qfile::QfStatusText(qfile::QfStatus::FileRead));
    }
    // The list lacks the records an index promises but does not hold.
    return index.Incomplete ? ExitFailure : ExitOk;
}

}  // namespace

const Verb SymbolsVerb = {
    "symbols",
    "DIR",
    {},
    "List the securities of DIR's MASTER, EMASTER and XMASTER files, one line each.",
    "      Columns, separated by tabs: file number, symbol, name (EMASTER's long name where it has one),\n"
    "      periodicity letter (D, I, W, M, Q, Y), first date and last date (YYYY-MM-DD, empty when the\n"
    "      entry has none), field count. MASTER's entries come first, in file order (sub-directory\n"
    "      entries listed as they stand), then XMASTER's (file numbers 256 and up, data in F<n>.MWD);\n"
    "      without a MASTER, EMASTER's entries stand in for it. Damage to an index is reported on\n"
    "      standard error, naming the file, and the index is read as far as it is sound; the exit\n"
    "      status is 1 when an index lists more entries than it holds.\n",
    RunSymbols,
};

}  // namespace cli
