#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/split_candidate.h"
#include "qfile/master_directory.h"
#include "qfile/status.h"

// The walk of a split search over a portfolio's securities: each security's bars are read in chunks of
// 400 that overlap by one bar, so every pair of consecutive bars is tested once. It reports through an
// observer and a result, and shows nothing itself.
namespace editing {

inline constexpr std::int16_t SplitSearchChunkBars = 400;

// (start, count) of the chunks read for a security of totalBars bars: 0-399, 399-798, ...
std::vector<std::pair<std::int32_t, std::int32_t>> SplitSearchChunks(std::int32_t totalBars);

// One security to search: the name shown for it, and the key it is opened by (none: it cannot be
// opened, which ends the search with a read error). Entry, when given, is the entry of the portfolio's
// MASTER that the key opens: the security is then opened as listed there, without a lookup.
struct SplitSearchSecurity {
    std::string Name;
    std::optional<std::string> Key;
    std::optional<qfile::MasterEntry> Entry;
};

// The portfolio's securities in MASTER order, each keyed as ChooseSecurityKey decides, sub-directory
// entries left out. FileOpen or FileRead when the MASTER cannot be read.
qfile::QfStatus ListSplitSearchSecurities(std::string_view portfolioDirectory,
                                          std::vector<SplitSearchSecurity>& securities);

class SplitSearchObserver {
  public:
    virtual ~SplitSearchObserver() = default;
    // A candidate line, in the order found.
    virtual void CandidateFound(const SplitCandidate& candidate) { (void)candidate; }
    // A security's bars are all tested.
    virtual void SecurityFinished(const std::string& name) { (void)name; }
    // A read failed; the search ends right after this.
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
    Done,       // every security searched
    NoStorage,  // the 400-bar series could not be had; nothing searched
    ReadError,  // a security could not be read; the search stopped there
};

struct SplitSearchResult {
    SplitSearchEnd End = SplitSearchEnd::Done;
    bool Found = false;  // at least one candidate line
    std::int32_t Candidates = 0;
    std::string FailedSecurity;  // for ReadError
    qfile::QfStatus Status = qfile::QfStatus::Success;
};

// Searches the securities in order; the lines name each by its key. Each security is opened once, and
// the portfolio's directory is listed at most once for the whole search.
SplitSearchResult SearchSplits(std::string_view portfolioDirectory,
                               const std::vector<SplitSearchSecurity>& securities,
                               SplitSearchObserver& observer);

// The whole portfolio: ListSplitSearchSecurities, then SearchSplits. A MASTER that cannot be read is a
// read error named "MASTER".
SplitSearchResult SearchPortfolioSplits(std::string_view portfolioDirectory, SplitSearchObserver& observer);

}  // namespace editing
