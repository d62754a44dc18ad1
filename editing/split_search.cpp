/*
 * Walks a list of securities, reads the bars of each in overlapping chunks and hands every
 * neighbouring pair to TestSplitCandidate. SearchPortfolioSplits first builds the list from the
 * MASTER, then passes it to SearchSplits. One series buffer and one name index serve the whole
 * walk. Candidates go to the observer as they are found, while the result keeps only the totals
 * and how the search ended. The first security that cannot be read ends the search.
 */
#include "editing/split_search.h"

#include <algorithm>

#include "editing/security_key.h"
#include "qfile/opened_security.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/quote_series.h"

namespace editing {

std::vector<std::pair<std::int32_t, std::int32_t>> SplitSearchChunks(std::int32_t totalBars) {
    std::vector<std::pair<std::int32_t, std::int32_t>> chunks;
    // A lone remaining bar forms no pair, so the loop stops there. 500 bars give (0, 400) and
    // (399, 101); pos is then 499 with one bar left. As a chunk holds at least two bars, pos moves
    // forward every time.
    for (std::int32_t pos = 0; totalBars - pos >= 2;) {
        const std::int32_t chunk = std::min<std::int32_t>(totalBars - pos, SplitSearchChunkBars);
        chunks.emplace_back(pos, chunk);
        pos += chunk - 1;
    }
    return chunks;
}

qfile::QfStatus ListSplitSearchSecurities(std::string_view portfolioDirectory,
                                          std::vector<SplitSearchSecurity>& securities) {
    securities.clear();
    const std::optional<std::string> masterPath = qfile::FindMasterFile(portfolioDirectory);
    if (!masterPath) {
        return qfile::QfStatus::FileOpen;
    }
    qfile::MasterFile master;
    const qfile::QfStatus status = qfile::ReadMasterFile(*masterPath, master);
    if (qfile::Failed(status)) {
        return status;
    }
    // keys runs parallel to master.Entries, so both are read with the same index, and skipped
    // entries must still advance it.
    std::vector<std::optional<std::string>> keys = ChooseSecurityKeys(portfolioDirectory, master.Entries);
    for (std::size_t i = 0; i < master.Entries.size(); ++i) {
        const qfile::MasterEntry& entry = master.Entries[i];
        if (qfile::HasDirectoryMark(entry)) {
            continue;
        }
        std::optional<std::string>& key = keys[i];
        // The name is copied out of the key before the key is moved into the list below. Without a
        // key the entry's symbol serves, and if the name is still empty, the issue name.
        std::string name = key.value_or(EntrySymbolText(entry));
        if (name.empty()) {
            name = qfile::EntryIssueName(entry);
        }
        securities.push_back({std::move(name), std::move(key), entry});
    }
    return qfile::QfStatus::Success;
}

SplitSearchResult SearchSplits(std::string_view portfolioDirectory,
                               const std::vector<SplitSearchSecurity>& securities,
                               SplitSearchObserver& observer) {
    SplitSearchResult result;
    qfile::QuoteSeries series;
    // The buffer is allocated before any security is opened; on failure the observer gets no call.
    if (qfile::Failed(qfile::AllocateSeries(series, SplitSearchChunkBars))) {
        result.End = SplitSearchEnd::NoStorage;
        result.Status = qfile::QfStatus::Malloc;
        return result;
    }
    // Every early return after the allocation goes through here, so the series is freed on each of
    // them. Found and Candidates keep what was counted before the failure.
    auto readFailed = [&](const std::string& name, qfile::QfStatus status) {
        result.End = SplitSearchEnd::ReadError;
        result.FailedSecurity = name;
        result.Status = status;
        observer.ReadFailed(name, status);
        qfile::FreeSeries(series);
        return result;
    };

    std::vector<SplitCandidate> found;
    qfile::NameIndex names;
    for (const SplitSearchSecurity& security : securities) {
        // A missing key ends the whole search instead of skipping the security.
        if (!security.Key) {
            return readFailed(security.Name, qfile::QfStatus::FileNotFound);
        }
        const std::string& key = *security.Key;
        qfile::OpenedSecurity opened;
        qfile::QfStatus status = qfile::QfStatus::Success;
        if (security.Entry) {
            qfile::SecurityEntry listed;
            listed.Entry = *security.Entry;
            status = opened.OpenListed(portfolioDirectory, listed, &names);
        } else {
            status = opened.Open(portfolioDirectory, key, &names);
        }
        if (!qfile::Failed(status)) {
            // Describe runs only after a successful open, and a failure of either step is handled
            // by the one check below.
            status = opened.Describe(series, key);
        }
        if (qfile::Failed(status)) {
            return readFailed(security.Name, status);
        }
        for (const auto& [pos, chunk] : SplitSearchChunks(opened.Bars())) {
            // The cast loses nothing, since a chunk has at most 400 bars.
            status = opened.ReadSlice(series, pos, static_cast<std::int16_t>(chunk));
            if (qfile::Failed(status)) {
                return readFailed(security.Name, status);
            }
            const std::int32_t got = series.Count;
            observer.BarsRead(security.Name, pos, got);
            // The chunk's last bar has no partner here; it is tested as the first bar of the next
            // chunk.
            for (std::int32_t k = 0; k + 1 < got; ++k) {
                found.clear();
                if (TestSplitCandidate(series, k, found) == 1) {
                    result.Found = true;
                    for (const SplitCandidate& candidate : found) {
                        // Counts lines, not bar pairs: a pair that fits two ratios adds two.
                        ++result.Candidates;
                        observer.CandidateFound(candidate);
                    }
                }
            }
            // A file that ends before its count says has no further bars to read.
            if (got < chunk) {
                // Leaves only the chunk loop: SecurityFinished is still called and the search goes
                // on with the next security.
                break;
            }
        }
        observer.SecurityFinished(security.Name);
    }
    qfile::FreeSeries(series);
    return result;
}

SplitSearchResult SearchPortfolioSplits(std::string_view portfolioDirectory, SplitSearchObserver& observer) {
    std::vector<SplitSearchSecurity> securities;
    const qfile::QfStatus status = ListSplitSearchSecurities(portfolioDirectory, securities);
    if (qfile::Failed(status)) {
        SplitSearchResult result;
        result.End = SplitSearchEnd::ReadError;
        result.FailedSecurity = "MASTER";
        result.Status = status;
        observer.ReadFailed(result.FailedSecurity, status);
        return result;
    }
    return SearchSplits(portfolioDirectory, securities, observer);
}

}  // namespace editing
