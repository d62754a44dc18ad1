#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editing/health/directory_listing.h"
#include "editing/health/health_check.h"
#include "qfile/emaster.h"
#include "qfile/field_layout.h"
#include "qfile/opened_security.h"
#include "qfile/portfolio_index.h"
#include "qfile/xmaster.h"

// The check of one directory, shared by the files of its groups of checks: health_check.cpp (the run,
// the indexes, each security's files and symbol, orphans), layout_checks.cpp (a security's field layout)
// and bar_checks.cpp (its bars and the index dates against them).
namespace editing::health {

class DirectoryChecker {
  public:
    DirectoryChecker(std::string directory, const HealthCheckOptions& options, HealthCheckObserver& observer,
                     HealthCheckResult& result)
        : m_directory(std::move(directory)),
          m_options(options),
          m_observer(observer),
          m_result(result),
          m_files(m_directory) {}

    void Run();

  private:
    static std::string FileNameOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    static bool IsSecurity(const qfile::SecurityEntry& security) {
        return !security.IsSubdirectory() && security.FileNumber() != 0;
    }

    bool Wanted(HealthCheck check) const { return m_options.Checks.Has(check); }

    void Emit(HealthFinding finding) {
        if (!Wanted(finding.Check)) {
            return;
        }
        finding.Directory = m_directory;
        ++m_result.Findings;
        m_result.Repairable += finding.Repairable ? 1 : 0;
        m_observer.FindingFound(finding);
    }

    void CheckIndexCount(qfile::SecurityIndex which, const std::string& path, std::int64_t count,
                         std::int64_t recordSize, const char* what);

    void CheckIndexCounts();

    const std::uint8_t* EmasterRecordBytes(std::int32_t record) const {
        const auto offset = static_cast<std::size_t>(record) * qfile::EmasterRecordSize;
        if (record <= 0 || offset + qfile::EmasterRecordSize > m_emaster.size()) {
            return nullptr;
        }
        return m_emaster.data() + offset;
    }

    const std::uint8_t* XmasterRecordBytes(std::int32_t record) const {
        const auto offset = static_cast<std::size_t>(record) * qfile::XmasterRecordSize;
        if (record <= 0 || offset + qfile::XmasterRecordSize > m_xmaster.size()) {
            return nullptr;
        }
        return m_xmaster.data() + offset;
    }

    HealthFinding SecurityFinding(std::size_t i, HealthCheck check) const {
        const qfile::SecurityEntry& security = m_index.Securities[i];
        HealthFinding finding;
        finding.Check = check;
        finding.FileNumber = security.FileNumber();
        finding.Key = m_keys[i];
        finding.Index = security.Index;
        return finding;
    }

    // The security's field layout by the reader's rule (qfile::LoadSecurityLayout), decided from the
    // directory's one listing rather than a lookup per file; the problems found on the way go to
    // problems. nullopt when there is none to read the bars by.
    std::optional<qfile::FieldLayout> CheckLayout(const qfile::SecurityEntry& security,
                                                  std::vector<std::string>& problems);

    void CheckSecurity(std::size_t i);

    void CheckSymbol(std::size_t i);

    void CheckBars(std::size_t i, const std::string& dataName, const qfile::FieldLayout& layout);

    // The dates of every index that lists the security against its first and last bar; barFinding
    // makes the finding of the first (true) or last bar, only once an index disagrees.
    template <typename BarFinding>
    void CheckIndexDates(std::size_t i, float first, float last, const BarFinding& barFinding);

    void CheckOrphans();

    std::string m_directory;
    const HealthCheckOptions& m_options;
    HealthCheckObserver& m_observer;
    HealthCheckResult& m_result;
    DirectoryListing m_files;
    qfile::PortfolioIndex m_index;
    std::vector<std::string> m_keys;
    std::vector<std::uint8_t> m_emaster;
    std::vector<std::uint8_t> m_xmaster;
    qfile::OpenedSecurity m_opened;                            // the security being checked
    std::vector<std::uint8_t> m_data;                          // the raw records of its bars
    std::unordered_map<std::string, std::uint16_t> m_symbols;  // lower-case symbol -> first file number
};

}  // namespace editing::health
