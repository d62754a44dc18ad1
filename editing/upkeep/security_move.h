#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/kept_states.h"
#include "editing/upkeep/security_copy.h"
#include "editing/upkeep/security_remove.h"

// A security moved to another portfolio: a copy into the target, then its removal from the source, each
// portfolio changed by one change of its own, the target first. So a crash between them leaves the
// security in both portfolios, never in neither. Before the copy a note of the move is written into the
// hidden folder (.barvane/moves/) of both portfolios, and it goes once the removal is made: a note found
// later, with the security in both, tells of the move that was cut short.
namespace editing {

struct MoveOutcome {
    CopyOutcome Copy;
    RemoveOutcome Remove;
    bool Copied = false;   // the target holds the copy
    bool Removed = false;  // the source no longer lists the security
    // A note that could not be written (nothing was changed then) or removed (the move is made).
    std::string NoteProblem;

    bool Ok() const { return Copied && Removed; }
};

// between, when given, runs after the copy is made and before the removal (tests stop there).
MoveOutcome MoveSecurity(const std::string& directory, const std::string& key, const std::string& toDirectory,
                         FileLayer& files = SystemFileLayer(), const std::function<void()>& between = {});

// What the notes of directory say of moves cut short between their two changes (one sentence each);
// notes of moves that did finish, or never changed anything, are cleared.
std::vector<std::string> InterruptedMoves(const std::string& directory, FileLayer& files = SystemFileLayer());

}  // namespace editing
