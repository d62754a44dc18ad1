/*
 * Checks how the symbol text is cut from a master entry, and which key is chosen so that looking
 * it up opens that entry and no other. The key tests write a portfolio to a temporary directory,
 * read its MASTER back and pass each entry to ChooseSecurityKey with the directory. The expected
 * keys show the order of choice: symbol text, then name, then "@" with the file number, each
 * passed over when it is empty or finds another entry.
 */
#include "editing/security_key.h"

#include <gtest/gtest.h>

#include "qfile/file_names.h"
#include "tests/editing/editing_fixtures.h"

namespace editing_test {
namespace {

std::vector<qfile::MasterEntry> TopEntries(const fixtures::TempDir& dir) {
    qfile::MasterFile master;
    EXPECT_EQ(qfile::ReadMasterFile(dir.Text() + "MASTER", master), qfile::QfStatus::Success);
    return master.Entries;
}

TEST(SecurityKey, SymbolTextEndsAtTheFirstBlankControlOrNonAsciiByte) {
    qfile::MasterEntry entry;
    // Blanks are filled in first so that nothing of a longer text set before remains behind a
    // shorter one.
    const auto set = [&entry](const std::string& text) {
        entry.DataServiceUse.fill(' ');
        std::copy(text.begin(), text.end(), entry.DataServiceUse.begin());
    };
    set("BRK A");
    EXPECT_EQ(editing::EntrySymbolText(entry), "BRK");
    set(std::string("IBM\0\0", 5));
    // The length 5 makes the two zero bytes part of the string; without it the text would end at
    // "IBM" and no zero byte would be tested.
    EXPECT_EQ(editing::EntrySymbolText(entry), "IBM");
    set("AB\x01"
        "CD");
    // The literal is split after \x01 because C and D are hex digits and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(editing::EntrySymbolText(entry), "AB");
    set("\xC4X");
    EXPECT_EQ(editing::EntrySymbolText(entry), "");
    set("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(editing::EntrySymbolText(entry), "ABCDEFGHIJKLMNOP");
}

// "BRK A" and "BRK B" are both cut to "BRK", which opens row 1, so row 2 needs its name. Row 3 has
// no symbol and goes by its name at once.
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
    // Both entries have file number 1, so comparing numbers alone would take the one in SUB for
    // the row's own.
    top.AddSubDirectory("SUB", below);
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), top);
    const std::vector<qfile::MasterEntry> rows = TopEntries(dir);

    // "AB" finds the sub-directory's entry with the same file number; the name finds the row.
    EXPECT_EQ(editing::ChooseSecurityKey(dir.Text(), rows[0]), "ALPHA BETA");
}

}  // namespace
}  // namespace editing_test
