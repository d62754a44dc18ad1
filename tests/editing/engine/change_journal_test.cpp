// A journal of a change of many files (an update of hundreds of securities) is completed whole by the
// next open, and a change whose journal could not be read back is refused before it is made.

#include "editing/engine/change_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/engine/content_digest.h"
#include "editing/engine/portfolio_change.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(ChangeJournalTest, TheNextOpenCompletesAJournalOfHundredsOfFiles) {
    fixtures::TempDir dir;
    constexpr int Files = 100;
    fixtures::WriteFileBytes(dir / "MASTER", std::vector<std::uint8_t>(53, 0));
    editing::Journal journal;
    journal.Primary = "MASTER";
    for (int n = 1; n <= Files; ++n) {
        const std::string name = "F" + std::to_string(n);
        fixtures::WriteFileBytes(dir / (name + ".DAT"), Bytes("old " + name));
        const std::vector<std::uint8_t> bytes = Bytes("new " + name);
        fixtures::WriteFileBytes(dir / (name + ".TMP"), bytes);
        editing::ContentDigest digest;
        digest.Add(bytes.data(), bytes.size());
        journal.Steps.push_back({name + ".TMP", name + ".DAT", digest.Size(), digest.Value()});
    }
    const std::string text = editing::EncodeJournal(journal);
    ASSERT_TRUE(editing::DecodeJournal(text).has_value());
    fixtures::WriteFileBytes(dir / "MASTER.JNL", Bytes(text));

    const editing::RecoveryOutcome outcome = editing::RecoverDirectory(dir.Text());
    EXPECT_EQ(outcome.Completed, 1);
    EXPECT_TRUE(outcome.Problems.empty()) << outcome.Problems.front();
    EXPECT_FALSE(fs::exists(dir / "MASTER.JNL"));
    for (int n = 1; n <= Files; ++n) {
        const std::string name = "F" + std::to_string(n);
        EXPECT_EQ(fixtures::ReadFileText(dir / (name + ".DAT")), "new " + name);
        EXPECT_FALSE(fs::exists(dir / (name + ".TMP")));
    }
}

TEST(ChangeJournalTest, AJournalPastItsLimitIsNoJournal) {
    editing::Journal journal;
    journal.Primary = "MASTER";
    for (std::size_t n = 0; n <= editing::MaxJournalSteps; ++n) {
        journal.Steps.push_back({"F1.TMP", "F1.DAT", 1, 1});
    }
    EXPECT_FALSE(editing::DecodeJournal(editing::EncodeJournal(journal)).has_value());
    journal.Steps.pop_back();
    EXPECT_TRUE(editing::DecodeJournal(editing::EncodeJournal(journal)).has_value());
}

TEST(ChangeJournalTest, AChangeOfManyFilesIsMadeWhole) {
    fixtures::TempDir dir;
    fixtures::WriteFileBytes(dir / "MASTER", std::vector<std::uint8_t>(53, 0));
    std::vector<editing::FileWrite> writes;
    for (int n = 1; n <= 100; ++n) {
        const std::string name = "F" + std::to_string(n) + ".DAT";
        fixtures::WriteFileBytes(dir / name, Bytes("old"));
        writes.push_back({name, Bytes("new " + name), false, Bytes("old"), "F" + std::to_string(n) + ".BAK"});
    }
    const editing::ChangeOutcome outcome = editing::ApplyFileWrites(dir.Text(), writes);
    ASSERT_TRUE(outcome.Ok()) << outcome.Status.Reason;
    for (int n = 1; n <= 100; ++n) {
        EXPECT_EQ(fixtures::ReadFileText(dir / ("F" + std::to_string(n) + ".DAT")),
                  "new F" + std::to_string(n) + ".DAT");
        EXPECT_EQ(fixtures::ReadFileText(dir / ("F" + std::to_string(n) + ".BAK")), "old");
    }
}

}  // namespace
