#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/portfolio_change.h"
#include "editing/import/daily_file.h"

// What an update from daily files will do, worked out before anything is written: each row goes to
// the security of its folder whose symbol it names (in any letter case), rows of one security from
// many files merge in date and time order, a bar held already with the same values is counted and
// left, one held with other values is a conflict (written only when asked to replace), and a symbol
// the folder does not list is skipped or, when asked, becomes a new security by import's numbering.
namespace editing {

struct UpdateRequest {
    bool Create = false;   // symbols (and export folders) not listed become new securities (portfolios)
    bool Replace = false;  // a held bar with other values takes the row's
    bool SkipBad = false;  // refused rows are left out rather than stopping the update
};

// One security the update writes (or would write).
struct UpdatedSecurity {
    std::string Folder;  // relative to the top: "." or "SUB/INNER"
    std::string Symbol;
    std::string Name;
    std::uint16_t FileNumber = 0;
    std::string DataName;
    bool New = false;
    std::int32_t Added = 0;  // bars the security did not hold
    std::int32_t Replaced = 0;
    std::int32_t Held = 0;  // rows whose bar it holds already, with the same values
};

// One folder's part: its files, put in place as one locked, journalled change.
struct FolderUpdate {
    std::string Directory;  // ends with "/"
    std::string Relative;
    bool NewPortfolio = false;      // the folder and its indexes are made
    std::vector<FileWrite> Writes;  // handed over to the change when it is written
    std::int32_t Securities = 0;    // the securities it touches
};

struct UpdatePlan {
    std::string Directory;  // the top, ending with "/"
    // Rows (and files) refused: a bad number, a date no data file holds, a field missing. While there
    // is any, nothing is written unless the request skips them.
    std::vector<std::string> Refused;
    // Held bars with other values, and symbols listed twice: not written.
    std::vector<std::string> Conflicts;
    // Symbols and folders the portfolio does not list, rows no security can take.
    std::vector<std::string> Skipped;
    std::vector<UpdatedSecurity> Securities;  // those with something to write
    std::vector<FolderUpdate> Folders;        // in the order they are written; the top last
    std::int32_t Rows = 0;                    // sound rows read
    std::int32_t Added = 0;
    std::int32_t Replaced = 0;
    std::int32_t Held = 0;
    std::int32_t RefusedRows = 0;
    std::int32_t ConflictRows = 0;
    std::int32_t SkippedRows = 0;
    bool SkipBad = false;

    // Refused rows stop the update: nothing is written.
    bool Blocked() const { return !Refused.empty() && !SkipBad; }
    bool WritesAnything() const { return !Blocked() && !Folders.empty(); }
    // Everything applied or already held.
    bool Complete() const { return Refused.empty() && Conflicts.empty() && Skipped.empty(); }
    std::int32_t NewSecurities() const;
};

UpdatePlan PlanUpdate(const std::string& directory, const std::vector<DailyFile>& files,
                      const UpdateRequest& request);

}  // namespace editing
