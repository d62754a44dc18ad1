#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The search for portfolios on a volume: every directory that holds a regular file named MASTER (in
// any letter case), or EMASTER or XMASTER (a portfolio whose securities are listed there alone). Plain C++
// over POSIX calls, so it is tested and measured without a display.
namespace browser {

// Told of each directory as the walk enters it, and again (same directory, count raised) when that
// directory turns out to be a portfolio.
using WalkProgress = std::function<void(const std::string& directory, int foundCount)>;

// Asked before each directory; true ends the walk there, keeping what it found.
using WalkStopRequested = std::function<bool()>;

// Walks the tree below root depth first, a directory before anything below it and siblings in the
// order the file system lists them, and returns the portfolio directories in the order found. The
// root is written as given (its mount path), the directories below it as full paths without a
// trailing "/". The walk stays on the root's file system, never follows a symbolic link, skips names
// that begin with "." and directories it cannot read, and visits each directory once.
class PortfolioWalk {
  public:
    explicit PortfolioWalk(WalkProgress progress = {}, WalkStopRequested stopRequested = {})
        : m_progress(std::move(progress)), m_stopRequested(std::move(stopRequested)) {}

    std::vector<std::string> Run(const std::string& root);

    // The last Run ended early because a stop was requested.
    bool Stopped() const { return m_stopped; }

  private:
    // One directory: reports it, tests it for the master file and lists the subdirectories to enter
    // after it, in the order the file system returns them.
    void ScanDirectory(const std::string& directory, std::vector<std::string>& subdirectories);

    WalkProgress m_progress;
    WalkStopRequested m_stopRequested;
    bool m_stopped = false;
    std::vector<std::string> m_found;
    unsigned long long m_device = 0;
    std::unordered_set<unsigned long long> m_visited;  // inodes of the directories entered or queued
};

inline std::vector<std::string> FindPortfolioDirectories(const std::string& root,
                                                         WalkProgress progress = {}) {
    return PortfolioWalk(std::move(progress)).Run(root);
}

// The portfolio list's order: without regard to ASCII case, then byte order to break ties, so a
// directory comes before every directory below it.
bool PortfolioPathLess(std::string_view a, std::string_view b);

}  // namespace browser
