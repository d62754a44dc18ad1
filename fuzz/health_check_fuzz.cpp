// The health check and its repairs on a portfolio of any bytes: MASTER, EMASTER and XMASTER as given,
// one data file written for the first securities listed (and once more under a number no index
// lists), and an F<n>.DOP. The check must report only within what the reader shows; a repair must
// either leave every file as it was or leave none of the findings it mended.
//
// Input chunks: MASTER, EMASTER and XMASTER bytes; a data file's bytes; a DOP text; a flags chunk:
//   0x01 write the DOP   0x02 repair   0x04 spike factor 1.5 instead of 3

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "editing/health/health_check.h"
#include "editing/health/health_repair.h"
#include "fuzz/fuzz_support.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "qfile/quote_series.h"

namespace fs = std::filesystem;

namespace {

// The enumerators are unscoped so that they combine with the raw flags byte without casts. The
// seeds use 0x03 for a DOP with repair, and 0x06 for repair at the lower spike factor without a
// DOP.
enum Flags : std::uint8_t {
    WriteDop = 0x01,
    Repair = 0x02,
    LowSpikeFactor = 0x04,
};

// The bars the reader shows for a key; -1 when it cannot open it.
std::int32_t ShownBars(const std::string& directory, const std::string& key) {
    // A failure of either call gives -1, not 0: the caller skips its comparison on a negative
    // count, while 0 would make every bar number look out of range.
    qfile::QuoteSeries series;
    if (qfile::Failed(qfile::AllocateSeries(series, 1)) ||
        qfile::Failed(qfile::ReadSeries(series, directory, key, 0, 0))) {
        return -1;
    }
    return series.TotalBars;
}

using SecurityId = std::tuple<std::uint16_t, std::string>;

// Runs the whole check afresh and keeps only what a repair could still mend. The set folds several
// findings of one check on one security into a single element, which is enough to tell whether
// that check still fires.
std::set<std::tuple<std::uint16_t, std::string, editing::HealthCheck>> RepairableLeft(
    const std::string& directory, const editing::HealthCheckOptions& options) {
    std::set<std::tuple<std::uint16_t, std::string, editing::HealthCheck>> left;
    for (const editing::HealthFinding& finding :
         editing::CollectPortfolioHealth(directory, options).Findings) {
        if (finding.Repairable) {
            left.emplace(finding.FileNumber, finding.Key, finding.Check);
        }
    }
    return left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::ScratchDir scratch;
    fuzzing::ChunkReader input(data, size);
    // The order of these calls is the input format, and PackHealthCheck must append its chunks in
    // the same order. Chunks past the end of the input are empty, so a short input still decodes.
    const std::span<const std::uint8_t> master = input.Next();
    const std::span<const std::uint8_t> emaster = input.Next();
    const std::span<const std::uint8_t> xmaster = input.Next();
    const std::span<const std::uint8_t> dataFile = input.Next();
    const std::span<const std::uint8_t> dop = input.Next();
    const std::span<const std::uint8_t> flagChunk = input.Next();
    // Only the first byte counts. An empty chunk means no DOP, no repair and a spike factor of 3.
    const std::uint8_t flags = flagChunk.empty() ? 0 : flagChunk[0];

    const fs::path& directory = scratch.Fresh();
    const std::string directoryText = fuzzing::DirectoryText(directory);
    fuzzing::WriteBytes(directory / "MASTER", master);
    fuzzing::WriteBytes(directory / "EMASTER", emaster);
    fuzzing::WriteBytes(directory / "XMASTER", xmaster);
    qfile::PortfolioIndex index;
    // An index that cannot be read only skips the files of listed securities; F200.DAT is still
    // written and the check still runs.
    if (!qfile::Failed(qfile::ReadPortfolioIndex(directoryText, index))) {
        int written = 0;
        for (const qfile::SecurityEntry& security : index.Securities) {
            // Sub-directories and file number 0 get no data file. Entries that repeat a number
            // write the same bytes to the same name, yet each counts towards the three.
            if (security.IsSubdirectory() || security.FileNumber() == 0 || written == 3) {
                continue;
            }
            fuzzing::WriteBytes(
                directory / qfile::SecurityFileName(security.FileNumber(), security.DataExtension()),
                dataFile);
            if ((flags & WriteDop) != 0 && written == 0) {
                fuzzing::WriteBytes(directory / qfile::SecurityFileName(security.FileNumber(), "DOP"), dop);
            }
            ++written;
        }
    }
    // Should an index list 200 after all, this file still holds the same bytes a listed security
    // would have been given.
    fuzzing::WriteBytes(directory / "F200.DAT", dataFile);

    editing::HealthCheckOptions options;
    options.SpikeFactor = (flags & LowSpikeFactor) != 0 ? 1.5 : 3.0;
    const editing::CollectedHealthCheck check = editing::CollectPortfolioHealth(directoryText, options);
    fuzzing::Check(check.Result.Findings == static_cast<std::int32_t>(check.Findings.size()),
                   "the count of findings is not the findings reported");
    std::int32_t repairable = 0;
    for (const editing::HealthFinding& finding : check.Findings) {
        fuzzing::Check(finding.Directory == directoryText, "a finding of another directory");
        fuzzing::Check(!finding.Key.empty() && !finding.Detail.empty(), "a finding without key or detail");
        fuzzing::Check(!finding.FileDate || editing::FindingFileDate(static_cast<float>(*finding.FileDate)),
                       "a finding's date is no date");
        fuzzing::Check(!finding.FileTime || editing::FindingFileTime(static_cast<float>(*finding.FileTime)),
                       "a finding's time is no time of day");
        // The rule holds one way only: a finding may be unrepairable although its kind of check
        // has a repair.
        fuzzing::Check(!finding.Repairable || editing::HealthCheckRepairable(finding.Check),
                       "a repair offered for a check that has none");
        repairable += finding.Repairable ? 1 : 0;
        // A negative Bar means there is no position to compare. Bars count from 0, so with 5 bars
        // shown, 4 passes and 5 fails.
        if (finding.Bar >= 0) {
            const std::int32_t shown = ShownBars(directoryText, finding.Key);
            fuzzing::Check(shown < 0 || finding.Bar < shown, "a finding's bar lies past the bars shown");
        }
    }
    fuzzing::Check(repairable == check.Result.Repairable, "the count of repairable findings is off");

    if ((flags & Repair) == 0) {
        return 0;
    }
    // Security by security, as RepairFindings goes.
    std::vector<std::pair<SecurityId, editing::HealthCheckSet>> planned;
    // Gathers the checks to mend per security, so one with three findings is repaired once with a
    // combined set. A vector is searched instead of a sorted map because it keeps the order in
    // which the findings first name each security.
    for (const editing::HealthFinding& finding : check.Findings) {
        if (!finding.Repairable || finding.FileNumber == 0) {
            continue;
        }
        const SecurityId id{finding.FileNumber, finding.Key};
        auto found =
            std::find_if(planned.begin(), planned.end(), [&](const auto& p) { return p.first == id; });
        if (found == planned.end()) {
            planned.emplace_back(id, editing::HealthCheckSet::None());
            // The iterator is taken again because emplace_back may have moved the elements.
            found = planned.end() - 1;
        }
        found->second.Add(finding.Check);
    }
    for (const auto& [id, checks] : planned) {
        // Taken anew for each security, since earlier repairs may already have changed the tree.
        const std::vector<fuzzing::TreeFile> before = fuzzing::SnapshotTree(directory);
        const editing::RepairOutcome outcome =
            editing::RepairSecurity(directoryText, std::get<1>(id), checks);
        if (outcome.Result != editing::RewriteResult::Done) {
            // The snapshot covers paths as well as bytes, so a leftover temporary file fails here
            // just as a changed data file does.
            fuzzing::Check(fuzzing::SnapshotTree(directory) == before,
                           "a repair that was not made changed files");
            continue;
        }
        fuzzing::Check(!outcome.Changes.empty(), "a repair made without saying what changed");
        // Only the checks asked for on this very security must be gone. Findings of other checks
        // or other securities are allowed to remain.
        for (const auto& [number, key, left] : RepairableLeft(directoryText, options)) {
            fuzzing::Check(!(number == std::get<0>(id) && key == std::get<1>(id) && checks.Has(left)),
                           "a repair left a finding it mends");
        }
    }
    return 0;
}
