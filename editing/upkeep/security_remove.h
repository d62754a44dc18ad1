#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"

// Taking a security out of a portfolio and bringing it back. A removal takes the security's records out
// of every index that lists it (MASTER and its EMASTER record, or XMASTER) as one change, and keeps them
// in F<n>.RMV beside the data file, which stays with F<n>.DOP and F<n>.BAK: the number is not handed
// out again while any F<n>.* file is left, so an undo of @N puts the same records back at the places
// they had, and the indexes are byte for byte as they were.
namespace editing {

struct RemoveOutcome {
    // Why the removal is refused; nothing is written when there is any.
    std::vector<std::string> Errors;
    std::string Reason;  // set when writing failed
    std::string Warning;
    std::string Directory;  // the directory whose indexes listed it, ending with "/"
    std::uint16_t FileNumber = 0;
    std::string Symbol;
    std::string Name;
    std::string KeptName;  // F<n>.RMV
    std::vector<std::string> IndexesWritten;
    std::vector<FileWrite> Writes;

    bool Ok() const { return Errors.empty() && Reason.empty(); }
};

RemoveOutcome PlanRemove(const std::string& directory, const std::string& key);
RemoveOutcome RemoveSecurity(const std::string& directory, const std::string& key,
                             FileLayer& files = SystemFileLayer());

// Whether key is "@N" for a number directory's indexes do not list and whose F<N>.RMV is there: a
// security removed, which an undo brings back.
bool IsRemovedSecurity(const std::string& directory, const std::string& key);

struct RestoreOutcome {
    std::vector<std::string> Errors;
    std::string Reason;
    std::string Warning;
    std::string Directory;
    std::uint16_t FileNumber = 0;
    std::string Symbol;
    std::string Name;
    std::vector<std::string> IndexesWritten;
    std::vector<FileWrite> Writes;

    bool Ok() const { return Errors.empty() && Reason.empty(); }
};

RestoreOutcome PlanRestore(const std::string& directory, const std::string& key);
RestoreOutcome RestoreRemovedSecurity(const std::string& directory, const std::string& key,
                                      FileLayer& files = SystemFileLayer());

}  // namespace editing
