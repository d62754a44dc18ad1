#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editing/edit_request.h"
#include "editing/file_layer.h"
#include "qfile/date_time.h"

// Every change to a security's quotes: F<n>.DAT is copied to F<n>.TMB, the changed copy is written to
// F<n>.TMP record by record, both are flushed to disk, F<n>.TMB becomes F<n>.BAK and F<n>.TMP is renamed
// over F<n>.DAT in one step, so there is never a moment without a data file. A delete of the first or
// last bar also rewrites the MASTER entry's date (MASTER.BAK, MASTER.NEW). When any step fails, only
// the rewrite's own temporary files are removed and F<n>.DAT and MASTER stay exactly as they were; so
// does F<n>.BAK (the state an undo restores) unless the failing step came after it went in place.
namespace editing {

struct RewriteOutcome {
    // 0; a negative QfStatus (lookup, layout, FileOpen, FileRead, FileWrite); RewriteRenameFailed;
    // DeleteRejected; ValueOutOfRange.
    std::int16_t Status = 0;
    // What failed, in words; empty on success.
    std::string Reason;
    // Set on success when the directory could not be flushed after the rename: the change is in place
    // but may not yet be on the disk.
    std::string Warning;

    std::int32_t RecordsInRange = 0;  // records whose day is in the range: changed, or removed by a delete
    std::int32_t BarsRemoved = 0;     // of those removed, the bars the header counts
    std::optional<qfile::DayNumber> NewFirstDay;  // MASTER dates written by a delete
    std::optional<qfile::DayNumber> NewLastDay;
    std::string DataFile;    // path of F<n>.DAT as found
    std::string BackupFile;  // path of F<n>.BAK
};

// directory and key: the portfolio and the key of the security, as the reader takes them. shownCount:
// the bars the caller shows; a delete is refused below 3.
RewriteOutcome RewriteSeriesDetailed(const EditRequest& request, std::string_view directory,
                                     std::string_view key, std::int32_t shownCount,
                                     FileLayer& files = SystemFileLayer());

// The same, giving only the status.
std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount);

}  // namespace editing
