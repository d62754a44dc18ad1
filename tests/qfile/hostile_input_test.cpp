// Damaged and malicious portfolios that fuzzing turned up: each must give a clear status quickly and
// never touch memory outside the library's buffers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qfile/master_directory.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;
namespace fs = std::filesystem;

fixtures::Security Listed(int fileNumber, std::string name, std::string symbol) {
    fixtures::Security s;
    s.FileNumber = static_cast<std::uint8_t>(fileNumber);
    s.IssueName = std::move(name);
    s.Symbol = std::move(symbol);
    s.Bars = fixtures::MakeDailyBars(2, 1995, 3, 15);
    return s;
}

// Counts the MASTER files a walk opens.
class OpenCounter {
  public:
    OpenCounter() {
        qfile::SetMasterTrace([this](const std::string&, bool opened) { Opened += opened ? 1 : 0; });
    }
    ~OpenCounter() { qfile::SetMasterTrace({}); }
    long Opened = 0;
};

TEST(HostileTree, DirectoryListedSeveralTimesIsEnteredOnce) {
    // Each level lists its one sub-directory three times (once in another letter case); entering it
    // anew for every listing made a walk over n levels open 3^n MASTER files.
    constexpr int Levels = 10;
    fixtures::TempDir dir;
    fs::path path = dir.Path();
    std::string text = dir.Text();
    for (int level = 0; level < Levels; ++level) {
        fixtures::Portfolio p;
        p.AddSubDirectory("D").AddSubDirectory("D").AddSubDirectory("d");
        if (level == Levels - 1) {
            p.Add(Listed(1, "BOTTOM", "BTM"));
        }
        fixtures::WritePortfolio(path, p);
        if (level < Levels - 1) {
            path /= "D";
            text += "D/";
        }
    }
    qfile::MasterEntry entry;
    std::string where;
    {
        OpenCounter counter;
        EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "NOWHERE", entry, where), QfStatus::FileNotFound);
        // Each directory is scanned once and its parent opened again once on the way back.
        EXPECT_LE(counter.Opened, 2 * Levels);
    }
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "BTM", entry, where), QfStatus::Success);
    EXPECT_EQ(where, text);
}

}  // namespace
