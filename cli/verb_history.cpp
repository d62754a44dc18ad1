/*
 * Prints the kept earlier states of one security, one tab-separated line each. The key is resolved
 * to an index entry first, since that entry supplies both the file number that finds the data and
 * the kept states, and the record length that turns their sizes into bar counts. The order of the
 * list carries meaning: a state's place in it is the step count printed for undo.
 */
#include <ctime>
#include <string>

#include "cli/edit_arguments.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/engine/file_steps.h"
#include "editing/engine/kept_states.h"
#include "editing/engine/security_states.h"
#include "editing/series/undo_change.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"

namespace cli {
namespace {

// The 19 characters of a four-digit year's time and their terminator fit the 32 bytes. When
// localtime_r cannot convert the value, text keeps its initial empty string and the column is
// blank.
std::string LocalTime(std::time_t when) {
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&when, &parts) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    }
    return text;
}

int RunHistory(const Invocation& invocation) {
    if (invocation.Arguments.size() != 2) {
        PrintError(invocation.Err, "history: expects DIR KEY (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    const std::string key = invocation.FileKey(invocation.Arguments[1]);
    // Comes before FindSecurity, so that the entry and the files are read as this call leaves
    // them.
    CompleteInterruptedChanges(invocation, "history", directory, key);
    qfile::SecurityEntry security;
    std::string entryDirectory;
    const qfile::QfStatus found = qfile::FindSecurity(directory, key, security, entryDirectory);
    if (qfile::Failed(found)) {
        return ReportReadFailure(invocation, "history", invocation.Arguments[1], directory, found);
    }
    // Listed as they are, settled or not: a listing writes nothing (the user may not be allowed to).
    const std::optional<std::string> data =
        qfile::FindSecurityFile(entryDirectory, security.FileNumber(), security.DataExtension());
    const std::optional<std::string> backup = editing::FindBackupFile(directory, key);
    const std::vector<editing::KeptState> states = editing::ListSecurityStates(
        entryDirectory, security.FileNumber(), data ? editing::FileNameOf(*data) : std::string(),
        backup ? editing::FileNameOf(*backup) : std::string());
    // This is a divisor below, so a record length of 0 is raised to 1.
    const auto length = static_cast<std::uint64_t>(std::max<int>(1, security.Entry.RecordLength));
    for (std::size_t i = 0; i < states.size(); ++i) {
        const editing::KeptState& state = states[i];
        // One record of each file is not a bar: with 28-byte records, 2828 bytes are 101 records
        // and print as 100 bars. A size below one record prints 0, because subtracting from an
        // unsigned 0 would wrap.
        const std::uint64_t records = state.Size / length;
        // A missing time still leaves its tab in place, so each line keeps its six columns.
        invocation.Out.Write(std::to_string(i + 1) + "\t" + (state.When ? LocalTime(*state.When) : "") +
                             "\t" + (state.Verb.empty() ? "?" : state.Verb) + "\t" + state.Text + "\t" +
                             BarCount(static_cast<std::int32_t>(records > 0 ? records - 1 : 0)) + "\t" +
                             (state.IsBackup ? editing::FileNameOf(state.Path) : state.Path) + "\n");
    }
    return ExitOk;
}

}  // namespace

const Verb HistoryVerb = {
    "history",
    "DIR KEY",
    {},
    "List the states of a security its changes replaced, newest first, as undo goes back to them.",
    "      One tab-separated line each: the number of steps to give undo to bring it back, when the change\n"
    "      that replaced it was made, its verb and its command line (\"?\" and nothing when it was not\n"
    "      noted), the bars it holds, and its file: the records .barvane/appended/<n>.JNL of the states\n"
    "      before updates that added bars in place (undo makes them F<n>.BAK and history first), then\n"
    "      F<n>.BAK (the state before the last change), then those kept in the portfolio's hidden folder\n"
    "      .barvane/history/ (see --kept-states and --kept-megabytes). Nothing is listed for a security\n"
    "      without a change kept.\n",
    RunHistory,
};

}  // namespace cli
