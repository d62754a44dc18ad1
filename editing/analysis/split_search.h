#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/analysis/split_candidate.h"
#include "qfile/portfolio_index.h"
#include "qfile/status.h"

// The walk of a split search over a portfolio's securities: each security's bars are read in chunks of
// 400 that overlap by one bar, so every pair of consecutive bars is tested once. A security that cannot
// be read is reported and passed over. It reports through an observer and a result, and shows nothing
// itself.
namespace editing {

inline constexpr std::int16_t SplitSearchChunkBars = 400;

// (start, count) of the chunks read for a security of totalBars bars: 0-399, 399-798, ...
std::vector<std::pair<std::int32_t, std::int32_t>> SplitSearchChunks(std::int32_t totalBars);

// One security to search: the name shown for it, and the key it is opened by (none: it cannot be
// opened, and is reported as unreadable). Listed, when given, is the security of the portfolio's own
// list that the key opens (by its symbol or name): it is then opened as listed, without a lookup.
struct SplitSearchSecurity {
    std::string Name;
    std::optional<std::string> Key;
    std::optional<qfile::SecurityEntry> Listed;
};

// The portfolio's securities in the order of its list (MASTER's, then XMASTER's; qfile::
// ReadPortfolioIndex), each keyed as ChooseSecurityKey decides, sub-directory entries left out.
// FileOpen when the directory has no index, FileRead when none can be read. countWarning, when given,
// receives a sentence when an index the list is made of counts more entries than it holds (a MASTER
// count of -1 included): then only those it holds are listed.
qfile::QfStatus ListSplitSearchSecurities(std::string_view portfolioDirectory,
                                          std::vector<SplitSearchSecurity>& securities,
                                          std::string* countWarning = nullptr);

// A security the search could not read (its data file missing or damaged, or no key that opens it).
struct UnreadSecurity {
    std::string Name;
    qfile::QfStatus Status = qfile::QfStatus::Success;
    std::string Reason;  // in words: "File Open"
};
// "NAME could not be read: REASON", as the search lists it.
std::string UnreadSecurityLine(const UnreadSecurity& security);

class SplitSearchObserver {
  public:
    virtual ~SplitSearchObserver() = default;
    // A candidate line, in the order found.
    virtual void CandidateFound(const SplitCandidate& candidate) { (void)candidate; }
    // A security's bars are all tested.
    virtual void SecurityFinished(const std::string& name) { (void)name; }
    // A security could not be read (lines found in it before stay); the search goes on.
    virtual void SecurityUnreadable(const UnreadSecurity& security) { (void)security; }
    // The portfolio's MASTER could not be read; nothing is searched.
    virtual void ReadFailed(const std::string& name, qfile::QfStatus status) {
        (void)name;
        (void)status;
    }
    // Bars start .. start + count - 1 of a security were read.
    virtual void BarsRead(const std::string& name, std::int32_t start, std::int32_t count) {
        (void)name;
        (void)start;
        (void)count;
    }
};

enum class SplitSearchEnd {
    Done,       // every security searched, or reported as unreadable
    NoStorage,  // the 400-bar series could not be had; nothing searched
    ReadError,  // the MASTER could not be read; nothing searched
};

struct SplitSearchResult {
    SplitSearchEnd End = SplitSearchEnd::Done;
    bool Found = false;  // at least one candidate line
    std::int32_t Candidates = 0;
    std::string FailedSecurity;  // for ReadError: "MASTER"
    qfile::QfStatus Status = qfile::QfStatus::Success;
    // Not empty when the MASTER counts more entries than it holds: the search covered only those.
    std::string MasterCountWarning;
    std::vector<UnreadSecurity> Unreadable;  // in the order met
};

// Searches the securities in order; the lines name each by its key.
SplitSearchResult SearchSplits(std::string_view portfolioDirectory,
                               const std::vector<SplitSearchSecurity>& securities,
                               SplitSearchObserver& observer);

// The whole portfolio: ListSplitSearchSecurities, then SearchSplits. A MASTER that cannot be read is a
// read error named "MASTER".
SplitSearchResult SearchPortfolioSplits(std::string_view portfolioDirectory, SplitSearchObserver& observer);

}  // namespace editing
