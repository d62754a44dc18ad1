/*
 * Searches a whole portfolio for price jumps that look like unrecorded splits and prints them as
 * they turn up. SearchPortfolioSplits drives the work and calls back into a LinePrinter, so the
 * output grows during the search, while the returned result tells only how it ended and what was
 * missed. RunSplits then adds the closing line and turns unreadable securities or a partial
 * listing into error messages and a failing exit status.
 */
#include <string>

#include "cli/bar_format.h"
#include "cli/open_portfolio.h"
#include "cli/verbs.h"
#include "editing/analysis/split_search.h"
#include "qfile/file_names.h"

namespace cli {
namespace {

// Prints each candidate line as soon as it is found.
class LinePrinter : public editing::SplitSearchObserver {
  public:
    explicit LinePrinter(const Invocation& invocation) : m_invocation(invocation) {}
    // Called during the search, so lines printed here stay on the output even when the search
    // later ends in an error.
    void CandidateFound(const editing::SplitCandidate& candidate) override {
        const std::string symbol = CellText(m_invocation.Shown(candidate.Symbol));
        m_invocation.Out.Write(editing::SplitCandidateLine(symbol, candidate.Ratio, candidate.Day) + "\n");
    }
    void SecurityUnreadable(const editing::UnreadSecurity& security) override {
        // The observer gets a const reference, so the name is put into display form in a copy, and
        // the other fields reach UnreadSecurityLine unchanged.
        editing::UnreadSecurity shown = security;
        shown.Name = CellText(m_invocation.Shown(security.Name));
        m_invocation.Out.Write(editing::UnreadSecurityLine(shown) + "\n");
    }

  private:
    // Held by reference: the invocation must outlive the printer, as it does in RunSplits, where
    // the printer is a local.
    const Invocation& m_invocation;
};

int RunSplits(const Invocation& invocation) {
    if (invocation.Arguments.size() != 1) {
        PrintError(invocation.Err, "splits: expects one argument, the portfolio directory (see --help)");
        return ExitUsage;
    }
    const std::string directory = qfile::WithTrailingSlash(invocation.Arguments[0]);
    // No key is passed here, unlike in the verbs for one security, as the search covers the whole
    // directory.
    CompleteInterruptedChanges(invocation, "splits", directory);
    LinePrinter printer(invocation);
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(directory, printer);
    switch (result.End) {
        case editing::SplitSearchEnd::NoStorage:
            PrintError(invocation.Err, "splits: Too many bars");
            return ExitFailure;
        case editing::SplitSearchEnd::ReadError:
            // Candidate lines may still be waiting in Out. Flushing first keeps them ahead of the
            // error when both streams go to the same terminal.
            invocation.Out.Flush();
            PrintError(invocation.Err, "splits: Error in SplitSearch bars read: " +
                                           CellText(invocation.Shown(result.FailedSecurity)) + ": " +
                                           qfile::QfStatusText(result.Status));
            return ExitFailure;
        case editing::SplitSearchEnd::Done:
            break;
    }
    // Over a portfolio that could be listed only in part, no "nothing found".
    const bool listedWhole = result.MasterCountWarning.empty();
    // With no candidate and a complete listing this prints "No candidate splits found"; with no
    // candidate but a count warning it prints "Done search".
    invocation.Out.Write(result.Found || !listedWhole ? "Done search\n" : "No candidate splits found\n");
    int status = ExitOk;
    // Unreadable securities do not stop the search, but they make the exit status a failure even
    // when candidates were found.
    if (!result.Unreadable.empty()) {
        invocation.Out.Flush();
        const std::size_t count = result.Unreadable.size();
        PrintError(invocation.Err, "splits: " + std::to_string(count) +
                                       (count == 1 ? " security" : " securities") + " could not be read");
        status = ExitFailure;
    }
    // Independent of the test above: both messages can appear in one run, and either one is enough
    // for ExitFailure.
    if (!listedWhole) {
        invocation.Out.Flush();
        PrintError(invocation.Err, "splits: " + result.MasterCountWarning);
        status = ExitFailure;
    }
    return status;
}

}  // namespace

const Verb SplitsVerb = {
    "splits",
    "DIR",
    {},
    "Search every security of DIR's MASTER and XMASTER for possible unrecorded splits.",
    "      Prints one line per candidate, \"KEY possible P for I split on MM/DD/YY\" (P new shares for I\n"
    "      old, dated on the later bar), in list order, then \"Done search\"; or \"No candidate splits\n"
    "      found\". A pair of consecutive bars is a candidate when the old close over the new close lies\n"
    "      within 10% of P / I and the two bars' ranges are apart by more than 0.8 times the change of the\n"
    "      close. The results are advice: confirm them before applying a split. A security that cannot be\n"
    "      read is listed as \"KEY could not be read: REASON\" and the search goes on; the exit status\n"
    "      is then 1.\n",
    RunSplits,
};

}  // namespace cli
