#include "editing/keys/security_key.h"

#include <gtest/gtest.h>

#include "qfile/file_names.h"
#include "qfile/portfolio_index.h"
#include "tests/editing/support/editing_fixtures.h"

namespace editing_test {
namespace {

std::vector<qfile::MasterEntry> TopEntries(const fixtures::TempDir& dir) {
    qfile::MasterFile master;
    EXPECT_EQ(qfile::ReadMasterFile(dir.Text() + "MASTER", master), qfile::QfStatus::Success);
    return master.Entries;
}

TEST(SecurityKey, SymbolTextEndsAtTheFirstBlankControlOrNonAsciiByte) {
    qfile::MasterEntry entry;
    const auto set = [&entry](const std::string& text) {
        entry.DataServiceUse.fill(' ');
        std::copy(text.begin(), text.end(), entry.DataServiceUse.begin());
    };
    set("BRK A");
    EXPECT_EQ(editing::EntrySymbolText(entry), "BRK");
    set(std::string("IBM\0\0", 5));
    EXPECT_EQ(editing::EntrySymbolText(entry), "IBM");
    set("AB\x01"
        "CD");
    EXPECT_EQ(editing::EntrySymbolText(entry), "AB");
    set("\xC4X");
    EXPECT_EQ(editing::EntrySymbolText(entry), "");
    set("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(editing::EntrySymbolText(entry), "ABCDEFGHIJKLMNOP");
}

TEST(SecurityKey, EachRowGetsTheKeyThatOpensItsOwnEntry) {
    fixtures::Portfolio portfolio;
    portfolio.Add(MakeSecurity(1, "BRK A", "BERKSHIRE A", {}));
    portfolio.Add(MakeSecurity(2, "BRK B", "BERKSHIRE B", {}));
    portfolio.Add(MakeSecurity(3, "", "IBM", {}));
    portfolio.Add(MakeSecurity(4, "XYZ", "SAME NAME", {}));
    portfolio.Add(MakeSecurity(5, "XYZ", "SAME NAME", {}));
    portfolio.Add(MakeSecurity(6, "MSFT", "MICROSOFT", {}));
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::vector<qfile::MasterEntry> rows = TopEntries(dir);
    ASSERT_EQ(rows.size(), 6U);

    // Row 5's symbol and name both open row 4: its file number opens it.
    const std::optional<std::string> expected[] = {"BRK", "BERKSHIRE B", "IBM", "XYZ", "@5", "MSFT"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(editing::ChooseSecurityKey(dir.Text(), rows[i]), expected[i]) << "row " << i + 1;
    }
    // The directory may be given without its trailing "/".
    EXPECT_EQ(editing::ChooseSecurityKey(dir.Path().string(), rows[1]), "BERKSHIRE B");
}

TEST(SecurityKey, AnEntryOfASubDirectoryIsNotTheRowsOwn) {
    auto below = std::make_shared<fixtures::Portfolio>();
    below->Add(MakeSecurity(1, "AB", "BELOW", {}));
    fixtures::Portfolio top;
    top.Add(MakeSecurity(1,
                         "AB\x01"
                         "CD",
                         "ALPHA BETA", {}));
    top.AddSubDirectory("SUB", below);
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), top);
    const std::vector<qfile::MasterEntry> rows = TopEntries(dir);

    // "AB" finds the sub-directory's entry with the same file number; the name finds the row.
    EXPECT_EQ(editing::ChooseSecurityKey(dir.Text(), rows[0]), "ALPHA BETA");
}

// The keys of all rows at once must be the keys each row gets alone, whatever the list holds.
TEST(SecurityKey, AllRowsAtOnceGetTheKeysEachGetsAlone) {
    std::vector<fixtures::Portfolio> portfolios(5);
    // Shared first words, an empty symbol, twins, a name that is an earlier row's symbol, and case.
    portfolios[0]
        .Add(MakeSecurity(1, "BRK A", "BERKSHIRE A", {}))
        .Add(MakeSecurity(2, "BRK B", "BERKSHIRE B", {}))
        .Add(MakeSecurity(3, "", "IBM", {}))
        .Add(MakeSecurity(4, "XYZ", "SAME NAME", {}))
        .Add(MakeSecurity(5, "XYZ", "SAME NAME", {}))
        .Add(MakeSecurity(6, "msft", "MICROSOFT", {}))
        .Add(MakeSecurity(7, "MSFT2", "msft", {}))
        .Add(MakeSecurity(8, "IBM", "Brk", {}))
        .Add(MakeSecurity(9, "Q1", "TWIN", {}))
        .Add(MakeSecurity(10, "Q1", "TWIN", {}))
        .Add(MakeSecurity(11, "@3", "AT THREE", {}));
    // A key that only a sub-directory lists, and a row whose symbol ends at a control byte.
    auto below = std::make_shared<fixtures::Portfolio>();
    below->Add(MakeSecurity(1, "AB", "BELOW", {}));
    portfolios[1]
        .Add(MakeSecurity(1,
                          "AB\x01"
                          "CD",
                          "ALPHA BETA", {}))
        .AddSubDirectory("SUB", below)
        .Add(MakeSecurity(2, "CD", "AB", {}));
    // A MASTER that lists more entries than it holds: the lookup scans those it holds.
    portfolios[2]
        .Add(MakeSecurity(1, "ONE", "FIRST", {}))
        .Add(MakeSecurity(2, "TWO", "ONE", {}))
        .Add(MakeSecurity(3, "THREE", "THIRD", {}));
    portfolios[2].EntryCount = 9;
    // NUL padding and a symbol of sixteen characters.
    fixtures::Security padded = MakeSecurity(1, "NUL", "PADDED", {});
    padded.TextPad = '\0';
    portfolios[3].Add(padded).Add(MakeSecurity(2, "ABCDEFGHIJKLMNOP", "LONG", {}));
    // MASTER, EMASTER and XMASTER: the XMASTER rows are keyed by the lookup itself.
    portfolios[4] = fixtures::ModernPortfolio(4, 3, 2);

    for (std::size_t p = 0; p < portfolios.size(); ++p) {
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), portfolios[p]);
        qfile::PortfolioIndex index;
        ASSERT_EQ(qfile::ReadPortfolioIndex(dir.Text(), index), qfile::QfStatus::Success);
        const std::vector<std::optional<std::string>> keys =
            editing::ChooseSecurityKeys(dir.Text(), index.Securities);
        ASSERT_EQ(keys.size(), index.Securities.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i], editing::ChooseSecurityKey(dir.Text(), index.Securities[i]))
                << "portfolio " << p << ", row " << i + 1;
        }
        if (p == 0) {
            const std::vector<std::optional<std::string>> expected = {
                "BRK", "BERKSHIRE B", "IBM", "XYZ", "@5", "msft", "MSFT2", "@8", "Q1", "@10", "AT THREE"};
            EXPECT_EQ(keys, expected);
        }
        if (p == 4) {
            EXPECT_EQ(keys.back(), "X258");
        }
    }
}

}  // namespace
}  // namespace editing_test
