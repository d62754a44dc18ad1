#include <algorithm>
#include <optional>
#include <string>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"

namespace cli {
namespace {

bool IsBlankRecord(const qfile::MasterEntry& entry) {
    std::uint8_t bytes[qfile::MasterRecordSize];
    qfile::EncodeMasterEntryMachineDates(entry, bytes);
    return std::all_of(std::begin(bytes), std::end(bytes), [](std::uint8_t b) { return b == 0; });
}

int RunSymbols(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "symbols: expects one argument, the portfolio directory (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    CompleteInterruptedChanges(invocation, "symbols", directory);
    const std::optional<std::string> path = qfile::FindMasterFile(directory);
    if (!path) {
        PrintError(invocation.Err, "symbols: no MASTER file in " + directory + ": " +
                                       qfile::QfStatusText(qfile::QfStatus::FileNotFound));
        return ExitFailure;
    }
    qfile::MasterFile master;
    const qfile::QfStatus status = qfile::ReadMasterFile(*path, master);
    if (qfile::Failed(status)) {
        PrintError(invocation.Err, "symbols: cannot read " + *path + ": " + qfile::QfStatusText(status));
        return ExitFailure;
    }
    Output& out = invocation.Out;
    for (const qfile::MasterEntry& entry : master.Entries) {
        // A stray all-zero record (some programs leave one after the entries) lists nothing.
        if (IsBlankRecord(entry)) {
            continue;
        }
        const auto letter = static_cast<unsigned char>(entry.DataFormat);
        std::string line = std::to_string(entry.FileNumber);
        line += '\t';
        line += CellText(invocation.Shown(qfile::EntrySymbol(entry)));
        line += '\t';
        line += CellText(invocation.Shown(qfile::EntryIssueName(entry)));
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
    if (master.CountPastRecords()) {
        PrintError(invocation.Err, "symbols: " + *path + " lists " +
                                       std::to_string(master.Header.ListedCount()) + " entries but holds " +
                                       std::to_string(master.Entries.size()) + ": " +
                                       qfile::QfStatusText(qfile::QfStatus::FileRead));
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace

const Verb SymbolsVerb = {
    "symbols",
    "DIR",
    "List the entries of DIR's MASTER file, one line each.",
    "      Columns, separated by tabs: file number, symbol, issue name, periodicity letter (D, I, W, M,\n"
    "      Q, Y), first date and last date (YYYY-MM-DD, empty when the entry has none), field count.\n"
    "      Entries appear in file order; sub-directory entries are listed as they stand.\n",
    RunSymbols,
};

}  // namespace cli
