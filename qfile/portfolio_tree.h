#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qfile/portfolio_index.h"
#include "qfile/status.h"

// Every portfolio of a MASTER tree, in the order of the key lookup's walk: a directory first, then
// the sub-directories its MASTER lists, in entry order, each with its own below it. The walk keeps the
// lookup's guards: at most MaxMasterDepth levels down, each directory entered once (by device and
// inode), sub-directory names found in any letter case.
namespace qfile {

struct PortfolioFolder {
    std::string Directory;  // ending with "/"
    // The folder relative to the top: "." for the top itself, else the names on disk joined by "/".
    std::string Relative;
    int Depth = 0;
    // What reading its indexes gave: Success, FileNotFound when the directory is missing or holds no
    // index, FileRead when none of its indexes could be read.
    QfStatus Status = QfStatus::Success;
};

// Called for every folder entered, with its indexes as read (empty unless Status is Success).
using PortfolioFolderVisit = std::function<void(const PortfolioFolder& folder, const PortfolioIndex& index)>;
// The walk, the visits included, is one operation: each directory is listed at most once.
void WalkPortfolioTree(std::string_view directory, const PortfolioFolderVisit& visit);

}  // namespace qfile
