#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editing/health/health_finding.h"
#include "qfile/status.h"

// The health check of one portfolio directory: every security its indexes list (MASTER, EMASTER,
// XMASTER), every bar of each, the indexes against the data, and the directory's data files against
// the indexes. It reads and changes nothing else, reports through an observer as it goes, and shows
// nothing itself. Sub-directory portfolios are checked by calling it for each.
namespace editing {

inline constexpr double DefaultSpikeFactor = 3.0;

struct HealthCheckOptions {
    HealthCheckSet Checks = HealthCheckSet::All();
    // spike: a close more than this factor above or below both neighbours' closes, while the two
    // neighbours lie within this factor of each other. Above 1.
    double SpikeFactor = DefaultSpikeFactor;
};

class HealthCheckObserver {
  public:
    virtual ~HealthCheckObserver() = default;
    // A finding, in the order found: a security's findings together, in bar order.
    virtual void FindingFound(const HealthFinding& finding) { (void)finding; }
    // The security named name (its key) is checked; done of the directory's total securities are.
    virtual void SecurityChecked(const std::string& name, std::int32_t done, std::int32_t total) {
        (void)name;
        (void)done;
        (void)total;
    }
    // Asked after each security: true ends the check there, before the next security and the files
    // no index lists; the result then says it was stopped.
    virtual bool StopRequested() { return false; }
};

struct HealthCheckResult {
    // Success; FileNotFound when the directory holds no index; FileRead when none of its indexes
    // could be read (nothing was checked then).
    qfile::QfStatus Status = qfile::QfStatus::Success;
    std::string Reason;  // in words, when Status is not Success
    std::int32_t Securities = 0;
    std::int64_t Bars = 0;  // bars checked
    std::int32_t Findings = 0;
    std::int32_t Repairable = 0;  // findings a repair is offered for
    bool Stopped = false;         // the observer stopped it before the end
    // What the index reader noted about damaged indexes, each naming its file.
    std::vector<std::string> IndexWarnings;
};

HealthCheckResult CheckPortfolioHealth(std::string_view directory, const HealthCheckOptions& options,
                                       HealthCheckObserver& observer);

// The same, collecting the findings.
struct CollectedHealthCheck {
    HealthCheckResult Result;
    std::vector<HealthFinding> Findings;
};
CollectedHealthCheck CollectPortfolioHealth(std::string_view directory,
                                            const HealthCheckOptions& options = {});

}  // namespace editing
