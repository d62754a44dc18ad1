#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/file_layer.h"
#include "editing/file_steps.h"
#include "editing/master_date.h"
#include "qfile/date_time.h"
#include "qfile/portfolio_index.h"

// Every index that lists a security kept in step with its data file: when a change moves the first or
// last bar, MASTER (MBF YYYMMDD), EMASTER (IEEE YYYMMDD, and HHMMSS for a file with times) and
// XMASTER (YYYYMMDD) each get the new date in their own form. Each index is kept in <index>.BAK first
// and replaced whole through <index>.NEW; no other byte of it changes.
namespace editing {

// A first or last bar as the indexes record it.
struct BarStamp {
    qfile::DayNumber Day = 0;
    std::optional<float> Time;  // HHMMSS, for a file with times
};

struct IndexDates {
    std::optional<BarStamp> First;
    std::optional<BarStamp> Last;

    bool Any() const { return First.has_value() || Last.has_value(); }
};

// EMASTER's bytes with the dates (offsets 64 and 72) and, where given, the times (68 and 76) set in
// every record (1..its count) of the file number whose symbol is symbol. Every other byte stays.
std::vector<std::uint8_t> WithEmasterDates(const std::vector<std::uint8_t>& emaster, std::uint8_t fileNumber,
                                           std::string_view symbol, const IndexDates& dates);

// XMASTER's bytes with the dates set in every record (1..its count) of the file number: the first date
// at 108 (and at 104 when that held the old first date), the last at 116. Every other byte stays.
std::vector<std::uint8_t> WithXmasterDates(const std::vector<std::uint8_t>& xmaster, std::uint16_t fileNumber,
                                           const IndexDates& dates);

// The indexes of a security's directory that a change of its first or last bar replaces.
class IndexDatesUpdate {
  public:
    IndexDatesUpdate(FileLayer& files, const DirectoryHandle& directory);

    // Prepares each index that lists the security: for a MASTER security the MASTER with masterDates
    // (written even when they change nothing, as the MASTER update always was) and EMASTER with
    // dates; for an EMASTER security (no usable MASTER) EMASTER; for an XMASTER security XMASTER.
    // EMASTER and XMASTER are left alone where the dates change none of their bytes.
    StepStatus Prepare(const qfile::SecurityEntry& security, const IndexDates& masterDates,
                       const IndexDates& dates);
    // Puts every prepared index in place, MASTER first; stops at the first failure.
    StepStatus Commit();
    // After a failure that followed Commit (or came inside it): puts every index that was replaced
    // back as it was; should that fail too, failure's reason says so and where the old one is kept.
    void RestoreAfter(StepStatus& failure);

    // The names of the indexes replaced (MASTER, EMASTER, XMASTER as found), in commit order.
    std::vector<std::string> Changed() const;

  private:
    FileLayer& m_files;
    const DirectoryHandle& m_directory;
    std::deque<IndexFileUpdate> m_updates;  // not movable: a deque keeps them in place
};

}  // namespace editing
