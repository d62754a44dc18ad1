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

// How a rewrite ended.
enum class RewriteResult {
    Done,
    SecurityNotFound,  // no MASTER below the directory lists the key
    MasterUnreadable,  // a MASTER of the walk could not be read
    LayoutUnreadable,  // F<n>.DOP cannot be read (and no standard layout stands in)
    LayoutRefused,     // records the layout does not fit, or no DATE field
    OpenFailed,        // F<n>.DAT (or another file of the change) missing, unreadable or not a file
    ReadFailed,
    WriteFailed,
    RenameFailed,     // the new file could not be put in place
    DeleteRejected,   // the day is not in the file exactly, fewer than three bars shown, none would stay
    ValueOutOfRange,  // a new value (a replacement or a product) an MBF field cannot hold
};

// The result in a few words ("the security is not listed in MASTER").
const char* RewriteResultText(RewriteResult result);

// The status RewriteSeries returns for a delete refused before anything changed.
inline constexpr std::int16_t DeleteRejected = -200;

struct RewriteOutcome {
    RewriteResult Result = RewriteResult::Done;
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

// The result as RewriteSeries' status: 0 when done; the QfStatus of the lookup (FileNotFound,
// FileRead) or of the layout (FileOpen); FileOpen when a file cannot be opened, FileRead or FileWrite
// for a failed read or write; -1 when the new file cannot be put in place; DeleteRejected; -201 for a
// value out of range.
std::int16_t RewriteStatusCode(RewriteResult result);

// The same as RewriteSeriesDetailed, giving only the status.
std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount);

}  // namespace editing
