#include <string>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/split_search.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

// Prints each candidate line as soon as it is found.
class LinePrinter : public editing::SplitSearchObserver {
  public:
    explicit LinePrinter(Output& out) : m_out(out) {}
    void CandidateFound(const editing::SplitCandidate& candidate) override {
        // The line names the security as its file does: no byte of that may steer the terminal.
        m_out.Write(CellText(candidate.Line) + "\n");
    }

  private:
    Output& m_out;
};

int RunSplits(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "splits: expects one argument, the portfolio directory (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    CompleteInterruptedChanges(invocation, "splits", directory);
    LinePrinter printer(invocation.Out);
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(directory, printer);
    switch (result.End) {
        case editing::SplitSearchEnd::NoStorage:
            PrintError(invocation.Err, "splits: Too many bars");
            return ExitFailure;
        case editing::SplitSearchEnd::ReadError:
            invocation.Out.Flush();
            PrintError(invocation.Err, "splits: Error in SplitSearch bars read: " + result.FailedSecurity +
                                           ": " + qfile::QfStatusText(result.Status));
            return ExitFailure;
        case editing::SplitSearchEnd::Done:
            break;
    }
    if (!result.MasterCountWarning.empty()) {
        // Only part of the portfolio could be listed: no "nothing found" over it.
        invocation.Out.Write("Done search\n");
        invocation.Out.Flush();
        PrintError(invocation.Err, "splits: " + result.MasterCountWarning);
        return ExitFailure;
    }
    invocation.Out.Write(result.Found ? "Done search\n" : "No candidate splits found\n");
    return ExitOk;
}

}  // namespace

const Verb SplitsVerb = {
    "splits",
    "DIR",
    "Search every security of DIR's MASTER and XMASTER for possible unrecorded splits.",
    "      Prints one line per candidate, \"KEY possible P for I split on MM/DD/YY\" (P new shares for I\n"
    "      old, dated on the later bar), in list order, then \"Done search\"; or \"No candidate splits\n"
    "      found\". A pair of consecutive bars is a candidate when the old close over the new close lies\n"
    "      within 10% of P / I and the two bars' ranges are apart by more than 0.8 times the change of the\n"
    "      close. The results are advice: confirm them before applying a split. A security that cannot be\n"
    "      read ends the search (exit status 1).\n",
    RunSplits,
};

}  // namespace cli
