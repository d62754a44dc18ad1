/*
 * Checks the split search over a whole portfolio, from the files on disk to the calls an observer
 * receives. Each test writes a portfolio, runs SearchPortfolioSplits with a RecordingObserver, and
 * compares the recorded calls and the returned result. Bars come from Levels, where a jump in the
 * close places a split at a known index. Bars are read in overlapping chunks, and a security that
 * cannot be opened must not end the search. Some tests install global hooks in qfile and have to
 * remove them again.
 */
#include "editing/analysis/split_search.h"

#include <gtest/gtest.h>

#include "qfile/date_time.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"
#include "qfile/quote_series.h"
#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

using Chunks = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Keeps what the search reports in the order it arrives, so that tests can check the sequence as
// well as the content.
class RecordingObserver : public editing::SplitSearchObserver {
  public:
    void CandidateFound(const editing::SplitCandidate& candidate) override {
        Lines.push_back(candidate.Line);
    }
    void SecurityFinished(const std::string& name) override { Finished.push_back(name); }
    // Separate from SecurityUnreadable: the tests expect this list to stay empty even when a data
    // file is missing.
    void ReadFailed(const std::string& name, qfile::QfStatus status) override {
        Failures.push_back(name + " " + std::to_string(qfile::StatusCode(status)));
    }
    // The line goes into the same list as the candidates, which lets a test see where in the
    // sequence the unreadable security was reported. The code is kept separately, next to the
    // name.
    void SecurityUnreadable(const editing::UnreadSecurity& security) override {
        Lines.push_back(editing::UnreadSecurityLine(security));
        Unreadable.push_back(security.Name + " " + std::to_string(qfile::StatusCode(security.Status)));
    }
    void BarsRead(const std::string& name, std::int32_t start, std::int32_t count) override {
        Reads[name].emplace_back(start, count);
    }

    std::vector<std::string> Lines;
    std::vector<std::string> Finished;
    std::vector<std::string> Failures;
    std::vector<std::string> Unreadable;
    // Start and count of each chunk read, by security name. Indexing with [] adds an empty entry
    // for an unknown name, so use count to test that a security was never read.
    std::map<std::string, Chunks> Reads;
};

// Daily bars whose close is level(i), high and low one either side.
std::vector<fixtures::Bar> Levels(int count, const std::function<float(int)>& level) {
    std::vector<fixtures::Bar> bars = fixtures::MakeDailyBars(count);
    for (int i = 0; i < count; ++i) {
        fixtures::Bar& bar = bars[static_cast<std::size_t>(i)];
        bar.Close = level(i);
        bar.Open = bar.Close;
        // The narrow range leaves a wide gap at a jump: from 100 to 50 the older low is 99 and the
        // newer high 51, a gap of 48.
        bar.High = bar.Close + 1;
        bar.Low = bar.Close - 1;
    }
    return bars;
}

// Equal closes give a ratio of 1, which matches no split.
std::vector<fixtures::Bar> Flat(int count) {
    return Levels(count, [](int) { return 100.0F; });
}

// Pass the index of the newer bar of a pair, since that is the date a candidate line shows.
std::string DateOf(const std::vector<fixtures::Bar>& bars, int i) {
    return qfile::FormatDateText(Day(bars[static_cast<std::size_t>(i)].Date), qfile::DateOrder::MM_DD_YY,
                                 '/');
}

// Each chunk begins with the last bar of the one before, at 0, 399 and 798; the remaining 1000 -
// 798 = 202 bars form the third. Without the shared bar, the pair across a border would never be
// compared. Fewer than two bars hold no pair, so there is no chunk.
TEST(SplitSearch, ChunksOf400OverlapByOneBar) {
    EXPECT_EQ(editing::SplitSearchChunks(1000), (Chunks{{0, 400}, {399, 400}, {798, 202}}));
    EXPECT_EQ(editing::SplitSearchChunks(0), Chunks{});
    EXPECT_EQ(editing::SplitSearchChunks(1), Chunks{});
    EXPECT_EQ(editing::SplitSearchChunks(2), (Chunks{{0, 2}}));
    EXPECT_EQ(editing::SplitSearchChunks(400), (Chunks{{0, 400}}));
    EXPECT_EQ(editing::SplitSearchChunks(401), (Chunks{{0, 400}, {399, 2}}));
}

TEST(SplitSearch, EveryPairIsTestedOnceAcrossChunkBorders) {
    // 2 for 1 between bars 398 and 399 (the end of the first chunk), 1 for 2 between 500 and 501, and
    // 2 for 1 between 797 and 798 (the end of the second).
    const std::vector<fixtures::Bar> acme = Levels(1000, [](int i) {
        // Bars 399 and 798 each belong to two chunks, as the last bar of one and the first of the
        // next. Splits placed there would be missed or reported twice if the overlap were wrong.
        return i <= 398 ? 100.0F : i <= 500 ? 50.0F : i <= 797 ? 100.0F : 50.0F;
    });
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", acme));
    // The subdirectory sits between the securities in the list and must be passed over: it does
    // not appear among the finished names.
    portfolio.AddSubDirectory("SUB", std::make_shared<fixtures::Portfolio>());
    portfolio.Add(MakeSecurity(2, "ONE", "ONE BAR", Flat(1)));
    portfolio.Add(MakeSecurity(3, "NONE", "NO BARS", {}));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    EXPECT_EQ(result.End, editing::SplitSearchEnd::Done);
    EXPECT_TRUE(result.Found);
    // 1000 bars make 999 pairs, and the chunks cover 399 + 399 + 201 = 999, so each split is
    // counted once.
    EXPECT_EQ(result.Candidates, 3);
    EXPECT_EQ(observer.Lines,
              (std::vector<std::string>{"ACME possible 2 for 1 split on " + DateOf(acme, 399),
                                        "ACME possible 1 for 2 split on " + DateOf(acme, 501),
                                        "ACME possible 2 for 1 split on " + DateOf(acme, 798)}));
    EXPECT_EQ(observer.Reads["ACME"], (Chunks{{0, 400}, {399, 400}, {798, 202}}));
    EXPECT_EQ(observer.Reads.count("ONE"), 0U);
    // Securities with one bar or none are still reported as finished, although no bars are read
    // for them.
    EXPECT_EQ(observer.Finished, (std::vector<std::string>{"ACME", "ONE", "NONE"}));
    EXPECT_TRUE(observer.Failures.empty());
}

TEST(SplitSearch, NothingFound) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Flat(50)));
    portfolio.Add(MakeSecurity(2, "BETA", "BETA INC", Flat(3)));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    EXPECT_EQ(result.End, editing::SplitSearchEnd::Done);
    EXPECT_FALSE(result.Found);
    EXPECT_TRUE(observer.Lines.empty());
    EXPECT_EQ(observer.Finished, (std::vector<std::string>{"ACME", "BETA"}));
}

TEST(SplitSearch, ASecurityThatCannotBeReadIsListedAndTheSearchGoesOn) {
    const std::vector<fixtures::Bar> acme = Levels(10, [](int i) { return i < 5 ? 100.0F : 50.0F; });
    fixtures::Security missing = MakeSecurity(2, "GONE", "NO DATA", Flat(10));
    // The security stays listed in the index, but it has no data file to open.
    missing.WriteDat = false;
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", acme));
    portfolio.Add(missing);
    portfolio.Add(MakeSecurity(3, "LATER", "LATER INC", acme));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    EXPECT_EQ(result.End, editing::SplitSearchEnd::Done);
    EXPECT_TRUE(result.Found);
    // The line about GONE is not a candidate, so the count stays at 2 while three lines are
    // recorded.
    EXPECT_EQ(result.Candidates, 2);
    EXPECT_EQ(observer.Lines,
              (std::vector<std::string>{"ACME possible 2 for 1 split on " + DateOf(acme, 5),
                                        "GONE could not be read: File Open",
                                        "LATER possible 2 for 1 split on " + DateOf(acme, 5)}));
    // An unreadable security is not reported as finished. It appears in the observer's Unreadable
    // list and in the result, and the search still ends as Done.
    EXPECT_EQ(observer.Finished, (std::vector<std::string>{"ACME", "LATER"}));
    EXPECT_TRUE(observer.Failures.empty());
    EXPECT_EQ(observer.Unreadable, (std::vector<std::string>{"GONE -2"}));
    ASSERT_EQ(result.Unreadable.size(), 1U);
    EXPECT_EQ(result.Unreadable[0].Name, "GONE");
    EXPECT_EQ(result.Unreadable[0].Status, qfile::QfStatus::FileOpen);
}

TEST(SplitSearch, SecuritiesAreNamedAndOpenedByTheirOwnKeys) {
    const std::vector<fixtures::Bar> split = Levels(10, [](int i) { return i < 5 ? 100.0F : 50.0F; });
    fixtures::Portfolio portfolio;
    // The first row has no split. If another row were opened by the key BRK, which leads here, its
    // candidate would be missing from the lines.
    portfolio.Add(MakeSecurity(1, "BRK A", "BERKSHIRE A", Flat(10)));
    portfolio.Add(MakeSecurity(2, "BRK B", "BERKSHIRE B", split));
    portfolio.Add(MakeSecurity(3, "BRK C", "BERKSHIRE B", split));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    // The third row's symbol and name both open other securities: its file number opens its own.
    EXPECT_EQ(observer.Lines,
              (std::vector<std::string>{"BERKSHIRE B possible 2 for 1 split on " + DateOf(split, 5),
                                        "@3 possible 2 for 1 split on " + DateOf(split, 5)}));
    EXPECT_EQ(result.End, editing::SplitSearchEnd::Done);
    EXPECT_TRUE(result.Unreadable.empty());
    EXPECT_TRUE(observer.Unreadable.empty());
    // The symbol is used only up to its space, so all three rows would be BRK. The first row keeps
    // that key, the second needs its name, and the third is left with its number.
    EXPECT_EQ(observer.Finished, (std::vector<std::string>{"BRK", "BERKSHIRE B", "@3"}));
}

// Each security is opened once and the portfolio's directory listed once, however many securities lack
// their F<n>.DOP: the search costs the same with or without them.
TEST(SplitSearch, EachSecurityIsOpenedOnceAndTheDirectoryListedOnce) {
    const std::vector<fixtures::Bar> split = Levels(900, [](int i) { return i < 450 ? 100.0F : 50.0F; });
    fixtures::Portfolio portfolio;
    for (int n = 1; n <= 40; ++n) {
        fixtures::Security s = MakeSecurity(static_cast<std::uint16_t>(n), "S" + std::to_string(n),
                                            "SECURITY " + std::to_string(n), split);
        // Odd numbers get no DOP, which affects half of the 40 securities. The seven standard
        // fields on the next line allow those to be read without one.
        s.WriteDop = n % 2 == 0;
        s.Fields = fixtures::StandardFields(7);
        portfolio.Add(s);
    }
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    int masterOpens = 0;
    // The hook is global and refers to a local counter, so it has to be removed before this test
    // returns. That is done right after the search, ahead of the checks.
    qfile::SetMasterTrace([&](const std::string&, bool opened) { masterOpens += opened ? 1 : 0; });
    int listings = 0;
    qfile::SetListingTrace([&](const std::string&) { ++listings; });
    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    qfile::SetMasterTrace({});
    qfile::SetListingTrace({});
    EXPECT_EQ(result.End, editing::SplitSearchEnd::Done);
    EXPECT_EQ(observer.Lines.size(), 40U);
    EXPECT_EQ(observer.Lines.back(), "S40 possible 2 for 1 split on " + DateOf(split, 450));
    // S7 is one of those without a DOP, and its 900 bars are read in the usual chunks: the last
    // starts at 798 and holds 102.
    EXPECT_EQ(observer.Reads["S7"], (Chunks{{0, 400}, {399, 400}, {798, 102}}));
    EXPECT_EQ(listings, 1);
    // The securities are opened as their MASTER lists them: no walk of the MASTER per security.
    EXPECT_EQ(masterOpens, 0);
}

TEST(SplitSearch, AMasterThatCannotBeReadIsAReadError) {
    // The directory is left empty, so there is no MASTER to read. Unlike a single missing data
    // file, this ends the search, and the result names MASTER as what failed.
    fixtures::TempDir dir;
    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    EXPECT_EQ(result.End, editing::SplitSearchEnd::ReadError);
    EXPECT_EQ(result.FailedSecurity, "MASTER");
}

TEST(SplitSearch, NoStorageForTheSeriesSearchesNothing) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "ACME", "ACME CORP", Flat(10)));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);

    // The portfolio itself is in order, so the refused memory is the only possible cause. The
    // return type has to be spelled out, because nullptr alone would not make the lambda return
    // void*.
    qfile::SetSeriesAllocator([](std::size_t, std::size_t) -> void* { return nullptr; });
    RecordingObserver observer;
    const editing::SplitSearchResult result = editing::SearchPortfolioSplits(dir.Text(), observer);
    // Reset before the checks, so that the refusing allocator does not stay in force for later
    // tests.
    qfile::SetSeriesAllocator(nullptr);
    EXPECT_EQ(result.End, editing::SplitSearchEnd::NoStorage);
    EXPECT_TRUE(observer.Finished.empty());
}

}  // namespace
}  // namespace editing_test
