// barvane-cli chart without the desktop program beside it: its command line is checked by the
// tool itself, and a missing program is told, not taken for success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::RunTool;

// SetUp writes a fresh portfolio holding ACME for each test, so a run that names this folder and
// that key can't fail because either is absent.
class ChartVerb : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::Portfolio portfolio;
        portfolio.Add(fixtures::MakeSecurity(1, "ACME", "ACME CORP", fixtures::MakeDailyBars(20)));
        fixtures::WritePortfolio(dir.Path(), portfolio);
    }
    // The path lies inside the temporary folder, so a test can look for the file without touching
    // the working directory.
    std::string Out(const char* name) const { return (dir.Path() / name).string(); }
    fixtures::TempDir dir;
};

// DIR here is a literal word, not the fixture's folder, so exit status 2 with these messages shows
// that the arguments are judged before the portfolio matters.
TEST_F(ChartVerb, AWrongCommandLineIsRefusedBeforeAnythingStarts) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{"chart", "DIR", "ACME"},
         "barvane-cli: chart: --out FILE.png is missing: the chart is written to that file"},
        {{"chart", "DIR", "--out", "x.png"},
         "barvane-cli: chart: expects two arguments, the portfolio directory and a key, and --out FILE.png"},
        {{"chart", "DIR", "ACME", "--out", "x.gif"},
         "barvane-cli: chart: --out names the PNG file to write, ending in .png, not 'x.gif'"},
        {{"chart", "DIR", "ACME", "--out", "x.png", "--size", "10x10"},
         "barvane-cli: chart: --size takes WIDTHxHEIGHT in pixels, each 200 to 8000, not '10x10'"},
        {{"chart", "DIR", "ACME", "--out", "x.png", "--from", "2024-12-31", "--to", "2024-01-01"},
         "barvane-cli: chart: --from is after --to"},
        {{"chart", "DIR", "ACME", "--out", "x.png", "--title", "t"},
         "barvane-cli: chart: unknown option '--title'"},
    };
    for (const auto& c : cases) {
        const fixtures::ToolResult result = RunTool(c.Arguments);
        EXPECT_EQ(result.Status, 2) << c.Error;
        // The table leaves out the ending shared by every message. Comparing the whole stream also
        // proves that one complaint is printed and nothing after it.
        EXPECT_EQ(result.Err, c.Error + " (see --help)\n");
        EXPECT_EQ(result.Out, "");
    }
}

TEST_F(ChartVerb, WithoutTheDesktopProgramBesideItTheChartFailsAndSaysWhy) {
    // The tests run from a folder that holds no barvane.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // This has to be an assertion that stops the test: with a barvane beside the test binary, the
    // run below could really draw the chart.
    ASSERT_FALSE(std::filesystem::exists(self.parent_path() / "barvane"));
    const fixtures::ToolResult result = RunTool({"chart", dir.Text(), "ACME", "--out", Out("a.png")});
    EXPECT_EQ(result.Status, 1);
    // The message gives the full path that was looked for, built here from the running binary's
    // own folder.
    EXPECT_EQ(result.Err,
              "barvane-cli: chart: the desktop program barvane draws the chart, and it is not installed "
              "beside barvane-cli (no " +
                  (self.parent_path() / "barvane").string() + ")\n");
    // A failed run must not leave a file at the output path, where a script could mistake it for a
    // chart.
    EXPECT_FALSE(std::filesystem::exists(Out("a.png")));
}

TEST_F(ChartVerb, HelpNamesTheOptions) {
    const fixtures::ToolResult result = RunTool({"help", "chart"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Out.find("Usage: barvane-cli chart DIR KEY --out FILE.png [--from DATE] [--to DATE] "
                              "[--size WxH] [--no-marks]"),
              std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("offscreen"), std::string::npos);
}

}  // namespace
