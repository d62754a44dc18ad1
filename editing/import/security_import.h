#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"
#include "editing/import/csv_bars.h"
#include "qfile/portfolio_index.h"

// A new security made from CSV bars: the next free file number, its records in every index that
// lists numbers like it (MASTER and EMASTER for 1..255, XMASTER for 256 and up, made when missing),
// and its data file (F<n>.DAT, F<n>.MWD) holding the fields the CSV has in the standard layout, so no
// F<n>.DOP is written and other programs read the security as Barvane does.
namespace editing {

// The longest symbol and names the indexes hold.
inline constexpr std::size_t MaxSymbolLength = 14;
inline constexpr std::size_t MaxMasterNameLength = 16;
inline constexpr std::size_t MaxEmasterNameLength = 53;
inline constexpr std::size_t MaxXmasterNameLength = 45;
// The most records MASTER holds, sub-directory entries included.
inline constexpr std::size_t MaxMasterRecords = 255;
// The most bars a data file's 16-bit record count allows.
inline constexpr std::int32_t MaxDataFileBars = 65534;

struct NewSecurity {
    std::string Symbol;
    std::string Name;
    // D, W, M, Q (quarterly), Y (yearly) or I; unset: I when the bars have times, else D.
    std::optional<char> Periodicity = std::nullopt;
    // The time frame of an intraday security; unset: the shortest step between two bars of one day
    // (1 when that is no whole number of minutes, or no day has two bars).
    std::optional<std::uint16_t> Minutes = std::nullopt;
};

// What an import will write, worked out before anything is.
struct ImportPlan {
    // Why the import is refused (the CSV's problems, the request's, the portfolio's); nothing is
    // written when there is any.
    std::vector<std::string> Errors;
    std::uint16_t FileNumber = 0;
    qfile::SecurityIndex Index = qfile::SecurityIndex::Master;  // MASTER (with EMASTER) or XMASTER
    std::string DataName;                                       // F<n>.DAT or F<n>.MWD
    char Periodicity = 'D';
    std::uint16_t Minutes = 0;
    std::uint8_t FieldBits = 0;
    int FieldCount = 0;
    std::int32_t Bars = 0;
    // The indexes written, as named in the directory ("MASTER", "EMASTER", "XMASTER").
    std::vector<std::string> IndexesWritten;
    bool CreatesXmaster = false;
    // The files in the order they are written.
    std::vector<FileWrite> Writes;

    bool Ok() const { return Errors.empty(); }
    // "@N": the key that names the new security whatever its symbol shares with others.
    std::string Key() const { return qfile::FileNumberKeyText(FileNumber); }
};

// The first and last bar of a new security, as its index records give them.
struct BarSpan {
    std::int32_t FirstDate = 0;
    std::int32_t FirstTime = 0;
    std::int32_t LastDate = 0;
    std::int32_t LastTime = 0;
};

// An index's bytes with the record of the new security the plan describes added after its counted
// ones, and the header's count (and highest file number) following. The plan's FileNumber,
// Periodicity, Minutes, FieldBits and FieldCount are used; request's Symbol and Name, trimmed.
std::vector<std::uint8_t> WithMasterRecord(std::vector<std::uint8_t> master, const NewSecurity& request,
                                           const ImportPlan& plan, const BarSpan& span);
std::vector<std::uint8_t> WithEmasterRecord(std::vector<std::uint8_t> emaster, const NewSecurity& request,
                                            const ImportPlan& plan, const BarSpan& span);
std::vector<std::uint8_t> WithXmasterRecord(std::vector<std::uint8_t> xmaster, const NewSecurity& request,
                                            const ImportPlan& plan, const BarSpan& span);

ImportPlan PlanImport(const std::string& directory, const NewSecurity& security, const CsvBars& csv);

struct ImportOutcome {
    ImportPlan Plan;
    // Set when the plan was sound but writing failed: what failed, in words.
    std::string Reason;
    std::string Warning;

    bool Ok() const { return Plan.Ok() && Reason.empty(); }
};

// Plans the import and, when nothing refuses it, writes it as one change.
ImportOutcome ImportSecurity(const std::string& directory, const NewSecurity& security, const CsvBars& csv,
                             FileLayer& files = SystemFileLayer());

// The standard record layouts (DATE first, TIME after it for intraday bars): DATE HIGH LOW CLOSE, then
// + VOL, + OPEN, + OI. The field bitset is one of them; fields names them in words.
bool IsStandardFieldSet(std::uint8_t fieldBits);
// The shortest step between two bars of one day of an intraday series, in whole minutes; 1 when there
// is none or it is not a whole number of minutes.
std::uint16_t TimeFrameOf(const std::vector<CsvBar>& bars);

// The bytes of a data file holding the bars with the fields of fieldBits, in kind order.
std::vector<std::uint8_t> DataFileBytes(const std::vector<CsvBar>& bars, std::uint8_t fieldBits);

// Whether text may stand in an index: no control characters. The bytes are the portfolio's code page
// (ASCII, and one byte for each letter beyond it).
bool IsIndexText(const std::string& text);

// The checks a symbol and name pass before they go into an index (both trimmed of blanks): a symbol of
// 1 to 14 characters, a name that is not empty and would not read as a sub-directory entry, both
// without control characters; and a name no longer than the index that lists the security holds (MASTER 16,
// EMASTER 53, XMASTER 45). Each problem is added to errors in words.
void CheckSymbol(const std::string& symbol, std::vector<std::string>& errors);
void CheckName(const std::string& name, std::vector<std::string>& errors);
void CheckNameLength(const std::string& name, qfile::SecurityIndex index, bool hasEmaster,
                     std::vector<std::string>& errors);
// Why symbol may not be given to another security (except: the file number of the one renamed, or 0):
// a security of directory's indexes has it, in any letter case.
std::optional<std::string> SymbolListedAlready(const std::string& directory, const std::string& symbol,
                                               std::uint16_t except);
// Blanks around text removed.
std::string TrimmedText(const std::string& text);
// The name as MASTER and EMASTER's short name hold it: its first 16 characters, trailing blanks removed.
std::string MasterName(const std::string& name);

}  // namespace editing
