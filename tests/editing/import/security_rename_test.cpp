/*
 * Renames securities in a portfolio of three and checks that the texts change in the indexes that
 * list the security and nowhere else. The expected directory is not patched but written anew by
 * ThreeSecurities with the names as they should be afterwards, so a stray byte in an index or data
 * file shows up. Another test plants leftovers of longer symbols and expects them cleared. Refused
 * renames must give the exact errors and leave the directory as it was.
 */
#include "editing/import/security_rename.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace {

using fixtures::Portfolio;
using fixtures::Security;

// F1 ACME (flagged '*' at MASTER @51) and F2 ZETA in MASTER and EMASTER, F256 XACME in XMASTER, with
// text left over after XMASTER's symbol and EMASTER's symbol; names and symbols as given.
struct Names {
    std::string Symbol;
    std::string Name;      // MASTER's 16 characters (XMASTER: the whole name)
    std::string LongName;  // EMASTER's, when longer than 16
};

Portfolio ThreeSecurities(const Names& acme, const Names& extended, bool withEmaster = true) {
    Portfolio portfolio;
    portfolio.Emaster.Write = withEmaster;
    Security first = fixtures::MakeSecurity(1, acme.Symbol, acme.Name, fixtures::MakeDailyBars(3));
    first.LongName = acme.LongName;
    // The flag is present both before and after, so a rename that writes past the symbol and wipes
    // byte 51 fails the comparison.
    first.EntryPatches = {{51, '*'}};
    portfolio.Add(first);
    // ZETA is not renamed in these tests; it shows whether a change spills into the next record,
    // and it provides a symbol that is already taken.
    portfolio.Add(fixtures::MakeSecurity(2, "ZETA", "ZETA INC", fixtures::MakeDailyBars(2)));
    portfolio.Extended.push_back(
        fixtures::ExtendedSecurity(256, extended.Symbol, extended.Name, fixtures::MakeDailyBars(4)));
    return portfolio;
}

// Both AcmeAfter and ExtendedAfter are given, so the security that is not renamed is checked too.
// Written lists the indexes in the order the outcome reports them.
struct RenameCase {
    const char* Name;
    bool WithEmaster;
    std::string Key;
    editing::RenameRequest Request;
    Names AcmeAfter;
    Names ExtendedAfter;
    std::vector<std::string> Written;
};

void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << c.Name;
}

// Defined before RenameCases, which copies them during initialisation.
const Names Acme{"ACME", "ACME CORP", ""};
const Names Xacme{"XACME", "ACME IN XMASTER", ""};

// The key may be a symbol, a name in any case ("acme corp") or @ and the file number; nullopt
// leaves that text as it is. "ACME CORPORATION OF AMERICA" is cut after 16 characters to "ACME
// CORPORATION" in MASTER and kept whole in EMASTER. SameNamesAgain expects no index written.
const std::vector<RenameCase> RenameCases = {
    {"SymbolInMasterAndEmaster",
     true,
     "ACME",
     {"ACM", std::nullopt},
     {"ACM", "ACME CORP", ""},
     Xacme,
     {"MASTER", "EMASTER"}},
    {"LongNameIntoEmaster",
     true,
     "@1",
     {std::nullopt, "ACME CORPORATION OF AMERICA"},
     {"ACME", "ACME CORPORATION", "ACME CORPORATION OF AMERICA"},
     Xacme,
     {"MASTER", "EMASTER"}},
    {"BothWithoutEmaster", false, "acme corp", {"A", "ACME LTD"}, {"A", "ACME LTD", ""}, Xacme, {"MASTER"}},
    {"FourteenLetterSymbol",
     true,
     "ACME",
     {"ABCDEFGHIJKLMN", std::nullopt},
     {"ABCDEFGHIJKLMN", "ACME CORP", ""},
     Xacme,
     {"MASTER", "EMASTER"}},
    {"InXmaster",
     true,
     "XACME",
     {"XA", "AN EXTENDED NAME OF FORTY-FIVE CHARACTERS ..."},
     Acme,
     {"XA", "AN EXTENDED NAME OF FORTY-FIVE CHARACTERS ...", ""},
     {"XMASTER"}},
    {"SameNamesAgain", true, "ACME", {"ACME", "ACME CORP"}, Acme, Xacme, {}},
};

class RenameBytes : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameBytes, ChangesTheTextsOfEveryIndexAndNoOtherByte) {
    const RenameCase& c = GetParam();
    fixtures::TempDir actual;
    fixtures::WritePortfolio(actual.Path(), ThreeSecurities(Acme, Xacme, c.WithEmaster));
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(actual.Path());
    const editing::RenameOutcome outcome = editing::RenameSecurity(actual.Text(), c.Key, c.Request);
    ASSERT_TRUE(outcome.Ok()) << ::testing::PrintToString(outcome.Errors) << outcome.Reason;
    EXPECT_EQ(outcome.IndexesWritten, c.Written);

    fixtures::TempDir expected;
    fixtures::WritePortfolio(expected.Path(), ThreeSecurities(c.AcmeAfter, c.ExtendedAfter, c.WithEmaster));
    fixtures::DirectoryFiles written = fixtures::ReadDirectoryFiles(actual.Path());
    // Each backup must exist and hold the old bytes; it is then dropped from the map, not from the
    // disk. A backup of an index not in Written stays in the map and fails the last comparison.
    for (const std::string& index : c.Written) {
        ASSERT_EQ(written.count(index + ".BAK"), 1U) << index;
        EXPECT_TRUE(written.at(index + ".BAK") == before.at(index)) << index << ".BAK";
        written.erase(index + ".BAK");
    }
    EXPECT_EQ(written, fixtures::ReadDirectoryFiles(expected.Path()));
}

INSTANTIATE_TEST_SUITE_P(Indexes, RenameBytes, ::testing::ValuesIn(RenameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RenameTest, ClearsWhatALongerSymbolLeftInEveryIndex) {
    fixtures::TempDir dir;
    Portfolio portfolio = ThreeSecurities(Acme, Xacme);
    // A 16-letter symbol in MASTER (bytes 50 and 51 part of it), stale bytes after XMASTER's NUL.
    auto& acme = std::get<Security>(portfolio.Entries[0]);
    // Sixteen letters fill MASTER's whole symbol field, while EMASTER gets the first 14.
    acme.Symbol = "ABCDEFGHIJKLMNOP";
    acme.EmasterSymbol = "ABCDEFGHIJKLMN";
    // The '*' at byte 51 would overwrite the last letter of this symbol.
    acme.EntryPatches.clear();
    // "XACME" takes bytes 1 to 5 of the record, so byte 10 lies in the unused rest of the symbol.
    portfolio.Extended[0].IndexPatches = {{10, 'Q'}};
    fixtures::WritePortfolio(dir.Path(), portfolio);
    ASSERT_TRUE(editing::RenameSecurity(dir.Text(), "ABCDEFGHIJKLMNOP", {"ACME", std::nullopt}).Ok());
    // The symbol stays the same, yet the stale byte behind it must still be cleared.
    ASSERT_TRUE(editing::RenameSecurity(dir.Text(), "@256", {"XACME", std::nullopt}).Ok());
    const fixtures::DecodedMaster master = fixtures::DecodeMaster(fixtures::ReadFileBytes(dir / "MASTER"));
    // MASTER pads with blanks: four letters and twelve blanks.
    EXPECT_EQ(master.Entries[0].Symbol, "ACME            ");
    const fixtures::DecodedEmaster emaster =
        fixtures::DecodeEmaster(fixtures::ReadFileBytes(dir / "EMASTER"));
    EXPECT_EQ(emaster.Records[0].Symbol, "ACME");
    const fixtures::DecodedXmaster xmaster =
        fixtures::DecodeXmaster(fixtures::ReadFileBytes(dir / "XMASTER"));
    // Bytes 1 to 5 must spell the symbol and 6 to 14 must be zero; at i = 10 this finds the
    // planted Q gone.
    for (int i = 1; i < 15; ++i) {
        EXPECT_EQ(xmaster.Records[0].Bytes[static_cast<std::size_t>(i)], i <= 5 ? "XACME"[i - 1] : 0) << i;
    }
}

struct RefusedRename {
    const char* Name;
    bool WithEmaster;
    std::string Key;
    editing::RenameRequest Request;
    std::vector<std::string> Errors;
};

void PrintTo(const RefusedRename& c, std::ostream* os) {
    *os << c.Name;
}

// Symbols must be unique across the indexes whatever their case: "zeta" clashes with ZETA in
// MASTER, and ACME may not become XACME, which XMASTER lists. The 46 letters are one more than
// XMASTER holds.
const std::vector<RefusedRename> RefusedRenames = {
    {"NothingGiven", true, "ACME", {}, {"neither a new symbol nor a new name is given"}},
    {"NotListed", true, "NONE", {"N", std::nullopt}, {"no index below DIR lists NONE"}},
    {"SymbolTaken",
     true,
     "ACME",
     {"zeta", std::nullopt},
     {"the symbol zeta is listed already (F2.DAT, ZETA INC)"}},
    {"SymbolTakenInXmaster",
     true,
     "ACME",
     {"XACME", std::nullopt},
     {"the symbol XACME is listed already (F256.MWD, ACME IN XMASTER)"}},
    {"LongNameWithoutEmaster",
     false,
     "ACME",
     {std::nullopt, "ACME CORPORATION OF AMERICA"},
     {"the name is longer than 16 characters, and the portfolio has no EMASTER to hold a longer name than "
      "MASTER"}},
    {"NameTooLongForXmaster",
     true,
     "XACME",
     {std::nullopt, std::string(46, 'X')},
     {"the name is longer than 45 characters, the most XMASTER holds"}},
    {"EmptySymbol", true, "ACME", {" ", std::nullopt}, {"the symbol is empty"}},
};

class RenameRefused : public ::testing::TestWithParam<RefusedRename> {};

TEST_P(RenameRefused, SaysWhyAndWritesNothing) {
    const RefusedRename& c = GetParam();
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), ThreeSecurities(Acme, Xacme, c.WithEmaster));
    const fixtures::DirectoryFiles before = fixtures::ReadDirectoryFiles(dir.Path());
    const editing::RenameOutcome outcome = editing::RenameSecurity(dir.Text(), c.Key, c.Request);
    EXPECT_FALSE(outcome.Ok());
    std::vector<std::string> errors = outcome.Errors;
    for (std::string& error : errors) {
        if (const std::size_t at = error.find(dir.Text()); at != std::string::npos) {
            error.replace(at, dir.Text().size(), "DIR");
        }
    }
    EXPECT_EQ(errors, c.Errors);
    // The unfiltered comparison also rules out backups left by a refused rename.
    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Problems, RenameRefused, ::testing::ValuesIn(RefusedRenames),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
