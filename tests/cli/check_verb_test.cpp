// barvane-cli check: one line (or JSON object) per finding, portfolios below DIR included, and the
// exit status telling whether anything was found.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "editing/engine/change_journal.h"
#include "editing/engine/content_digest.h"
#include "tests/support/cli_run.h"
#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Lines;
using fixtures::RunTool;
using Result = fixtures::ToolResult;

// Unpacks a date held as (year - 1900) * 10000 + month * 100 + day into the form the tool prints:
// 1240105 gives 1900 + 124, 01 and 05, so "2024-01-05". Expected lines are built with it from the
// fixture's bars instead of fixed dates.
std::string Iso(std::int32_t fileDate) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + fileDate / 10000, (fileDate / 100) % 100,
                  fileDate % 100);
    return text;
}

// googletest builds a new fixture object for each test, so every test starts from freshly written
// files and may repair or change them without affecting the others.
class CheckVerb : public ::testing::Test {
  protected:
    // The top portfolio: ACME with a high below its low on bar 2, CLEAN without fault. Below it, SUB
    // with TICK, intraday, whose bars 3 and 4 are out of order, and F9.DAT that no index lists; and
    // DEEP, which lists ER, where CNT's header overstates its count. A copy of ACME in a folder no
    // MASTER lists is no sub-directory portfolio.
    void SetUp() override {
        m_daily = fixtures::MakeDailyBars(6);
        m_intraday = fixtures::MakeIntradayBars(8);
        fixtures::Security acme = fixtures::MakeSecurity(1, "ACME", "ACME CORP", m_daily);
        // Only this bar of ACME is altered: its low is 19.75, so the high becomes 18.75, the two
        // numbers the finding quotes.
        acme.Bars[2].High = acme.Bars[2].Low - 1;
        fixtures::Security clean = fixtures::MakeSecurity(2, "CLEAN", "CLEAN CO", m_daily);

        auto sub = std::make_shared<fixtures::Portfolio>();
        fixtures::Security tick = fixtures::MakeSecurity(1, "TICK", "TICK INTRADAY", m_intraday);
        tick.Fields = fixtures::StandardFields(7, true);
        tick.DataFormat = 'I';
        // After the swap index 3 holds the 09:04 bar and index 4 the 09:03 bar, so the finding
        // falls on index 4 and names index 3 as the bar before it. m_intraday itself stays in
        // order and later serves as the repaired result.
        std::swap(tick.Bars[3], tick.Bars[4]);
        sub->Add(tick);
        auto er = std::make_shared<fixtures::Portfolio>();
        fixtures::Security counted = fixtures::MakeSecurity(4, "CNT", "COUNTED", m_daily);
        // The header's last record number includes the header record itself, so 9 stands for 8
        // bars, while the file holds 6. A correct header would say 7.
        counted.HeaderLastRecord = 9;
        er->Add(counted);
        auto deep = std::make_shared<fixtures::Portfolio>();
        // DEEP holds no security of its own, only the entry for ER, so CNT is reached only if the
        // check descends through a portfolio without data files.
        deep->AddSubDirectory("ER", er);
        fixtures::Portfolio top;
        top.Add(acme).Add(clean).AddSubDirectory("SUB", sub).AddSubDirectory("DEEP", deep);
        fixtures::WritePortfolio(m_dir.Path(), top);
        // This has to follow WritePortfolio, which creates SUB and F1.DAT. The copy carries TICK's
        // swapped bars as well, yet the tests expect just the orphan finding for it.
        fixtures::WriteFileBytes(m_dir / "SUB" / "F9.DAT", fixtures::ReadFileBytes(m_dir / "SUB" / "F1.DAT"));
        fixtures::Portfolio copy;
        copy.Add(acme);
        // COPY repeats ACME's fault on purpose: if the check walked folders instead of index
        // entries, an extra high-below-low finding would show up.
        fixtures::WritePortfolio(m_dir / "COPY", copy);
    }

    std::string Dir() const { return m_dir.Path().string(); }

    // The unaltered bars from which the tests build both further securities and the dates they
    // expect. Faults are put into a security's Bars, not in here.
    std::vector<fixtures::Bar> m_daily;
    std::vector<fixtures::Bar> m_intraday;
    fixtures::TempDir m_dir;
};

TEST_F(CheckVerb, OneLinePerFindingWithTheFolderOfEachPortfolio) {
    const Result r = RunTool({"check", Dir()});
    EXPECT_EQ(r.Status, 1) << r.Err;
    // Findings belong on standard output; a status of 1 that comes from findings leaves standard
    // error empty.
    EXPECT_EQ(r.Err, "");
    const std::string tickTime = "09:04:00";
    // Comparing the whole list also fixes the order, the top portfolio first and then its
    // sub-directories as they were added, and proves that nothing from CLEAN or COPY appears.
    EXPECT_EQ(Lines(r.Out),
              (std::vector<std::string>{
                  "ACME " + Iso(m_daily[2].Date) + ": high-below-low: high 18.7500 is below low 19.7500",
                  "SUB/TICK " + Iso(m_intraday[4].Date) +
                      " 09:03:00: out-of-order: dated before the bar before it (" + Iso(m_intraday[3].Date) +
                      " " + tickTime + ")",
                  "SUB/F9.DAT: orphan-data-file: no index lists F9.DAT",
                  "DEEP/ER/CNT: count-mismatch: the header counts 8 bars, the file holds 6 whole records",
              }));
}

TEST_F(CheckVerb, JsonLinesParseAndCarryEveryKey) {
    const Result r = RunTool({"check", Dir(), "--json"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 4U);
    std::vector<nlohmann::json> objects;
    for (const std::string& line : lines) {
        // Checked before parsing because parse throws on malformed text, whereas the assertion
        // stops the test and shows the offending line.
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        objects.push_back(nlohmann::json::parse(line));
    }
    for (const nlohmann::json& object : objects) {
        std::vector<std::string> keys;
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.push_back(it.key());
        }
        // nlohmann::json keeps keys sorted; the line itself keeps them in the documented order.
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"check", "date", "detail", "file", "key", "portfolio", "time"}));
    }
    // The parsed object has lost the key order, so the raw text is needed to see that portfolio is
    // written first; the prefix is 13 characters long.
    EXPECT_EQ(lines[0].substr(0, 13), "{\"portfolio\":");
    // In JSON the top portfolio is "." where the text line has no folder prefix, and a daily bar
    // has a null time instead of lacking the key.
    EXPECT_EQ(objects[0],
              nlohmann::json::parse(R"({"portfolio": ".", "file": 1, "key": "ACME", "check": "high-below-low",
                                        "date": ")" +
                                    Iso(m_daily[2].Date) + R"(", "time": null,
                                        "detail": "high 18.7500 is below low 19.7500"})"));
    EXPECT_EQ(objects[1]["portfolio"], "SUB");
    EXPECT_EQ(objects[1]["time"], "09:03:00");
    // The stray file has no index entry, so its number 9 matches its file name F9.DAT, which also
    // stands in as the key.
    EXPECT_EQ(objects[2]["file"], 9);
    EXPECT_EQ(objects[2]["key"], "F9.DAT");
    EXPECT_EQ(objects[3]["portfolio"], "DEEP/ER");
    // A wrong count concerns the whole file and not one bar, so date and time are both null,
    // though the keys are still there.
    EXPECT_TRUE(objects[3]["date"].is_null());
    EXPECT_TRUE(objects[3]["time"].is_null());
}

TEST_F(CheckVerb, NamesPrintInUtf8FromTheFilesCodePage) {
    fixtures::TempDir dir;
    // 0xC9 is É in windows-1252 (the default), Й in windows-1251.
    fixtures::Security odd = fixtures::MakeSecurity(1, "CAF\xC9", "CAF\xC9 \"QUOTED\"\t", m_daily);
    // Gives the first security a finding of its own, so that its key gets printed.
    odd.Bars[1].Volume = -1;
    fixtures::Portfolio portfolio;
    // Both securities carry the same symbol. Their findings are therefore keyed by name, unlike
    // ACME or TICK above, whose unique symbols are used.
    portfolio.Add(odd).Add(fixtures::MakeSecurity(2, "CAF\xC9", "OTHER", m_daily));
    fixtures::WritePortfolio(dir.Path(), portfolio);

    const Result r = RunTool({"check", dir.Path().string(), "--json"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2U);
    const nlohmann::json volume = nlohmann::json::parse(lines[0]);
    // The quotes and the tab must come back unchanged after parsing, so the tool has to escape
    // them in the JSON line.
    EXPECT_EQ(volume["key"], "CAF\xC3\x89 \"QUOTED\"\t");
    EXPECT_EQ(volume["check"], "negative-volume");
    const nlohmann::json symbol = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(symbol["key"], "OTHER");
    EXPECT_EQ(symbol["detail"], "shares the symbol CAF\xC3\x89 with F1");
    const Result cyrillic = RunTool({"check", dir.Path().string(), "--json", "--encoding", "windows-1251"});
    // The same byte 0xC9 now decodes to another letter, D0 99 in UTF-8 instead of C3 89. The at(1)
    // call throws if the second line is absent, where plain indexing would be undefined.
    EXPECT_EQ(nlohmann::json::parse(Lines(cyrillic.Out).at(1))["detail"],
              "shares the symbol CAF\xD0\x99 with F1");

    // The text lines keep one line per finding whatever the bytes.
    const Result text = RunTool({"check", dir.Path().string()});
    // The tab in the name comes out as a question mark in text output, while the quotes are
    // printed as they are.
    EXPECT_EQ(Lines(text.Out),
              (std::vector<std::string>{"CAF\xC3\x89 \"QUOTED\"? " + Iso(m_daily[1].Date) +
                                            ": negative-volume: below zero: volume -1",
                                        "OTHER: duplicate-symbol: shares the symbol CAF\xC3\x89 with F1"}));
}

TEST_F(CheckVerb, OnlyRunsTheNamedChecks) {
    const Result r = RunTool({"check", Dir(), "--only", "out-of-order,count-mismatch"});
    EXPECT_EQ(r.Status, 1);
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].substr(0, 9), "SUB/TICK ");
    EXPECT_EQ(lines[1].substr(0, 12), "DEEP/ER/CNT:");

    // Also covers the form with an equals sign. The fixture has four faults but no spike, so the
    // status follows the checks that ran and not the state of the portfolio.
    const Result none = RunTool({"check", Dir(), "--only=spike"});
    EXPECT_EQ(none.Status, 0) << none.Err;
    EXPECT_EQ(none.Out, "");
}

TEST_F(CheckVerb, ACleanPortfolioExitsWithZero) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(fixtures::MakeSecurity(1, "CLEAN", "CLEAN CO", m_daily));
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const Result r = RunTool({"check", dir.Path().string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
}

TEST_F(CheckVerb, TheSpikeFactorIsAnOption) {
    fixtures::TempDir dir;
    fixtures::Security spiky = fixtures::MakeSecurity(1, "SPIKY", "SPIKY", m_daily);
    spiky.Bars[3].Close *= 4;
    // The high is raised along with the close so that the close stays within the bar's range and
    // the spike is the one finding.
    spiky.Bars[3].High = spiky.Bars[3].Close;
    fixtures::Portfolio portfolio;
    portfolio.Add(spiky);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    // The close four times its neighbours' is a spike by a factor of 3.5, not by one of 4.5.
    const Result low = RunTool({"check", dir.Path().string(), "--spike-factor", "3.5"});
    EXPECT_EQ(low.Status, 1) << low.Err;
    // The factor is measured against both neighbours: 81.5 / 20.25 is about 4.02 and 81.5 / 20.5
    // about 3.98, both above 3.5 and both below 4.5.
    EXPECT_EQ(Lines(low.Out), (std::vector<std::string>{"SPIKY " + Iso(m_daily[3].Date) +
                                                        ": spike: close 81.5000 is more than 3.5 times away "
                                                        "from 20.2500 before and 20.5000 after"}));
    const Result high = RunTool({"check", dir.Path().string(), "--spike-factor=4.5"});
    EXPECT_EQ(high.Status, 0) << high.Err;
    EXPECT_EQ(high.Out, "");
}

TEST_F(CheckVerb, AWrongCommandLineExitsWithTwo) {
    // Covers a missing and a surplus folder, an option without its value, an unknown check, an
    // empty name after a trailing comma, factors that are too small or not numbers, an unknown
    // option, and a value given to a plain switch. "nan" deserves its own case: common number
    // parsers accept it, and every ordering comparison with it is false, so a simple lower bound
    // test would let it through.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"check"},
             {"check", Dir(), Dir()},
             {"check", Dir(), "--only"},
             {"check", Dir(), "--only", "spikes"},
             {"check", Dir(), "--only", "spike,"},
             {"check", Dir(), "--spike-factor", "1"},
             {"check", Dir(), "--spike-factor", "three"},
             {"check", Dir(), "--spike-factor", "nan"},
             {"check", Dir(), "--frobnicate"},
             {"check", Dir(), "--json=yes"},
         }) {
        const Result r = RunTool(arguments);
        // Status 2 keeps a wrong command line apart from 1, which stands for findings as well as
        // for a portfolio that can't be checked.
        EXPECT_EQ(r.Status, 2) << arguments.back();
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("barvane-cli: check: "), std::string::npos) << r.Err;
    }
}

TEST_F(CheckVerb, AFolderWithoutPortfolioIsAFailure) {
    fixtures::TempDir dir;
    const Result r = RunTool({"check", dir.Path().string()});
    // The status is the same as for findings, so the message on standard error is what tells the
    // two apart.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("holds no MASTER, EMASTER or XMASTER"), std::string::npos) << r.Err;
}

TEST_F(CheckVerb, ASubDirectoryTheDiskLacksIsAFailure) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    // GONE gets an index entry but no portfolio to write, so MASTER names a folder that isn't on
    // disk.
    portfolio.Add(fixtures::MakeSecurity(1, "CLEAN", "CLEAN CO", m_daily)).AddSubDirectory("GONE");
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const Result r = RunTool({"check", dir.Path().string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err,
              "barvane-cli: check: GONE, a sub-directory MASTER lists, is missing or holds no index\n");
}

TEST_F(CheckVerb, FixRepairsWhatHasOneRightAnswerAndSaysWhatItChanged) {
    // Both files have to be read before the run, which overwrites them; the copies are later
    // compared with the backups and with the result of undo.
    const std::vector<std::uint8_t> tickBefore = fixtures::ReadFileBytes(m_dir / "SUB" / "F1.DAT");
    const std::vector<std::uint8_t> countedBefore = fixtures::ReadFileBytes(m_dir / "DEEP" / "ER" / "F4.DAT");
    const Result r = RunTool({"check", Dir(), "--fix", "out-of-order,count-mismatch"});
    // The high below its low and the stray file are left: only reported.
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::vector<std::string> lines = Lines(r.Out);
    // Four findings and two repairs: ACME, TICK, F9.DAT, TICK's repair, CNT, CNT's repair. That
    // puts the repairs at indexes 3 and 5.
    ASSERT_EQ(lines.size(), 6U) << r.Out;
    // Each folder's repairs follow its findings.
    EXPECT_EQ(lines[3], "SUB/TICK: repaired: sorted the bars into date and time order (2 bars moved)");
    EXPECT_EQ(lines[5],
              "DEEP/ER/CNT: repaired: set the header's count from 8 bars to the 6 whole records the "
              "file holds");

    // Byte for byte: the bars in order, the count of the records held; the backups are the files as
    // they were, and undo brings them back.
    fixtures::Security sorted = fixtures::MakeSecurity(1, "TICK", "TICK INTRADAY", m_intraday);
    sorted.Fields = fixtures::StandardFields(7, true);
    sorted.DataFormat = 'I';
    // The expected bytes come from writing the same security with its bars in order to a second
    // folder, where number 1 gives F1.DAT again.
    fixtures::TempDir oracle;
    fixtures::WritePortfolio(oracle.Path(), fixtures::Portfolio().Add(sorted));
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "SUB" / "F1.DAT"), fixtures::ReadFileBytes(oracle / "F1.DAT"));
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "SUB" / "F1.BAK"), tickBefore);
    std::vector<std::uint8_t> counted = countedBefore;
    // The 6 bars plus the header record give 7. Changing this one byte of the old contents shows
    // that the repair leaves all the others alone.
    counted[2] = 7;
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "DEEP" / "ER" / "F4.DAT"), counted);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "DEEP" / "ER" / "F4.BAK"), countedBefore);

    // Limited to the repaired checks, since the high-below-low and orphan findings remain and
    // would give status 1. It must run before the undo, which puts the disorder back.
    EXPECT_EQ(RunTool({"check", Dir(), "--only", "out-of-order,count-mismatch"}).Status, 0);
    EXPECT_EQ(RunTool({"undo", (m_dir / "SUB").string(), "TICK"}).Status, 0);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir / "SUB" / "F1.DAT"), tickBefore);
}

TEST_F(CheckVerb, FixExitsWithZeroWhenNothingIsLeft) {
    // With --only the faults of other checks don't count, and the one that does is repaired in the
    // same run, so the status reflects what is left and not what was found.
    const Result r = RunTool({"check", Dir(), "--only", "out-of-order", "--fix=out-of-order", "--json"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2U) << r.Out;
    EXPECT_EQ(nlohmann::json::parse(lines[0])["check"], "out-of-order");
    // A repair is an object with other keys than a finding, holding lists of the repaired checks
    // and of the changes. The raw string needs its own delimiter because the text contains a
    // closing parenthesis followed by a quote, which would end a plain one early.
    EXPECT_EQ(nlohmann::json::parse(lines[1]),
              nlohmann::json::parse(
                  R"json({"portfolio": "SUB", "file": 1, "key": "TICK", "repaired": ["out-of-order"],
                                        "changes": ["sorted the bars into date and time order (2 bars moved)"]
})json"));
}

TEST_F(CheckVerb, FixRefusesChecksWithoutOneRightAnswer) {
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(m_dir.Path());
    // The second entry mixes a repairable check with one that isn't: the whole request is refused,
    // and the repairable part isn't carried out either.
    for (const char* names : {"spike", "out-of-order,high-below-low", "orphan-data-file", "nonsense"}) {
        const Result r = RunTool({"check", Dir(), "--fix", names});
        EXPECT_EQ(r.Status, 2) << names;
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("barvane-cli: check: --fix: "), std::string::npos) << r.Err;
    }
    EXPECT_EQ(fixtures::ReadDirectoryFiles(m_dir.Path()), before);
}

TEST_F(CheckVerb, AnInterruptedChangeIsCompletedBeforeTheCheck) {
    // A repair of CLEAN's header count recorded in its journal but cut off before its rename: the
    // check completes it and then finds nothing wrong with CLEAN.
    fixtures::TempDir dir;
    fixtures::Security clean = fixtures::MakeSecurity(1, "CLEAN", "CLEAN CO", m_daily);
    // The header now stands for 2 bars against the 6 in the file, a count-mismatch the check would
    // report if it ran before the change was completed.
    clean.HeaderLastRecord = 3;
    fixtures::WritePortfolio(dir.Path(), fixtures::Portfolio().Add(clean));
    std::vector<std::uint8_t> repaired = fixtures::ReadFileBytes(dir / "F1.DAT");
    repaired[2] = static_cast<std::uint8_t>(m_daily.size() + 1);
    editing::Journal journal;
    journal.Primary = "F1.DAT";
    editing::ContentDigest digest;
    // The digest has to cover exactly the bytes written to F1.TMP below, as the journal step
    // records their size and digest.
    digest.Add(repaired.data(), repaired.size());
    // The step names the finished temporary file, the file it is to replace, and the size and
    // digest of the new contents.
    journal.Steps.push_back({"F1.TMP", "F1.DAT", repaired.size(), digest.Value()});
    fixtures::WriteFileBytes(dir / "F1.TMP", repaired);
    const std::string text = editing::EncodeJournal(journal);
    // The folder now looks as if the change had stopped just before the rename: F1.DAT still old,
    // F1.TMP complete, and the journal in place.
    fixtures::WriteFileBytes(dir / "F1.JNL", std::vector<std::uint8_t>(text.begin(), text.end()));

    const Result r = RunTool({"check", dir.Path().string()});
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_EQ(r.Out, "");
    // The note goes to standard error, so standard output still carries nothing but findings, here
    // none.
    EXPECT_EQ(r.Err, "barvane-cli: check: note: a change that was interrupted was completed first\n");
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "F1.DAT"), repaired);
}

}  // namespace
