/*
 * Portfolios are written into a temporary directory, walked with qfile::WalkPortfolioTree, and the
 * resulting visits compared with the expected ones. Walk turns the callbacks into a list of Visit
 * records in arrival order, so a test can check order, depth, status and entry count by index. The
 * fixtures must be on disk before Walk runs, because it is given nothing but a directory path.
 */
#include "qfile/portfolio_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qfile/master_directory.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;
namespace fs = std::filesystem;

std::shared_ptr<fixtures::Portfolio> Holding(const std::string& symbol) {
    auto p = std::make_shared<fixtures::Portfolio>();
    p->Add(fixtures::MakeSecurity(1, symbol, symbol, fixtures::MakeDailyBars(1)));
    return p;
}

// Owns its strings and keeps just the number of entries, so it stays usable after the callback
// returns.
struct Visit {
    std::string Relative;
    std::string Directory;
    int Depth;
    QfStatus Status;
    std::size_t Entries;
};

std::vector<Visit> Walk(const std::string& directory) {
    std::vector<Visit> visits;
    qfile::WalkPortfolioTree(
        directory, [&](const qfile::PortfolioFolder& folder, const qfile::PortfolioIndex& index) {
            visits.push_back(
                {folder.Relative, folder.Directory, folder.Depth, folder.Status, index.Securities.size()});
        });
    return visits;
}

TEST(WalkPortfolioTree, EachDirectoryBeforeItsSubDirectoriesInEntryOrder) {
    fixtures::TempDir dir;
    auto a = Holding("A");
    a->AddSubDirectory("A1", Holding("A1")).AddSubDirectory("A2", Holding("A2"));
    // Replaces the A2 entry just added, so that its second name is a2. The walk must report that
    // spelling in both Relative and Directory.
    a->Entries.back() = fixtures::SubDirectory{"A2", "a2", Holding("A2")};
    fixtures::Portfolio top;
    top.AddSubDirectory("A", a).Add(fixtures::MakeSecurity(1, "T", "TOP", fixtures::MakeDailyBars(1)));
    top.AddSubDirectory("GONE").AddSubDirectory("B", Holding("B"));
    fixtures::WritePortfolio(dir.Path(), top);

    const std::vector<Visit> visits = Walk(dir.Text());
    ASSERT_EQ(visits.size(), 6U);
    // Security T is an entry but yields no visit. GONE has no portfolio behind it and still
    // appears, as a failed visit.
    const std::vector<std::string> order = {".", "A", "A/A1", "A/a2", "GONE", "B"};
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].Relative, order[i]);
    }
    EXPECT_EQ(visits[0].Directory, dir.Text());
    EXPECT_EQ(visits[0].Entries, 4U) << "sub-directory entries are part of the list";
    EXPECT_EQ(visits[3].Directory, dir.Text() + "A/a2/");
    EXPECT_EQ(visits[3].Depth, 2);
    EXPECT_EQ(visits[4].Status, QfStatus::FileNotFound);
    EXPECT_EQ(visits[4].Entries, 0U);
    EXPECT_EQ(visits[5].Status, QfStatus::Success);
}

TEST(WalkPortfolioTree, EntersEveryDirectoryOnceAndStopsDeepDown) {
    fixtures::TempDir dir;
    fixtures::Portfolio top;
    top.AddSubDirectory("A").AddSubDirectory("SELF").AddSubDirectory("B", Holding("B")).AddSubDirectory("B");
    fixtures::WritePortfolio(dir.Path(), top);
    fixtures::Portfolio a;
    a.Add(fixtures::MakeSecurity(1, "IN A", "IN A", fixtures::MakeDailyBars(1))).AddSubDirectory("UP");
    fixtures::WritePortfolio(dir / "A", a);
    // Both links resolve to the top directory, since a relative target starts from the directory
    // holding the link. UP, SELF and the second B therefore lead to directories already entered
    // and must add no visit.
    fs::create_directory_symlink("..", dir / "A" / "UP");
    fs::create_directory_symlink(".", dir / "SELF");
    std::vector<std::string> relatives;
    for (const Visit& v : Walk(dir.Text())) {
        relatives.push_back(v.Relative);
    }
    EXPECT_EQ(relatives, (std::vector<std::string>{".", "A", "B"}));

    fixtures::TempDir deep;
    fs::path path = deep.Path();
    // Writes MaxMasterDepth + 3 nested levels. With a limit of 3, levels 0 to 5 would exist, but
    // the walk would report depths 0 to 3, without a failed visit for level 4.
    for (int level = 0; level <= qfile::MaxMasterDepth + 2; ++level) {
        fixtures::Portfolio p;
        p.Add(fixtures::MakeSecurity(1, "L", "L", fixtures::MakeDailyBars(1)));
        p.AddSubDirectory("D");
        fixtures::WritePortfolio(path, p);
        path /= "D";
    }
    const std::vector<Visit> visits = Walk(deep.Text());
    ASSERT_EQ(visits.size(), static_cast<std::size_t>(qfile::MaxMasterDepth + 1));
    EXPECT_EQ(visits.back().Depth, qfile::MaxMasterDepth);
}

TEST(WalkPortfolioTree, ATopWithoutIndexIsOneFailedVisit) {
    fixtures::TempDir dir;
    const std::vector<Visit> visits = Walk(dir.Text());
    ASSERT_EQ(visits.size(), 1U);
    EXPECT_EQ(visits[0].Relative, ".");
    EXPECT_EQ(visits[0].Status, QfStatus::FileNotFound);
}

}  // namespace
