/*
 * Writes the bars of a whole portfolio tree as CSV, either as one stream on the output or as one
 * file per security. RunExport walks the tree twice: first to collect the folders and complete
 * interrupted changes in them, then to hand each folder to an Export object. Export goes through
 * the folder's index, passes each security to WriteSecurityRows and remembers whether something
 * failed, so that one unreadable security does not stop the rest. That memory becomes the exit
 * status.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/bar_format.h"
#include "cli/bar_rows.h"
#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "qfile/file_names.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"
#include "qfile/portfolio_tree.h"

namespace cli {
namespace {

// The first three columns come from the prefix built in Export::Folder and the others from the bar
// rows, so the two must change together.
constexpr std::string_view ExportCsvHeader =
    "Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,OpenInterest\n";

// A stray all-zero record (some programs leave one after the entries) lists nothing.
bool IsBlankRecord(const qfile::SecurityEntry& security) {
    // Only entries from MASTER are tested; those of the other indexes are taken as real.
    if (security.Index != qfile::SecurityIndex::Master) {
        return false;
    }
    // Encodes the entry back into its record form and looks at the bytes, so a single non-zero
    // byte anywhere is enough to keep the entry.
    std::uint8_t bytes[qfile::MasterRecordSize];
    qfile::EncodeMasterEntryMachineDates(security.Entry, bytes);
    return std::all_of(std::begin(bytes), std::end(bytes), [](std::uint8_t b) { return b == 0; });
}

// "F<n>-<SYMBOL>.csv", every byte of the symbol but letters, digits, '-', '_', '.' and '+' made '_';
// "F<n>.csv" for a security without a symbol.
std::string CsvFileName(const qfile::SecurityEntry& security) {
    // File 3 with the symbol "BRK A" gives F3-BRK_A.csv. Different symbols can end up with the
    // same name, which WriteFile resolves.
    std::string name = "F" + std::to_string(security.FileNumber());
    if (!security.Symbol.empty()) {
        name += '-';
        for (char c : security.Symbol) {
            // Plain ranges do not depend on the locale, and each byte of a multi-byte character
            // becomes its own '_'.
            const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '_' || c == '.' || c == '+';
            name += safe ? c : '_';
        }
    }
    return name + ".csv";
}

// What became of one security's bars.
struct SecurityRead {
    // Stays 0 when the security could not be opened, as Loaded does; Report then leaves out the
    // progress note.
    std::int32_t Total = 0;
    std::int32_t Loaded = 0;
    qfile::QfStatus Status = qfile::QfStatus::Success;
};

// Writes the security's bars as rows into out, oldest first.
SecurityRead WriteSecurityRows(const std::string& directory, const qfile::SecurityEntry& listed,
                               const DateRange& range, const std::string& prefix, Output& out) {
    SecurityRead read;
    qfile::OpenedSecurity security;
    // Opens the entry the walk has already listed instead of searching for it by key.
    read.Status = security.OpenListed(directory, listed);
    if (qfile::Failed(read.Status)) {
        return read;
    }
    read.Total = security.Bars();
    BarRowWriter rows(security.Layout(), prefix);
    read.Loaded = WriteBarRows(security, range, rows, out);
    // The comparison is with all bars of the security, not only those inside the date range.
    // Falling short turns into a read failure, though the rows written before that point remain in
    // the output.
    if (read.Loaded < read.Total) {
        read.Status = qfile::QfStatus::FileRead;
    }
    return read;
}

class Export {
  public:
    Export(const Invocation& invocation, DateRange range, std::optional<std::filesystem::path> outFolder)
        : m_invocation(invocation), m_range(range), m_outFolder(std::move(outFolder)) {}

    // Called by the walk once per folder. Problems are reported and noted, never thrown or
    // returned, so the walk goes on to the next folder.
    void Folder(const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex& index) {
        // Warnings go straight to PrintError rather than through Fail, so they leave the exit
        // status alone.
        for (const std::string& warning : index.Warnings) {
            PrintError(m_invocation.Err, "export: " + warning);
        }
        if (qfile::Failed(folder.Status)) {
            // The top directory without an index is reported by the caller.
            if (folder.Depth > 0) {
                Fail("export: the sub-directory " + folder.Relative + " cannot be read: " +
                     (folder.Status == qfile::QfStatus::FileNotFound
                          ? "no such directory or no index in it"
                          : "none of its index files can be read"));
            }
            return;
        }
        // Marks the export as failed but does not return: the securities that the index does hold
        // are still exported.
        if (index.Incomplete) {
            Fail("export: " + folder.Directory + ": an index lists more securities than it holds");
        }
        // Starts empty for each folder, so F1 in DIR and F1 in a sub-directory both keep their
        // plain names.
        std::set<std::string> names;  // the files written into this folder
        for (const qfile::SecurityEntry& security : index.Securities) {
            // The walk visits a sub-directory as a folder of its own, so its entry here has no
            // bars to write.
            if (security.IsSubdirectory() || IsBlankRecord(security)) {
                continue;
            }
            if (m_outFolder) {
                WriteFile(folder, security, names);
            } else {
                // Ends in a comma, since the bar's own columns follow directly. It is the same for
                // every row of the security and so is built once.
                const std::string prefix = CsvCell(CellText(folder.Relative)) + "," +
                                           std::to_string(security.FileNumber()) + "," +
                                           CsvCell(CellText(m_invocation.Shown(security.Symbol))) + ",";
                Report(folder, security,
                       WriteSecurityRows(folder.Directory, security, m_range, prefix, m_invocation.Out));
            }
        }
    }

    bool Failed() const { return m_failed; }
    std::int32_t FilesWritten() const { return m_files; }

  private:
    // Rows still in the buffer are flushed first, so that on a shared terminal the message appears
    // after the rows that preceded it.
    void Fail(const std::string& message) {
        m_invocation.Out.Flush();
        PrintError(m_invocation.Err, message);
        m_failed = true;
    }

    std::string Describe(const qfile::PortfolioFolder& folder, const qfile::SecurityEntry& security) const {
        std::string text = "F" + std::to_string(security.FileNumber());
        if (!security.Symbol.empty()) {
            text += " '" + CellText(m_invocation.Shown(security.Symbol)) + "'";
        }
        return text + " in " + folder.Directory;
    }

    // Does nothing on success, so callers may pass each result without testing it. After a partial
    // read the message says how far it came, for example "(after 300 of 750 bars)".
    void Report(const qfile::PortfolioFolder& folder, const qfile::SecurityEntry& security,
                const SecurityRead& read) {
        if (!qfile::Failed(read.Status)) {
            return;
        }
        std::string message = "export: cannot read security " + Describe(folder, security) + ": " +
                              qfile::QfStatusText(read.Status);
        if (read.Loaded > 0) {
            message +=
                " (after " + std::to_string(read.Loaded) + " of " + std::to_string(read.Total) + " bars)";
        }
        Fail(message);
    }

    void WriteFile(const qfile::PortfolioFolder& folder, const qfile::SecurityEntry& security,
                   std::set<std::string>& names) {
        // The top folder's Relative is "." and maps to the output folder itself; other folders are
        // mirrored below it.
        const std::filesystem::path where =
            folder.Relative == "." ? *m_outFolder : *m_outFolder / folder.Relative;
        std::error_code error;
        // Done for each security rather than for each folder, so a portfolio with nothing to
        // export leaves no empty folder behind. An existing folder is not an error.
        std::filesystem::create_directories(where, error);
        if (error) {
            Fail("export: cannot make the folder " + where.string() + ": " + error.message());
            return;
        }
        // Two entries of one file number and symbol would otherwise write over each other.
        std::string name = CsvFileName(security);
        // insert fails while the name is taken. The second F3-BRK_A.csv becomes F3-BRK_A-2.csv and
        // the next F3-BRK_A-3.csv; the 4 is the length of ".csv". The name is rebuilt on each turn
        // so that the numbers do not pile up.
        for (int n = 2; !names.insert(name).second; ++n) {
            name = CsvFileName(security);
            name.insert(name.size() - 4, "-" + std::to_string(n));
        }
        const std::filesystem::path path = where / name;
        // Truncates a file left by an earlier export, since the set of names covers only this run.
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        if (stream == nullptr) {
            Fail("export: cannot write " + path.string());
            return;
        }
        SecurityRead read;
        bool written = false;
        {
            // Lives in its own block so that it is gone before the stream beneath it is closed.
            Output file(stream);
            file.Write(BarsCsvHeader);
            // No prefix here: the file holds one security, and its header lacks the portfolio,
            // number and symbol columns.
            read = WriteSecurityRows(folder.Directory, security, m_range, {}, file);
            written = file.Flush();
        }
        // fclose stands on the left of && so that the stream is closed even when the flush failed.
        // Both must succeed, because a full disk may show only at the close.
        written = std::fclose(stream) == 0 && written;
        // A read failure is tested first and so wins over a write failure. The partial file is
        // removed, whereas in the single CSV the rows already written stay.
        if (qfile::Failed(read.Status)) {
            std::filesystem::remove(path, error);
            Report(folder, security, read);
            return;
        }
        if (!written) {
            std::filesystem::remove(path, error);
            Fail("export: cannot write " + path.string());
            return;
        }
        // Reached only by complete files, so the closing summary does not count those removed
        // above.
        ++m_files;
    }

    // Held by reference, so the invocation must outlive the object; RunExport keeps both for the
    // length of the walk.
    const Invocation& m_invocation;
    DateRange m_range;
    std::optional<std::filesystem::path> m_outFolder;
    // Once set it is never cleared, so a single failure decides the exit status whatever succeeds
    // later.
    bool m_failed = false;
    std::int32_t m_files = 0;
};

int RunExport(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "export: expects one argument, the portfolio directory (see --help)");
        return ExitUsage;
    }
    DateRange range;
    std::string error;
    // Options are checked before the tree is touched, so a wrong date range changes and prints no
    // data.
    if (!ReadDateRange(invocation.Options, range, error)) {
        PrintError(invocation.Err, "export: " + error);
        return ExitUsage;
    }
    std::optional<std::filesystem::path> outFolder;
    if (const auto out = invocation.Options.find("out"); out != invocation.Options.end()) {
        if (out->second.empty()) {
            PrintError(invocation.Err, "export: --out needs a folder");
            return ExitUsage;
        }
        outFolder = out->second;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);

    // Changes interrupted in any folder of the tree are completed first, so that every index and data
    // file read agree. The whole export is one operation: each directory is listed once, and the walks,
    // which change no names, trust the listing for the names a directory lacks (a missing F<n>.DOP
    // costs no system call); completing a change drops the listings it makes stale.
    const qfile::DirectoryListingScope listings;
    // Folders are gathered first and completed after the walk, because completing a change may
    // alter names the walk takes as fixed. The inner block ends that assumption before the
    // completions begin.
    std::vector<std::string> folders;
    {
        const qfile::DirectoryListingScope fixedNames(qfile::DirectoryListingScope::Names::Fixed);
        qfile::WalkPortfolioTree(directory,
                                 [&](const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex&) {
                                     // A folder that cannot be read is passed over in silence
                                     // here; the second walk reports it.
                                     if (!qfile::Failed(folder.Status)) {
                                         folders.push_back(folder.Directory);
                                     }
                                 });
    }
    for (const std::string& folder : folders) {
        CompleteInterruptedChanges(invocation, "export", folder);
    }
    // The names are settled again, so the second walk and the reads below it may rely on the
    // listings.
    const qfile::DirectoryListingScope fixedNames(qfile::DirectoryListingScope::Names::Fixed);

    Export run(invocation, range, outFolder);
    // The callback returns no value to RunExport, so an unreadable top directory is passed out
    // through this flag.
    bool topRead = true;
    qfile::WalkPortfolioTree(
        directory, [&](const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex& index) {
            if (folder.Depth == 0 && qfile::Failed(folder.Status)) {
                topRead = false;
                PrintError(invocation.Err, folder.Status == qfile::QfStatus::FileNotFound
                                               ? "export: no MASTER, EMASTER or XMASTER file in " +
                                                     directory + ": " + qfile::QfStatusText(folder.Status)
                                               : "export: none of the index files in " + directory +
                                                     " can be read: " + qfile::QfStatusText(folder.Status));
                return;
            }
            // DIR is walked first, so the header comes once and ahead of any row. With --out each
            // file gets its own header instead.
            if (folder.Depth == 0 && !outFolder) {
                invocation.Out.Write(ExportCsvHeader);
            }
            run.Folder(folder, index);
        });
    // Leaves before the summary, so an unreadable DIR is not followed by "Wrote 0 files".
    if (!topRead) {
        return ExitFailure;
    }
    if (outFolder) {
        // Printed even when some securities failed; the count then covers the files that were
        // completed, and the exit status tells of the failure.
        invocation.Out.Write("Wrote " + std::to_string(run.FilesWritten()) +
                             (run.FilesWritten() == 1 ? " file" : " files") + " into " + outFolder->string() +
                             "\n");
    }
    return run.Failed() ? ExitFailure : ExitOk;
}

}  // namespace

// RunExport finds from and to through ReadDateRange and out by its own lookup, so the names here
// and there must agree.
const Verb ExportVerb = {
    "export",
    "DIR",
    {ValueOption("from", "DATE"), ValueOption("to", "DATE"), ValueOption("out", "FOLDER", ValueKind::Folder)},
    "Print the bars of every security of DIR and its sub-directories as one CSV.",
    "      The first line is Portfolio,FileNumber,Symbol,Date,Time,Open,High,Low,Close,Volume,\n"
    "      OpenInterest. Portfolio is the security's folder relative to DIR (. for DIR itself), so that\n"
    "      the file numbers of sub-directories, which repeat, are told apart. Portfolios come in the\n"
    "      order the key lookup walks them (DIR, then each sub-directory its MASTER lists, depth first),\n"
    "      securities in the order of their index, bars oldest first; the other columns are as bars\n"
    "      writes them. --from and --to (YYYY-MM-DD, both days included) limit the bars. --out FOLDER\n"
    "      writes one CSV per security instead, as bars writes it, named F<n>-<SYMBOL>.csv (characters\n"
    "      other than letters, digits, - _ . + made _) in the sub-folder of FOLDER that matches its\n"
    "      portfolio. A security that cannot be read is reported on standard error and the export goes\n"
    "      on; the exit status is then 1.\n",
    RunExport,
};

}  // namespace cli
