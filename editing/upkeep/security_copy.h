#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"
#include "qfile/portfolio_index.h"

// A copy of a security in another portfolio (or the same one, under another symbol): a new file number
// by import's rules (the first that no index lists and no F<n>.* file names; 256 and up go to XMASTER),
// the data file byte for byte (and F<n>.DOP when the source has one), and index records that say what
// the source's say. A record of the same index is the source's bytes with the new file number (and the
// new texts, when given); one of another index (a MASTER security copied into XMASTER, say) is made
// from the source's periodicity, time frame, field bits, dates and names.
namespace editing {

struct CopyRequest {
    std::optional<std::string> Symbol;  // the copy's symbol, when not the source's
    std::optional<std::string> Name;    // the copy's name, when not the source's
};

struct CopyPlan {
    // Why the copy is refused; nothing is written when there is any.
    std::vector<std::string> Errors;
    // The source: the directory whose index lists it (ending with "/") and what it lists.
    std::string SourceDirectory;
    qfile::SecurityEntry Source;
    std::string SourceSymbol;
    // The copy.
    std::string Directory;  // ending with "/"
    std::uint16_t FileNumber = 0;
    qfile::SecurityIndex Index = qfile::SecurityIndex::Master;
    std::string DataName;
    std::string Symbol;
    std::string Name;
    std::vector<std::string> IndexesWritten;
    std::vector<FileWrite> Writes;

    bool Ok() const { return Errors.empty(); }
    std::string Key() const { return qfile::FileNumberKeyText(FileNumber); }
};

CopyPlan PlanCopy(const std::string& directory, const std::string& key, const std::string& toDirectory,
                  const CopyRequest& request);

struct CopyOutcome {
    CopyPlan Plan;
    std::string Reason;  // set when the plan was sound but writing failed
    std::string Warning;

    bool Ok() const { return Plan.Ok() && Reason.empty(); }
};

// Plans the copy and, when nothing refuses it, writes it into toDirectory as one change.
CopyOutcome CopySecurity(const std::string& directory, const std::string& key, const std::string& toDirectory,
                         const CopyRequest& request, FileLayer& files = SystemFileLayer());

}  // namespace editing
