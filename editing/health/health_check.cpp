/*
 * Runs the check of one portfolio directory, from its indexes through each security to the data
 * files no index lists. The order matters: CheckSecurity marks the data files it finds in m_files,
 * and CheckOrphans then reports the ones left unmarked. Findings pass through Emit, which drops
 * those of checks not asked for and counts the rest in m_result before handing them to the
 * observer. Two public functions start the run, one reporting to the caller's observer and one
 * gathering the findings in a vector.
 */
#include "editing/health/health_check.h"

#include <algorithm>
#include <cstring>

#include "editing/health/directory_checker.h"
#include "editing/health/health_text.h"
#include "editing/health/portfolio_keys.h"
#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/little_endian.h"
#include "qfile/master_directory.h"
#include "qfile/posix_file.h"
#include "qfile/xmaster.h"

namespace editing::health {

void DirectoryChecker::Run() {
    // The layout and data file of every security are found in one listing of the directory, which
    // the check, changing nothing, trusts for the files it lacks too.
    const qfile::DirectoryListingScope listings(qfile::DirectoryListingScope::Names::Fixed);
    const qfile::QfStatus status = qfile::ReadPortfolioIndex(m_directory, m_index);
    // Copied before the status is tested, so that a failed run still carries the reader's
    // warnings.
    m_result.IndexWarnings = m_index.Warnings;
    if (qfile::Failed(status)) {
        m_result.Status = status;
        m_result.Reason = status == qfile::QfStatus::FileNotFound
                              ? m_directory + " holds no MASTER, EMASTER or XMASTER"
                              : m_directory + ": none of its indexes can be read";
        return;
    }
    // The keys run parallel to m_index.Securities: the same i addresses both here and in
    // SecurityFinding.
    m_keys = ChoosePortfolioKeys(m_index);
    // The raw bytes are kept for the header counts and for EmasterRecordBytes and
    // XmasterRecordBytes, which find a record at its number times the record size. A file that
    // cannot be opened leaves its buffer empty, and those two then return nullptr.
    if (!m_index.EmasterPath.empty()) {
        ReadWhole(m_directory, FileNameOf(m_index.EmasterPath), m_emaster,
                  MaxIndexRecords * qfile::EmasterRecordSize);
    }
    if (!m_index.XmasterPath.empty()) {
        ReadWhole(m_directory, FileNameOf(m_index.XmasterPath), m_xmaster,
                  MaxIndexRecords * qfile::XmasterRecordSize);
    }
    CheckIndexCounts();

    // Counted beforehand with the same test as the loop below, so done reaches total exactly when
    // the last security is checked.
    std::int32_t total = 0;
    for (const qfile::SecurityEntry& security : m_index.Securities) {
        total += IsSecurity(security) ? 1 : 0;
    }
    std::int32_t done = 0;
    for (std::size_t i = 0; i < m_index.Securities.size(); ++i) {
        if (!IsSecurity(m_index.Securities[i])) {
            continue;
        }
        CheckSecurity(i);
        ++m_result.Securities;
        m_observer.SecurityChecked(m_keys[i], ++done, total);
        // Returns without CheckOrphans, because the files of securities not yet visited are still
        // unmarked and would be reported as listed by no index.
        if (m_observer.StopRequested()) {
            m_result.Stopped = true;
            return;
        }
    }
    CheckOrphans();
}

// Reports a header count larger than the number of records the file has room for. A smaller count
// is accepted, as the file may hold more records than are listed.
void DirectoryChecker::CheckIndexCount(qfile::SecurityIndex which, const std::string& path,
                                       std::int64_t count, std::int64_t recordSize, const char* what) {
    std::int64_t size = 0;
    if (which == qfile::SecurityIndex::Master) {
        const qfile::OpenResult opened = qfile::OpenNoCase(m_directory, FileNameOf(path));
        size = opened.File.IsOpen() ? opened.File.Size() : 0;
    } else {
        // The buffers were read up to 65,536 records, header included. Even when cut there they
        // show 65,535 records, the largest count a 16-bit header field can give, so the cut cannot
        // cause a mismatch.
        size = static_cast<std::int64_t>(which == qfile::SecurityIndex::Emaster ? m_emaster.size()
                                                                                : m_xmaster.size());
    }
    // The header takes up one record and a partial last record is not counted: a file of 10 and a
    // half records holds 9. The floor of 0 covers an empty file.
    const std::int64_t present = std::max<std::int64_t>(0, size / recordSize - 1);
    if (count <= present) {
        return;
    }
    HealthFinding finding;
    finding.Check = HealthCheck::CountMismatch;
    finding.Key = qfile::IndexFileName(which);
    finding.Index = which;
    finding.Detail = count < 0 ? "the header's count " + std::to_string(count) + " is not a count"
                               : "the header lists " + std::to_string(count) + " " + what +
                                     ", the file holds " + std::to_string(present);
    Emit(std::move(finding));
}

void DirectoryChecker::CheckIndexCounts() {
    if (!Wanted(HealthCheck::CountMismatch)) {
        return;
    }
    if (!m_index.MasterPath.empty()) {
        const qfile::OpenResult opened = qfile::OpenNoCase(m_directory, FileNameOf(m_index.MasterPath));
        std::uint8_t first[2];
        if (opened.File.IsOpen() && opened.File.ReadWholeAt(0, first, sizeof first)) {
            CheckIndexCount(qfile::SecurityIndex::Master, m_index.MasterPath, qfile::LoadI16Le(first),
                            qfile::MasterRecordSize, "entries");
        }
    }
    if (m_emaster.size() >= 2) {
        CheckIndexCount(qfile::SecurityIndex::Emaster, m_index.EmasterPath,
                        qfile::LoadU16Le(m_emaster.data()), qfile::EmasterRecordSize, "records");
    }
    // The count lies at bytes 10 and 11, hence at least 12 bytes, and it is read only when the
    // file starts with the magic.
    if (m_xmaster.size() >= 12 &&
        std::memcmp(m_xmaster.data(), qfile::XmasterMagic.data(), qfile::XmasterMagic.size()) == 0) {
        CheckIndexCount(qfile::SecurityIndex::Xmaster, m_index.XmasterPath,
                        qfile::LoadU16Le(m_xmaster.data() + 10), qfile::XmasterRecordSize, "records");
    }
}

// The layout comes first because the bars are read by it, and all its problems are joined into one
// finding. A missing layout does not end the work at once: the symbol is still checked and the
// data file still looked up, and only the bars are left out.
void DirectoryChecker::CheckSecurity(std::size_t i) {
    const qfile::SecurityEntry& security = m_index.Securities[i];
    const int n = security.FileNumber();

    std::vector<std::string> problems;
    const std::optional<qfile::FieldLayout> layout = CheckLayout(security, problems);
    if (!problems.empty()) {
        HealthFinding finding = SecurityFinding(i, HealthCheck::LayoutMismatch);
        finding.Detail = Joined(problems, "; ");
        if (!layout) {
            finding.Detail += "; the bars cannot be read";
        }
        Emit(std::move(finding));
    }
    CheckSymbol(i);

    const std::string dataName = qfile::SecurityFileName(n, security.DataExtension());
    DirectoryListing::File* file = m_files.Find(dataName);
    if (file == nullptr) {
        HealthFinding finding = SecurityFinding(i, HealthCheck::MissingDataFile);
        finding.Detail = std::string(qfile::IndexFileName(security.Index)) + " lists F" + std::to_string(n) +
                         ", but there is no " + dataName;
        Emit(std::move(finding));
        return;
    }
    // Marked before the layout is tested, so that a file whose bars cannot be read is not reported
    // as an orphan as well.
    file->Read = true;
    // The name as spelled on disk, which can differ in letter case from dataName.
    const std::string& found = file->Name;
    if (!layout) {
        return;
    }
    // A file shorter than its header's four bytes is open, and found short by CheckBars.
    if (m_opened.OpenDataFile(m_data) == qfile::QfStatus::FileOpen) {
        // The listing has the name, so this is a file that exists but does not open; it shares the
        // check of an absent file and differs in its detail.
        HealthFinding finding = SecurityFinding(i, HealthCheck::MissingDataFile);
        finding.Detail = found + " cannot be read";
        Emit(std::move(finding));
        return;
    }
    CheckBars(i, found, *layout);
}

// Compares symbols without regard to letter case, in index order. If F3, F7 and F9 share one, F7
// and F9 each get a finding that names F3, and F3 gets none. Securities without a symbol are
// passed over, or they would all count as duplicates of each other.
void DirectoryChecker::CheckSymbol(std::size_t i) {
    const qfile::SecurityEntry& security = m_index.Securities[i];
    const std::string symbol =
        security.Index == qfile::SecurityIndex::Master ? qfile::EntrySymbol(security.Entry) : security.Symbol;
    if (symbol.empty()) {
        return;
    }
    // try_emplace leaves an existing entry alone, so first keeps pointing to the earliest security
    // with the symbol.
    const auto [first, isNew] = m_symbols.try_emplace(Lower(symbol), security.FileNumber());
    if (isNew) {
        return;
    }
    HealthFinding finding = SecurityFinding(i, HealthCheck::DuplicateSymbol);
    finding.Detail = "shares the symbol " + symbol + " with F" + std::to_string(first->second);
    Emit(std::move(finding));
}

// Needs the marks of a completed pass over the securities.
void DirectoryChecker::CheckOrphans() {
    if (!Wanted(HealthCheck::OrphanDataFile)) {
        return;
    }
    std::vector<std::pair<std::uint32_t, std::string>> orphans;
    for (const auto& [lower, files] : m_files.Files()) {
        const std::optional<std::uint32_t> number = DataFileNumber(lower);
        if (!number) {
            continue;
        }
        // Names that differ only in case are judged one by one: with both F5.DAT and f5.dat
        // present, a lookup of F5.DAT marks just that one, and f5.dat is reported.
        for (const DirectoryListing::File& file : files) {
            if (!file.Read) {
                orphans.emplace_back(*number, file.Name);
            }
        }
    }
    // The map has no order of its own; sorting by number, then name, makes the report repeatable
    // and puts F2.DAT before F10.DAT.
    std::sort(orphans.begin(), orphans.end());
    for (const auto& [number, name] : orphans) {
        HealthFinding finding;
        finding.Check = HealthCheck::OrphanDataFile;
        // A number too large for the 16-bit field becomes 0 instead of being cut to another file's
        // number; the key still names the file, as with F70000.DAT.
        finding.FileNumber = number <= 65535 ? static_cast<std::uint16_t>(number) : 0;
        finding.Key = name;
        finding.Detail = "no index lists " + name;
        Emit(std::move(finding));
    }
}

}  // namespace editing::health

namespace editing {
namespace {

// Appends each finding to a vector it does not own, which must outlive it. It keeps the default
// StopRequested, so a collected check runs to its end.
class Collector : public HealthCheckObserver {
  public:
    explicit Collector(std::vector<HealthFinding>& findings) : m_findings(findings) {}
    void FindingFound(const HealthFinding& finding) override { m_findings.push_back(finding); }

  private:
    std::vector<HealthFinding>& m_findings;
};

}  // namespace

HealthCheckResult CheckPortfolioHealth(std::string_view directory, const HealthCheckOptions& options,
                                       HealthCheckObserver& observer) {
    HealthCheckResult result;
    // The trailing slash is required, since DirectoryListing joins directory and file name without
    // adding one. The checker holds references to options, observer and result, all of which
    // outlive it here.
    health::DirectoryChecker checker(qfile::WithTrailingSlash(directory), options, observer, result);
    checker.Run();
    return result;
}

CollectedHealthCheck CollectPortfolioHealth(std::string_view directory, const HealthCheckOptions& options) {
    CollectedHealthCheck collected;
    Collector collector(collected.Findings);
    collected.Result = CheckPortfolioHealth(directory, options, collector);
    return collected;
}

}  // namespace editing
