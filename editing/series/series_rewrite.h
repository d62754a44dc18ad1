#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/file_steps.h"
#include "editing/series/edit_request.h"
#include "qfile/date_time.h"

// Every change to a security's quotes. Under the locks of MASTER and F<n>.DAT (see change_lock.h), the
// changed copy is written to F<n>.TMP record by record (created only once a record does change: a
// change that changes nothing writes no file and keeps F<n>.BAK), and F<n>.DAT as it is gets the
// working name F<n>.TMB, to become F<n>.BAK. A delete of the first or last bar also writes the MASTER
// with the entry's new date (MASTER.NEW; the old one becomes MASTER.BAK), and so every other index that
// lists the security (EMASTER, XMASTER; see index_dates.h). An XMASTER security's data file is F<n>.MWD,
// with the same companions (F<n>.TMP, F<n>.BAK); without MASTER, the index that lists the security is
// locked in its place. Once everything is flushed and
// the files are checked to be those the change read, the renames are recorded in F<n>.JNL and made (see
// change_journal.h), so F<n>.DAT is never missing, and after a crash the next open finds the files all
// old or all new. When a step fails before that, only the working files are removed (one that cannot be
// is named in the reason, and cleared by the next change): F<n>.DAT, MASTER and both backups stay
// exactly as they were. Holes of a sparse data file stay holes.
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
    RenameFailed,      // the new file could not be put in place (the next open completes the change)
    DeleteRejected,    // the day is not in the file exactly, fewer than three bars shown, none would stay
    ValueOutOfRange,   // a new value (a replacement or a product) an MBF field cannot hold
    NothingToChange,   // every bar already holds what the change asks for: no file written
    NotPermitted,      // the user may not change the data file, MASTER or write in their directory
    UnsafeFiles,       // a symbolic link in the way, or a working name that cannot be cleared
    ChangeInProgress,  // another change of the security's files did not finish in time
    ChangedElsewhere,  // another program changed the files while the change was made
};

// The result in a few words ("the security is not listed in MASTER").
const char* RewriteResultText(RewriteResult result);

// The status RewriteSeries returns for a delete refused before anything changed.
inline constexpr std::int16_t DeleteRejected = -200;

struct RewriteOutcome {
    RewriteResult Result = RewriteResult::Done;
    // What failed, in words; empty on success.
    std::string Reason;
    // On success: the change is in place but may not yet be on the disk, a lock the file system does
    // not offer, an interrupted earlier change that was completed first.
    std::string Warning;

    std::int32_t RecordsInRange = 0;  // records whose day is in the range: changed, or removed by a delete
    std::int32_t BarsRemoved = 0;     // of those removed, the bars the header counts
    std::optional<qfile::DayNumber> NewFirstDay;  // index dates written by a delete
    std::optional<qfile::DayNumber> NewLastDay;
    std::vector<std::string> IndexesChanged;  // the indexes replaced (MASTER, EMASTER, XMASTER as found)
    std::string DataFile;                     // path of F<n>.DAT as found
    std::string BackupFile;                   // path of F<n>.BAK
};

// directory and key: the portfolio and the key of the security, as the reader takes them. shownCount:
// the bars the caller shows; a delete is refused below 3.
RewriteOutcome RewriteSeriesDetailed(const EditRequest& request, std::string_view directory,
                                     std::string_view key, std::int32_t shownCount,
                                     FileLayer& files = SystemFileLayer());

// The result as RewriteSeries' status: 0 when done or when nothing needed changing; the QfStatus of the
// lookup (FileNotFound, FileRead) or of the layout (FileOpen); FileOpen when a file cannot be opened or
// may not be changed, FileRead or FileWrite for a failed read or write; -1 when the new file cannot be
// put in place; DeleteRejected; -201 for a value out of range; -202 when another change is in
// progress, -203 when another program changed the files, -204 for a link or a working name in the way.
std::int16_t RewriteStatusCode(RewriteResult result);

// The result a change of a data file ends with when one of its file steps fails.
RewriteResult RewriteResultOf(StepError error);

// The same as RewriteSeriesDetailed, giving only the status.
std::int16_t RewriteSeries(const EditRequest& request, std::string_view directory, std::string_view key,
                           std::int32_t shownCount);

}  // namespace editing
