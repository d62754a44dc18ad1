/*
 * Looks through the bars of a portfolio's securities for possible splits and reports to an
 * observer as it goes. SearchPortfolioSplits has ListSplitSearchSecurities turn the index into
 * names and opening keys, then hands that list to SearchSplits, which opens one security after
 * another and reads its bars in overlapping chunks into a single shared series. A security that
 * cannot be opened or read is recorded and passed over; an unreadable index or a lack of storage
 * ends the search.
 */
#include "editing/analysis/split_search.h"

#include <algorithm>
#include <utility>

#include "editing/keys/security_key.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"
#include "qfile/quote_series.h"

namespace editing {

// Each further chunk starts on the last bar of the one before, so the pair across the border is
// tested, and only once. With chunks of 4, 10 bars give (0, 4), (3, 4) and (6, 4); the one bar
// then left has no partner. SplitSearchChunkBars must be at least 2, or the position would not
// advance.
std::vector<std::pair<std::int32_t, std::int32_t>> SplitSearchChunks(std::int32_t totalBars) {
    std::vector<std::pair<std::int32_t, std::int32_t>> chunks;
    for (std::int32_t pos = 0; totalBars - pos >= 2;) {
        const std::int32_t chunk = std::min<std::int32_t>(totalBars - pos, SplitSearchChunkBars);
        chunks.emplace_back(pos, chunk);
        pos += chunk - 1;
    }
    return chunks;
}

qfile::QfStatus ListSplitSearchSecurities(std::string_view portfolioDirectory,
                                          std::vector<SplitSearchSecurity>& securities,
                                          std::string* countWarning) {
    securities.clear();
    // One operation: the index files and the keys' lookups list the directory once.
    const qfile::DirectoryListingScope listings;
    qfile::PortfolioIndex index;
    const qfile::QfStatus status = qfile::ReadPortfolioIndex(portfolioDirectory, index);
    if (status == qfile::QfStatus::FileNotFound) {
        return qfile::QfStatus::FileOpen;
    }
    if (qfile::Failed(status)) {
        return status;
    }
    // The warning is written only for an incomplete index and is otherwise left as it came, so a
    // caller should pass in an empty string.
    if (countWarning != nullptr && index.Incomplete) {
        // MASTER's count past its records in the words the search has always used; other indexes'
        // as the list gives them.
        std::size_t masterEntries = 0;
        for (const qfile::SecurityEntry& entry : index.Securities) {
            masterEntries += entry.Index == qfile::SecurityIndex::Master ? 1 : 0;
        }
        const auto listed = static_cast<std::uint16_t>(index.MasterEntryCount);
        std::string text;
        if (index.MasterUsed && masterEntries < listed) {
            text = index.MasterPath + " lists " + std::to_string(listed) + " entries but holds " +
                   std::to_string(masterEntries) +
                   "; only those were searched: " + qfile::QfStatusText(qfile::QfStatus::FileRead);
        }
        // MASTER's own warnings are left out, since the text above covers its count. The others
        // are picked by their wording, so changing "the header lists" where the warnings are made
        // would silently drop them here.
        for (const std::string& warning : index.Warnings) {
            if (warning.rfind(index.MasterPath + ": ", 0) != 0 &&
                warning.find("the header lists") != std::string::npos) {
                text += (text.empty() ? "" : "; ") + warning;
            }
        }
        *countWarning = text;
    }
    // Every row's key from one read of the MASTER.
    std::vector<std::optional<std::string>> keys = ChooseSecurityKeys(portfolioDirectory, index.Securities);
    for (std::size_t i = 0; i < index.Securities.size(); ++i) {
        const qfile::SecurityEntry& entry = index.Securities[i];
        if (entry.Index == qfile::SecurityIndex::Master && qfile::HasDirectoryMark(entry.Entry)) {
            continue;
        }
        std::optional<std::string>& key = keys[i];
        // A row without a key stays in the list under its symbol or name, and SearchSplits then
        // reports it as unreadable.
        std::string name = key.value_or(EntrySymbolText(entry.Entry));
        if (name.empty()) {
            name = entry.Name;
        }
        // A symbol or name opens this very row; "@N" opens the first of its number, which may be another.
        std::optional<qfile::SecurityEntry> listed;
        if (key && !qfile::FileNumberKey(*key)) {
            listed = entry;
        }
        // The key is moved away here, so the name and the listed row have to be settled first.
        securities.push_back({std::move(name), std::move(key), std::move(listed)});
    }
    return qfile::QfStatus::Success;
}

SplitSearchResult SearchSplits(std::string_view portfolioDirectory,
                               const std::vector<SplitSearchSecurity>& securities,
                               SplitSearchObserver& observer) {
    SplitSearchResult result;
    qfile::QuoteSeries series;
    if (qfile::Failed(qfile::AllocateSeries(series, SplitSearchChunkBars))) {
        result.End = SplitSearchEnd::NoStorage;
        result.Status = qfile::QfStatus::Malloc;
        return result;
    }
    auto unreadable = [&](const std::string& name, qfile::QfStatus status, std::string reason) {
        UnreadSecurity security{name, status, std::move(reason)};
        observer.SecurityUnreadable(security);
        result.Unreadable.push_back(std::move(security));
    };

    std::vector<SplitCandidate> found;
    // One operation: the directory is listed at most once, however many securities lack a file.
    const qfile::DirectoryListingScope listings;
    for (const SplitSearchSecurity& security : securities) {
        if (!security.Key) {
            unreadable(security.Name, qfile::QfStatus::FileNotFound,
                       "neither its symbol nor its name opens it alone");
            continue;
        }
        const std::string& key = *security.Key;
        // Each security is opened once, and its chunks read from the open file.
        qfile::OpenedSecurity opened;
        qfile::QfStatus status = security.Listed ? opened.OpenListed(portfolioDirectory, *security.Listed)
                                                 : opened.Open(portfolioDirectory, key);
        if (!qfile::Failed(status)) {
            status = opened.Describe(series, key);
        }
        if (qfile::Failed(status)) {
            unreadable(security.Name, status, qfile::QfStatusText(status));
            continue;
        }
        for (const auto& [pos, chunk] : SplitSearchChunks(opened.Bars())) {
            // The cast keeps the value only while SplitSearchChunkBars is at most 32767.
            status = opened.ReadSlice(series, pos, static_cast<std::int16_t>(chunk));
            if (qfile::Failed(status)) {
                unreadable(security.Name, status, qfile::QfStatusText(status));
                // This leaves only the chunk loop; the failed status then keeps SecurityFinished
                // from being called, while candidates from earlier chunks stay counted.
                break;
            }
            const std::int32_t got = series.Count;
            observer.BarsRead(security.Name, pos, got);
            for (std::int32_t k = 0; k + 1 < got; ++k) {
                // TestSplitCandidate adds to the vector, so without this the candidates of earlier
                // pairs would be reported and counted again.
                found.clear();
                if (TestSplitCandidate(series, k, found) == 1) {
                    result.Found = true;
                    for (const SplitCandidate& candidate : found) {
                        ++result.Candidates;
                        observer.CandidateFound(candidate);
                    }
                }
            }
            // A file that ends before its count says has no further bars to read.
            if (got < chunk) {
                break;
            }
        }
        // A security thus ends with either SecurityFinished or SecurityUnreadable, not both; one
        // that opens but has fewer than two bars counts as finished.
        if (!qfile::Failed(status)) {
            observer.SecurityFinished(security.Name);
        }
    }
    // Nothing returns between the successful AllocateSeries and this call; a new early return
    // there would have to free the series too.
    qfile::FreeSeries(series);
    return result;
}

std::string UnreadSecurityLine(const UnreadSecurity& security) {
    return security.Name + " could not be read: " + security.Reason;
}

SplitSearchResult SearchPortfolioSplits(std::string_view portfolioDirectory, SplitSearchObserver& observer) {
    // The listing of the securities and the search are one operation.
    const qfile::DirectoryListingScope listings;
    std::vector<SplitSearchSecurity> securities;
    std::string countWarning;
    const qfile::QfStatus status = ListSplitSearchSecurities(portfolioDirectory, securities, &countWarning);
    if (qfile::Failed(status)) {
        // The failure is put under "MASTER" whichever index file caused it, and no search follows.
        SplitSearchResult result;
        result.End = SplitSearchEnd::ReadError;
        result.FailedSecurity = "MASTER";
        result.Status = status;
        observer.ReadFailed(result.FailedSecurity, status);
        return result;
    }
    SplitSearchResult result = SearchSplits(portfolioDirectory, securities, observer);
    // SearchSplits sees only the list of securities, so the warning about the index is added to
    // its result afterwards.
    result.MasterCountWarning = std::move(countWarning);
    return result;
}

}  // namespace editing
