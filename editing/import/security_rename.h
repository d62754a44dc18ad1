#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"

// A security's symbol and name changed in every index that lists it: MASTER (the name cut to its 16
// characters), EMASTER (short name, and the long name when the name is longer) and XMASTER. Each index
// replaced keeps its old bytes in <index>.BAK.
namespace editing {

struct RenameRequest {
    std::optional<std::string> Symbol = std::nullopt;
    std::optional<std::string> Name = std::nullopt;
};

struct RenameOutcome {
    std::vector<std::string> Errors;  // nothing is written when there is any
    std::string Reason;               // writing failed: what, in words
    std::string Warning;
    std::string Directory;  // the directory whose indexes list the security
    std::uint16_t FileNumber = 0;
    std::string OldSymbol, OldName;  // as listed before (the long name where there is one)
    std::string NewSymbol, NewName;
    std::vector<std::string> IndexesWritten;  // empty when the names were those already
    std::vector<FileWrite> Writes;

    bool Ok() const { return Errors.empty() && Reason.empty(); }
};

RenameOutcome PlanRename(const std::string& directory, const std::string& key, const RenameRequest& request);
RenameOutcome RenameSecurity(const std::string& directory, const std::string& key,
                             const RenameRequest& request, FileLayer& files = SystemFileLayer());

}  // namespace editing
