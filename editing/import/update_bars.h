#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/index_dates.h"
#include "editing/import/csv_bars.h"
#include "editing/import/daily_file.h"
#include "qfile/field_layout.h"
#include "qfile/portfolio_index.h"
#include "qfile/posix_file.h"

// The rows of one security from daily files, merged with the bars it holds (or made into the bars of
// a new one): in date and time order, a bar held already with the same values counted and left, one
// with other values a conflict unless replaced, rows the security cannot take refused with their place.
namespace editing {

struct SecurityMerge {
    // The security cannot take rows at all (its layout or data file cannot be read): all are skipped.
    std::string Problem;
    std::vector<std::string> Refused;    // rows with a field missing or a time that does not fit
    std::vector<std::string> Conflicts;  // held dates with other values, rows of one date that disagree
    std::vector<std::string> Skipped;    // rows of another periodicity
    std::int32_t ConflictRows = 0;
    std::int32_t Added = 0;
    std::int32_t Replaced = 0;
    std::int32_t Held = 0;
    std::string DataName;             // F<n>.DAT or F<n>.MWD as named in the directory
    std::vector<std::uint8_t> Old;    // the data file as read (empty when Append is set)
    std::vector<std::uint8_t> Bytes;  // as it will be; empty when nothing changes or Append is set
    // When every new bar comes after every held one and nothing is replaced: the bars to add at the
    // file's end, written where the file lies.
    std::optional<JournalAppend> Append;
    BarStamp First;  // the first and last bar afterwards
    BarStamp Last;
};

// A listed security's layout read and its data file opened: what merging rows into it needs. Found
// through the directory's listing, so one thread at a time; the merge itself reads only the open
// file, so merges of many securities may run at once.
struct OpenedData {
    std::string Problem;  // the security cannot take rows at all
    std::string DataName;
    qfile::FieldLayout Layout;
    qfile::PosixFile File;
};
OpenedData OpenForMerge(const std::string& directory, const qfile::SecurityEntry& listed);
SecurityMerge MergeOpened(OpenedData data, const qfile::SecurityEntry& listed,
                          const std::vector<const DailyRow*>& rows, const std::vector<DailyFile>& files,
                          bool replace, std::size_t inPlace);

// Both in one. inPlace: the most bytes of new bars the merge may add where the file lies (0: none, the
// file is written anew).
SecurityMerge MergeRows(const std::string& directory, const qfile::SecurityEntry& listed,
                        const std::vector<const DailyRow*>& rows, const std::vector<DailyFile>& files,
                        bool replace, std::size_t inPlace);

// The merge's append made a write of the whole file instead, its F<n>.BAK the file as it was (read
// again; a file changed since the merge read it makes the merge's Problem).
void WriteWholeInstead(const std::string& directory, SecurityMerge& merge);

// The bars of a new security from its rows.
struct NewBars {
    std::string Problem;  // no standard record layout, or too many bars: no security is made
    std::vector<std::string> Refused;
    std::vector<std::string> Conflicts;
    std::int32_t ConflictRows = 0;
    std::int32_t Held = 0;  // rows repeating another's date and values
    std::vector<CsvBar> Bars;
    std::uint8_t FieldBits = 0;
    char Periodicity = 'D';
    std::uint16_t Minutes = 0;
    std::string Name;  // the first NAME the rows give
};

NewBars CollectNewBars(const std::vector<const DailyRow*>& rows, const std::vector<DailyFile>& files);

}  // namespace editing
