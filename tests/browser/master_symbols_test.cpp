/*
 * Builds MASTER files with the fixture writer and checks the rows that ReadMasterSymbols makes of
 * them. The outcomes are told apart: Ok, with rows or without, ReadFailed for a file that holds
 * less than it promises, and NotOpened for a path that leads nowhere. Rows keep file order and
 * stop at 255, while EntryCount still gives the file's own number.
 */
#include "browser/master_symbols.h"

#include <gtest/gtest.h>

#include "tests/support/portfolio_fixture.h"

namespace {

// Two bars are enough, since these tests look at the MASTER entries and not at prices.
fixtures::Security Sec(std::uint8_t fileNumber, std::string name, std::string symbol) {
    fixtures::Security security;
    security.FileNumber = fileNumber;
    security.IssueName = std::move(name);
    security.Symbol = std::move(symbol);
    security.Bars = fixtures::MakeDailyBars(2);
    return security;
}

std::string MasterOf(const fixtures::TempDir& temp) {
    return (temp.Path() / "MASTER").string();
}

TEST(MasterSymbols, ListsEveryEntryInFileOrderWithWholeSymbols) {
    fixtures::TempDir temp;
    fixtures::Portfolio portfolio;
    portfolio.Add(Sec(1, "IBM CORP", "IBM"));
    portfolio.Add(Sec(2, "BERKSHIRE A", "BRK A"));
    portfolio.Add(Sec(3, "TICKER IN NAME", ""));     // a blank symbol
    portfolio.Add(Sec(4, "LEADING BLANK", " XYZ"));  // the blanks around a symbol are not part of it
    portfolio.AddSubDirectory("STOCKS");
    fixtures::Security nulPadded = Sec(5, "NUL PADDED", "NUL");
    nulPadded.TextPad = '\0';
    portfolio.Add(nulPadded);
    fixtures::Security highBytes = Sec(6, "HIGH", "AB");
    // The patches are keyed by byte offset in the entry, with the symbol starting at 36. "AB"
    // fills 36 and 37, so the patched bytes follow it directly; the symbol reads as AB, 0xE9, C,
    // and the D after the control byte is lost.
    highBytes.EntryPatches[36 + 2] = 0xE9;  // a byte of the code page is kept; a control byte ends it
    highBytes.EntryPatches[36 + 3] = 'C';
    highBytes.EntryPatches[36 + 4] = 0x01;
    highBytes.EntryPatches[36 + 5] = 'D';
    portfolio.Add(highBytes);
    fixtures::WritePortfolio(temp.Path(), portfolio);

    const browser::MasterSymbols symbols = browser::ReadMasterSymbols(MasterOf(temp));
    ASSERT_EQ(symbols.Outcome, browser::SymbolsRead::Ok);
    // Six securities and one subdirectory; the subdirectory takes a row like any other entry.
    EXPECT_EQ(symbols.EntryCount, 7);
    ASSERT_EQ(symbols.Rows.size(), 7u);
    // Blank-padded names keep their padding to 16 characters, whereas the NUL-padded one ends at
    // its first NUL. The literal with 0xE9 is split in two because a C straight after it would be
    // read as another hex digit.
    const struct {
        std::string Symbol, Name;
        int FileNumber;
    } expected[] = {
        {"IBM", "IBM CORP        ", 1},
        {"BRK A", "BERKSHIRE A     ", 2},
        {"", "TICKER IN NAME  ", 3},
        {"XYZ", "LEADING BLANK   ", 4},
        {"", "STOCKS     <DIR>", 0},
        {"NUL", "NUL PADDED", 5},
        {"AB\xE9"
         "C",
         "HIGH            ", 6},
    };
    for (size_t i = 0; i < symbols.Rows.size(); ++i) {
        EXPECT_EQ(symbols.Rows[i].Symbol, expected[i].Symbol) << i;
        EXPECT_EQ(symbols.Rows[i].Name, expected[i].Name) << i;
        // Zero marks the subdirectory row, whose file number is not compared.
        if (expected[i].FileNumber) {
            EXPECT_EQ(symbols.Rows[i].Entry.FileNumber, expected[i].FileNumber) << i;
        }
    }
}

TEST(MasterSymbols, KeepsTheFirst255OfALargerFile) {
    fixtures::TempDir temp;
    fixtures::Portfolio portfolio;
    // The file number has to fit a byte, so it runs from 1 to 250 and then starts again: entry 250
    // gets number 1 once more. The symbols stay distinct and show where the list was cut.
    for (int i = 0; i < 300; ++i)
        portfolio.Add(
            Sec(static_cast<std::uint8_t>(i % 250 + 1), "N" + std::to_string(i), "S" + std::to_string(i)));
    // The numbers repeat and only MASTER is read, so no data files are written.
    for (auto& item : portfolio.Entries) std::get<fixtures::Security>(item).WriteDat = false;
    fixtures::WritePortfolio(temp.Path(), portfolio);

    const browser::MasterSymbols symbols = browser::ReadMasterSymbols(MasterOf(temp));
    ASSERT_EQ(symbols.Outcome, browser::SymbolsRead::Ok);
    EXPECT_EQ(symbols.EntryCount, 300);
    ASSERT_EQ(symbols.Rows.size(), 255u);
    // Counting from S0, the 255th row is S254.
    EXPECT_EQ(symbols.Rows.back().Symbol, "S254");
}

TEST(MasterSymbols, FailsWhenTheHeaderOrAPromisedRecordIsMissing) {
    struct Case {
        const char* What;
        std::optional<std::int16_t> EntryCount;
        int Entries;
        std::vector<std::uint8_t> Trailing;
    };
    // The first two files end before the promised number of entries. In the second, 20 bytes
    // follow two whole entries, which is too few for a third.
    const Case cases[] = {
        {"count 10, 8 entries", 10, 8, {}},
        {"a partial last record", 3, 2, std::vector<std::uint8_t>(20, 0x41)},
        {"a negative count", -2, 1, {}},
    };
    for (const Case& c : cases) {
        fixtures::TempDir temp;
        fixtures::Portfolio portfolio;
        for (int i = 0; i < c.Entries; ++i) portfolio.Add(Sec(static_cast<std::uint8_t>(i + 1), "N", "S"));
        portfolio.EntryCount = c.EntryCount;
        portfolio.MasterTrailingBytes = c.Trailing;
        fixtures::WritePortfolio(temp.Path(), portfolio);
        const browser::MasterSymbols symbols = browser::ReadMasterSymbols(MasterOf(temp));
        EXPECT_EQ(symbols.Outcome, browser::SymbolsRead::ReadFailed) << c.What;
        // Entries read before the failure are dropped as well: the eight whole ones of the first
        // case do not appear.
        EXPECT_TRUE(symbols.Rows.empty()) << c.What;
    }

    fixtures::TempDir temp;
    fixtures::WriteFileBytes(temp.Path() / "MASTER", std::vector<std::uint8_t>(52, 1));
    EXPECT_EQ(browser::ReadMasterSymbols(MasterOf(temp)).Outcome, browser::SymbolsRead::ReadFailed)
        << "short header";
}

TEST(MasterSymbols, AnEmptyPortfolioAndAMissingFile) {
    fixtures::TempDir temp;
    fixtures::WritePortfolio(temp.Path(), fixtures::Portfolio{});
    const browser::MasterSymbols empty = browser::ReadMasterSymbols(MasterOf(temp));
    EXPECT_EQ(empty.Outcome, browser::SymbolsRead::Ok);
    EXPECT_TRUE(empty.Rows.empty());

    // The parent directory does not exist either, so opening fails before there is a header to
    // read.
    EXPECT_EQ(browser::ReadMasterSymbols((temp.Path() / "nothing" / "MASTER").string()).Outcome,
              browser::SymbolsRead::NotOpened);
}

}  // namespace
