/*
 * Checks how MASTER files are decoded, how a key is matched against an entry, and how a search
 * walks a tree of directories. The entry tests work on 53-byte records in memory, while the walk
 * tests write whole portfolios to a temporary directory and search them by name or symbol.
 * FindMasterEntry returns a status and fills in the entry and the directory it was found in.
 * Several tests install a trace hook shared by the whole library to see which MASTER files are
 * opened and in what order, so it must be cleared before what it captures goes away.
 */
#include "qfile/master_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/portfolio_fixture.h"

namespace {

using qfile::QfStatus;
namespace fs = std::filesystem;

// The number is narrowed to one byte, so keep it within 1 to 255; 256 would become 0. The two bars
// start on 15 March 1995, which gives every listed security the dates 950315 and 950316.
fixtures::Security Listed(int fileNumber, std::string name, std::string symbol) {
    fixtures::Security s;
    s.FileNumber = static_cast<std::uint8_t>(fileNumber);
    s.IssueName = std::move(name);
    s.Symbol = std::move(symbol);
    s.Bars = fixtures::MakeDailyBars(2, 1995, 3, 15);
    return s;
}

// Wraps the securities in a shared portfolio, the form AddSubDirectory takes, so trees are built
// from the leaves up.
std::shared_ptr<fixtures::Portfolio> Holding(std::vector<fixtures::Security> securities) {
    auto p = std::make_shared<fixtures::Portfolio>();
    for (auto& s : securities) {
        p->Add(std::move(s));
    }
    return p;
}

// Builds a raw entry with the issue name at bytes 7 to 22 and the symbol at 36 to 51. Short texts
// are padded with blanks and longer ones cut at 16; a NUL inside a text is kept. Apart from the
// file number 1, the other bytes stay zero.
std::array<std::uint8_t, 53> EntryBytes(const std::string& issueName, const std::string& symbol) {
    std::array<std::uint8_t, 53> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        bytes[7 + i] = static_cast<std::uint8_t>(i < issueName.size() ? issueName[i] : ' ');
        bytes[36 + i] = static_cast<std::uint8_t>(i < symbol.size() ? symbol[i] : ' ');
    }
    bytes[0] = 1;
    return bytes;
}

// Goes through the real decoder, so tests on entries see texts just as they come from a file.
qfile::MasterEntry Entry(const std::string& issueName, const std::string& symbol) {
    const auto bytes = EntryBytes(issueName, symbol);
    return qfile::DecodeMasterEntry(bytes.data());
}

// Records the MASTER files the walk opens, and whether two were ever open at once.
class TraceRecorder {
  public:
    // The hook captures this object, so the recorder must outlive every walk it watches, and a
    // second recorder would replace the first one's hook.
    TraceRecorder() {
        qfile::SetMasterTrace([this](const std::string& path, bool opened) {
            if (opened) {
                Opened.push_back(path);
                ++m_open;
                // Keeps the peak, since the count is back at zero once the walk is over.
                MostOpen = std::max(MostOpen, m_open);
            } else {
                --m_open;
            }
        });
    }
    // Without this, the next walk would call into a destroyed object.
    ~TraceRecorder() { qfile::SetMasterTrace({}); }

    // Paths in the order opened, with repeats kept, so a test can see a MASTER being opened again.
    std::vector<std::string> Opened;
    int MostOpen = 0;

  private:
    int m_open = 0;
};

// Fills the record with i * 7 + 3, which gives all 53 bytes different values, so a lost or
// misplaced byte shows up. Byte 33, for one, is 33 * 7 + 3 = 234.
TEST(MasterEntry, DecodeAndEncodeKeepEveryByte) {
    std::array<std::uint8_t, 53> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // Valid MBF dates, so the conversion to machine floats and back is exact.
    const std::array<std::uint8_t, 4> first = fixtures::EncodeMbf(950315.0F);
    const std::array<std::uint8_t, 4> last = fixtures::EncodeMbf(1000101.0F);
    std::copy(first.begin(), first.end(), raw.begin() + 25);
    std::copy(last.begin(), last.end(), raw.begin() + 29);
    const qfile::MasterEntry entry = qfile::DecodeMasterEntry(raw.data());
    EXPECT_EQ(entry.FileNumber, raw[0]);
    EXPECT_EQ(entry.RecordLength, static_cast<std::int8_t>(raw[3]));
    EXPECT_EQ(entry.FieldCount, static_cast<std::int8_t>(raw[4]));
    EXPECT_EQ(entry.FirstDate, 950315.0F);
    EXPECT_EQ(entry.LastDate, 1000101.0F);
    EXPECT_EQ(entry.DataFormat, static_cast<char>(raw[33]));
    std::array<std::uint8_t, 53> back{};
    qfile::EncodeMasterEntry(entry, back.data());
    EXPECT_EQ(back, raw);
    // Second trip, by way of the form that holds machine floats: encoding, decoding and then
    // encoding as MBF must still end at the starting bytes.
    qfile::EncodeMasterEntryMachineDates(entry, back.data());
    const qfile::MasterEntry again = qfile::DecodeMasterEntryMachineDates(back.data());
    EXPECT_EQ(again.FirstDate, 950315.0F);
    qfile::EncodeMasterEntry(again, back.data());
    EXPECT_EQ(back, raw);
}

// One entry and one key, with whether they should match.
struct MatchCase {
    std::string IssueName;
    std::string Symbol;
    std::string Key;
    bool Matches;
};

// The issue name must match whole. The symbol may match whole or up to one of its blanks: "BRK"
// and "BRK A" both find "BRK A CLASS"-like symbols, but "BR" does not, as the next character is
// 'K'. Letter case is ignored, text ends at a NUL, and a 16-character symbol has no terminator to
// rely on. An empty key matches nothing, even where the symbol starts with a blank.
TEST(MasterEntry, MatchingByNameThenSymbol) {
    const std::string nul(1, '\0');
    const MatchCase cases[] = {
        {"IBM CORP", "IBM", "ibm corp", true},
        {"IBM CORP", "IBM", "IBM", true},
        {"IBM CORP", "IBM", "ibm", true},
        {"IBM CORP", "IBM", "IBM CORP ", false},
        {"BERKSHIRE A", "BRK A", "BRK A", true},
        {"BERKSHIRE A", "BRK A", "brk a", true},
        {"BERKSHIRE A", "BRK A", "BRK", true},
        {"BERKSHIRE A", "BRK A", "BRK B", false},
        {"BERKSHIRE A", "BRK A", "BR", false},
        {"X", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true},
        {"X", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO", false},
        {"X", "BRK A CLASS", "BRK A", true},
        {"X", "BRK A CLASS", "BRK A CLASS", true},
        {"OTHER", "IBM", "IBM CORP", false},
        {"TU2" + std::string(13, '\0'), "TU2" + std::string(13, '\0'), "TU2", true},
        {"T BOND" + nul + "JUNK", "US" + nul + "JUNK", "t bond", true},
        {"T BOND" + nul + "JUNK", "US" + nul + "JUNK", "US", true},
        {"T BOND" + nul + "JUNK", "US" + nul + "JUNK", "USJUNK", false},
        {"", "", "", false},
        {"", " XYZ", "", false},
    };
    for (const MatchCase& c : cases) {
        auto bytes = EntryBytes("", "");
        for (std::size_t i = 0; i < 16; ++i) {
            bytes[7 + i] = static_cast<std::uint8_t>(i < c.IssueName.size() ? c.IssueName[i] : ' ');
            bytes[36 + i] = static_cast<std::uint8_t>(i < c.Symbol.size() ? c.Symbol[i] : ' ');
        }
        EXPECT_EQ(qfile::EntryMatchesKey(qfile::DecodeMasterEntry(bytes.data()), c.Key), c.Matches)
            << "name '" << c.IssueName << "' symbol '" << c.Symbol << "' key '" << c.Key << "'";
    }
}

// Only blanks at the end are dropped; leading and inner ones belong to the text.
TEST(MasterEntry, TextsEndAtNulAndLoseTrailingBlanks) {
    EXPECT_EQ(qfile::EntrySymbol(Entry("A", std::string("TU2") + std::string(13, '\0'))), "TU2");
    EXPECT_EQ(qfile::EntryIssueName(Entry("  LEADING", "X")), "  LEADING");
    EXPECT_EQ(qfile::EntrySymbol(Entry("A", "BRK A")), "BRK A");
}

// An entry text and the directory it names, or nullopt when it must count as a security.
struct DirCase {
    std::string IssueName;
    std::optional<std::string> Subdirectory;
};

// The tag must be "<DIR>" in capitals at characters 11 to 15; one blank too many pushes the '>'
// out of the field and the entry is a security. The name in front must not be empty, start with a
// blank, be "." or "..", or contain a slash.
TEST(MasterEntry, SubdirectoryEntries) {
    const DirCase cases[] = {
        {"STOCKS     <DIR>", "STOCKS"},     {"BONDS      <DIR>", "BONDS"},
        {"LONGNAMEX  <DIR>", "LONGNAME"},  // the name is the first eight characters
        {" STOCKS    <DIR>", std::nullopt}, {"STOCKS     <dir>", std::nullopt},
        {"STOCKS      <DIR", std::nullopt}, {"..         <DIR>", std::nullopt},
        {".          <DIR>", std::nullopt}, {"A/B        <DIR>", std::nullopt},
        {"../X       <DIR>", std::nullopt}, {std::string(1, '\0') + "          <DIR>", std::nullopt},
        {"IBM CORP", std::nullopt},
    };
    for (const DirCase& c : cases) {
        const qfile::MasterEntry entry = Entry(c.IssueName, "");
        EXPECT_EQ(qfile::SubdirectoryName(entry), c.Subdirectory) << "'" << c.IssueName << "'";
        // Both functions must agree, or a walk could treat one entry as a directory and a security
        // at once.
        EXPECT_EQ(qfile::IsSubdirectoryEntry(entry), c.Subdirectory.has_value());
    }
    // An entry turned down as a directory keeps its full text, tag included, as its issue name.
    EXPECT_EQ(qfile::EntryIssueName(Entry(" STOCKS    <DIR>", "")), " STOCKS    <DIR>");
}

// A file shorter than its header claims is still a success and gives the entries that are there.
// The failures differ: a file that cannot be opened is FileOpen, one too short for its header is
// FileRead.
TEST(ReadMasterFile, ReadsHeaderAndEntriesAsFarAsTheyGo) {
    fixtures::TempDir dir;
    fixtures::Portfolio p;
    for (int i = 1; i <= 8; ++i) {
        p.Add(Listed(i, "NAME " + std::to_string(i), "S" + std::to_string(i)));
    }
    // Claims two entries more than the eight written.
    p.EntryCount = 10;
    fixtures::WritePortfolio(dir.Path(), p);
    qfile::MasterFile file;
    ASSERT_EQ(qfile::ReadMasterFile(dir.Text() + "MASTER", file), QfStatus::Success);
    EXPECT_EQ(file.Header.EntryCount, 10);
    ASSERT_EQ(file.Entries.size(), 8U);
    EXPECT_EQ(qfile::EntrySymbol(file.Entries[7]), "S8");
    EXPECT_EQ(file.Entries[0].FirstDate, 950315.0F);
    EXPECT_EQ(qfile::ReadMasterFile(dir.Text() + "NONE", file), QfStatus::FileOpen);
    // One byte short of the 53-byte header.
    fixtures::WriteFileBytes(dir / "SHORT", std::vector<std::uint8_t>(52, 0));
    EXPECT_EQ(qfile::ReadMasterFile(dir.Text() + "SHORT", file), QfStatus::FileRead);
}

// T lists sub-directories A and B; A lists A1 and A2; the key is only in A2 (and in B, which comes later).
class MasterTree : public ::testing::Test {
  protected:
    // A2SYM is both in A2 and in B, and SHR both in A2 and at the top, so the tests can tell from
    // the file number which copy the walk reached first. The top lists A, TSYM, B and SHR in that
    // order; tests below depend on it.
    void SetUp() override {
        auto a1 = Holding({Listed(1, "IN A1", "A1SYM")});
        auto a2 = Holding({Listed(2, "IN A2", "A2SYM"), Listed(3, "SHARED", "SHR")});
        auto a = std::make_shared<fixtures::Portfolio>();
        a->Add(Listed(4, "IN A", "ASYM")).AddSubDirectory("A1", a1).AddSubDirectory("A2", a2);
        auto b = Holding({Listed(5, "IN B", "A2SYM"), Listed(6, "ONLY B", "BSYM")});
        fixtures::Portfolio t;
        t.AddSubDirectory("A", a).Add(Listed(7, "IN T", "TSYM")).AddSubDirectory("B", b);
        t.Add(Listed(8, "TOP SHARED", "SHR"));
        fixtures::WritePortfolio(m_dir.Path(), t);
    }

    // Ends in a slash, so paths can be appended to it directly.
    std::string Top() const { return m_dir.Text(); }

    // Each test gets its own tree, so one that removes or rewrites a MASTER does not disturb the
    // others.
    fixtures::TempDir m_dir;
};

// A's MASTER appears twice in the trace: once to scan its entries, then again after A1 to find the
// next sub-directory. Each file is closed before the walk goes down, so the number of open files
// does not grow with the depth.
TEST_F(MasterTree, DepthFirstScansEachDirectoryBeforeDescending) {
    TraceRecorder trace;
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "a2sym", entry, where), QfStatus::Success);
    EXPECT_EQ(entry.FileNumber, 2);
    EXPECT_EQ(where, Top() + "A/A2/");
    const std::vector<std::string> expected = {Top() + "MASTER", Top() + "A/MASTER", Top() + "A/A1/MASTER",
                                               Top() + "A/MASTER", Top() + "A/A2/MASTER"};
    EXPECT_EQ(trace.Opened, expected);  // B is never opened
    EXPECT_EQ(trace.MostOpen, 1);
}

// The top's SHR comes after sub-directory A in the file, yet it wins over the copy in A2, because
// all entries of a directory are compared before any sub-directory is entered.
TEST_F(MasterTree, TopLevelEntryWinsOverSubdirectories) {
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "SHR", entry, where), QfStatus::Success);
    EXPECT_EQ(entry.FileNumber, 8);
    EXPECT_EQ(where, Top());
}

// To reach B the walk must finish A with A1 and A2, return to the top and pass over the security
// listed between A and B.
TEST_F(MasterTree, WalksOnIntoLaterSubdirectories) {
    TraceRecorder trace;
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "ONLY B", entry, where), QfStatus::Success);
    EXPECT_EQ(entry.FileNumber, 6);
    EXPECT_EQ(where, Top() + "B/");
    EXPECT_EQ(trace.MostOpen, 1);
    EXPECT_EQ(qfile::FindMasterEntry(Top(), "NOWHERE", entry, where), QfStatus::FileNotFound);
}

TEST_F(MasterTree, DirectoryWithOrWithoutTrailingSlash) {
    qfile::MasterEntry withSlash;
    qfile::MasterEntry without;
    std::string whereWith;
    std::string whereWithout;
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "IN A1", withSlash, whereWith), QfStatus::Success);
    // The plain path has no slash at its end, yet the directory returned must have one, as with
    // the other form.
    ASSERT_EQ(qfile::FindMasterEntry(m_dir.Path().string(), "IN A1", without, whereWithout),
              QfStatus::Success);
    EXPECT_EQ(whereWith, whereWithout);
    EXPECT_EQ(whereWith, Top() + "A/A1/");
    EXPECT_EQ(withSlash.FileNumber, without.FileNumber);
}

// The file holds MBF dates; the caller must get them already converted, here those of the two
// bars.
TEST_F(MasterTree, ReturnedEntryHasMachineFloatDates) {
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "TSYM", entry, where), QfStatus::Success);
    EXPECT_EQ(entry.FirstDate, 950315.0F);
    EXPECT_EQ(entry.LastDate, 950316.0F);
    EXPECT_EQ(qfile::EntryIssueName(entry), "IN T");
}

// Without its MASTER, A cannot lead to A1 or A2, although their own files are still there. The
// walk is not stopped by this: A2SYM is now found in B, where before the copy in A2 came first.
TEST_F(MasterTree, SubdirectoryWithoutMasterIsSkipped) {
    fs::remove(m_dir / "A" / "MASTER");
    qfile::MasterEntry entry;
    std::string where;
    EXPECT_EQ(qfile::FindMasterEntry(Top(), "IN A1", entry, where), QfStatus::FileNotFound);
    ASSERT_EQ(qfile::FindMasterEntry(Top(), "A2SYM", entry, where), QfStatus::Success);
    EXPECT_EQ(where, Top() + "B/");
}

TEST_F(MasterTree, EntryThatCannotBeReadOnTheWayBackIsFileRead) {
    // While A is being walked, T's MASTER loses its last entries: coming back, the next
    // sub-directory entry of T cannot be read.
    const fs::path topMaster = m_dir / "MASTER";
    std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(topMaster);
    qfile::SetMasterTrace([&](const std::string& path, bool opened) {
        if (opened && path == Top() + "A/MASTER") {
            // Leaves the header and the entry for A, while the header still counts four entries.
            // The walk therefore expects more on its return and must report the failed read, not
            // claim that the key does not exist.
            bytes.resize(2 * 53);
            fixtures::WriteFileBytes(topMaster, bytes);
        }
    });
    qfile::MasterEntry entry;
    std::string where;
    EXPECT_EQ(qfile::FindMasterEntry(Top(), "NOWHERE", entry, where), QfStatus::FileRead);
    // The hook refers to locals of this test, so it has to be cleared before they go out of scope.
    qfile::SetMasterTrace({});
}

// At the top level, no MASTER, no directory and a MASTER too short for its header all give the
// same status, unlike ReadMasterFile, which tells them apart.
TEST(FindMasterEntry, MissingTopMasterIsFileNotFound) {
    fixtures::TempDir dir;
    qfile::MasterEntry entry;
    std::string where;
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "IBM", entry, where), QfStatus::FileNotFound);
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text() + "nothing/here", "IBM", entry, where),
              QfStatus::FileNotFound);
    fixtures::WriteFileBytes(dir / "MASTER", {5, 0, 0});  // header cannot be read whole
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "IBM", entry, where), QfStatus::FileNotFound);
}

// Names on disk need not match the capitals used in the entries, at the top or further down.
TEST(FindMasterEntry, LowerAndMixedCaseNamesAndSubdirectories) {
    fixtures::TempDir dir;
    auto inner = Holding({Listed(2, "INNER", "INR")});
    inner->Case = fixtures::NameCase::Mixed;
    fixtures::Portfolio top;
    top.Case = fixtures::NameCase::Lower;
    top.Add(Listed(1, "OUTER", "OUT"));
    // The entry says STOCKS while the directory on disk is stocks, so the walk must look it up
    // without regard to case and return the spelling on disk.
    top.Entries.emplace_back(fixtures::SubDirectory{"STOCKS", "stocks", inner});
    fixtures::WritePortfolio(dir.Path(), top);
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "OUT", entry, where), QfStatus::Success);
    EXPECT_EQ(where, dir.Text());
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "inr", entry, where), QfStatus::Success);
    EXPECT_EQ(where, dir.Text() + "stocks/");
}

// An all-zero record may lie beyond the header's count or be included in it. In neither case may
// it hide F2 or be returned for an empty key.
TEST(FindMasterEntry, StrayZeroRecordAfterTheEntries) {
    for (bool counted : {false, true}) {
        fixtures::TempDir dir;
        fixtures::Portfolio p;
        p.Add(Listed(1, "FIRST", "F1")).Add(Listed(2, "SECOND", "F2")).AddRaw({});
        if (!counted) {
            p.EntryCount = 2;
        }
        fixtures::WritePortfolio(dir.Path(), p);
        qfile::MasterEntry entry;
        std::string where;
        ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "F2", entry, where), QfStatus::Success);
        EXPECT_EQ(entry.FileNumber, 2);
        EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "", entry, where), QfStatus::FileNotFound);
    }
}

// The name and symbol are filled with NULs in place of blanks, and a key without padding must
// still find both.
TEST(FindMasterEntry, NulPaddedTextsMatch) {
    fixtures::TempDir dir;
    fixtures::Security s = Listed(1, "T-BOND", "TU2");
    s.TextPad = '\0';
    fixtures::Portfolio p;
    p.Add(s);
    fixtures::WritePortfolio(dir.Path(), p);
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "TU2", entry, where), QfStatus::Success);
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "t-bond", entry, where), QfStatus::Success);
    EXPECT_EQ(qfile::EntrySymbol(entry), "TU2");
}

// Entering either name would lead out of the listed directory or past a level of it.
TEST(FindMasterEntry, NamesThatAreNotPlainAreNeverEntered) {
    // The parent of T, and a directory "A/B" inside T, both list the key; T's MASTER names them
    // through ".." and "A/B", which must be taken as security entries.
    fixtures::TempDir dir;
    fixtures::Portfolio parent;
    parent.Add(Listed(1, "OUTSIDE", "KEY"));
    parent.AddSubDirectory("T");
    fixtures::WritePortfolio(dir.Path(), parent);
    fixtures::WritePortfolio(dir / "T" / "A" / "B", *Holding({Listed(2, "ALSO OUTSIDE", "KEY")}));
    fixtures::Portfolio t;
    t.AddRaw(EntryBytes("..         <DIR>", "DOTDOT")).AddRaw(EntryBytes("A/B        <DIR>", "SLASH"));
    fixtures::WritePortfolio(dir / "T", t);
    TraceRecorder trace;
    qfile::MasterEntry entry;
    std::string where;
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text() + "T", "KEY", entry, where), QfStatus::FileNotFound);
    // The result alone would not show a directory that was opened in vain; the trace proves that
    // T's MASTER was the only one opened.
    EXPECT_EQ(trace.Opened, std::vector<std::string>{dir.Text() + "T/MASTER"});
    // As security entries they match by their symbols.
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text() + "T", "DOTDOT", entry, where), QfStatus::Success);
    EXPECT_EQ(where, dir.Text() + "T/");
}

// The limit counts levels below the starting directory, not the depth of the path: from the top,
// level 32 is found and level 33 is not.
TEST(FindMasterEntry, StopsDescendingAt32Levels) {
    fixtures::TempDir dir;
    // Level k (0 = top) holds the security "LEVEL k" and one sub-directory "D".
    fs::path path = dir.Path();
    std::string text = dir.Text();
    std::vector<std::string> texts;
    // Runs to level 34, so there are directories beyond the limit and the failure for level 33
    // comes from the walk, not from a missing file.
    for (int level = 0; level <= 34; ++level) {
        fixtures::Portfolio p;
        p.Add(Listed(1, "LEVEL " + std::to_string(level), "L" + std::to_string(level)));
        p.AddSubDirectory("D");
        fixtures::WritePortfolio(path, p);
        // Stored before "D/" is added, so texts[k] is the directory of level k.
        texts.push_back(text);
        path /= "D";
        text += "D/";
    }
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "LEVEL 32", entry, where), QfStatus::Success);
    EXPECT_EQ(where, texts[32]);
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "LEVEL 33", entry, where), QfStatus::FileNotFound);
    // From level 2 on, 32 further levels reach level 34.
    ASSERT_EQ(qfile::FindMasterEntry(texts[2], "LEVEL 34", entry, where), QfStatus::Success);
}

// Both links lead back to the top directory under new names, so comparing path text would not
// reveal the loop; the walk has to recognise the directory itself. It must then carry on with B,
// which is listed after both.
TEST(FindMasterEntry, NeverEntersADirectoryAlreadyOnItsPath) {
    fixtures::TempDir dir;
    fixtures::Portfolio top;
    top.AddSubDirectory("A").AddSubDirectory("SELF").AddSubDirectory("B", Holding({Listed(3, "IN B", "BB")}));
    fixtures::WritePortfolio(dir.Path(), top);
    fixtures::Portfolio a;
    a.Add(Listed(1, "IN A", "AA")).AddSubDirectory("UP");
    fixtures::WritePortfolio(dir / "A", a);
    // A relative link target is resolved from the directory that holds the link, so ".." inside A
    // is the top.
    fs::create_directory_symlink("..", dir / "A" / "UP");
    fs::create_directory_symlink(".", dir / "SELF");
    TraceRecorder trace;
    qfile::MasterEntry entry;
    std::string where;
    ASSERT_EQ(qfile::FindMasterEntry(dir.Text(), "BB", entry, where), QfStatus::Success);
    EXPECT_EQ(where, dir.Text() + "B/");
    EXPECT_EQ(qfile::FindMasterEntry(dir.Text(), "NOWHERE", entry, where), QfStatus::FileNotFound);
    // The recorder is not reset, so this bound covers both searches together; going round a loop
    // down to the depth limit would exceed it.
    EXPECT_LE(trace.Opened.size(), 12U);
    EXPECT_EQ(trace.MostOpen, 1);
}

}  // namespace
