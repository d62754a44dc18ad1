// A journal of a change of many files (an update of hundreds of securities) is completed whole by the
// next open, and a change whose journal could not be read back is refused before it is made.

#include "editing/engine/change_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/engine/appended_states.h"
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
        // The step carries the size and digest of the new bytes, taken from the same buffer that
        // was written to the .TMP file, so the two agree.
        editing::ContentDigest digest;
        digest.Add(bytes.data(), bytes.size());
        journal.Steps.push_back({name + ".TMP", name + ".DAT", digest.Size(), digest.Value()});
    }
    const std::string text = editing::EncodeJournal(journal);
    // Checked before recovery runs, so that a journal too long to read back fails here and not as
    // a puzzling recovery result.
    ASSERT_TRUE(editing::DecodeJournal(text).has_value());
    fixtures::WriteFileBytes(dir / "MASTER.JNL", Bytes(text));

    const editing::RecoveryOutcome outcome = editing::RecoverDirectory(dir.Text());
    // Completed counts journals, not files: the hundred steps of this one journal give 1.
    EXPECT_EQ(outcome.Completed, 1);
    EXPECT_TRUE(outcome.Problems.empty()) << outcome.Problems.front();
    EXPECT_FALSE(fs::exists(dir / "MASTER.JNL"));
    // Each new content must have reached its .DAT, and no .TMP file may stay behind.
    for (int n = 1; n <= Files; ++n) {
        const std::string name = "F" + std::to_string(n);
        EXPECT_EQ(fixtures::ReadFileText(dir / (name + ".DAT")), "new " + name);
        EXPECT_FALSE(fs::exists(dir / (name + ".TMP")));
    }
}

TEST(ChangeJournalTest, AJournalPastItsLimitIsNoJournal) {
    editing::Journal journal;
    journal.Primary = "MASTER";
    // The <= makes one step more than the limit. The steps are all alike, so only their number can
    // decide: the journal is refused now and accepted once pop_back brings it down to exactly
    // MaxJournalSteps.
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
        // The write carries the content the file has now beside the new one; that old content is
        // what F<n>.BAK must hold afterwards.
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

// A data file of a header record and two records of 4 bytes, the header counting them.
std::vector<std::uint8_t> Records(std::uint8_t count) {
    // Records(2) gives 12 bytes: byte 2 holds 3, since the header counts itself, and bytes 4 to 11
    // hold their own offsets, so that no two records are alike. The count must stay below 255 to
    // fit its byte.
    std::vector<std::uint8_t> bytes(4U * (count + 1U), 0);
    bytes[2] = static_cast<std::uint8_t>(count + 1);
    for (std::size_t i = 4; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Describes an append without making it. For Records(2) and a tail of 8 bytes, OldSize is 12, the
// count in byte 2 goes from 3 in OldHead to 5 in NewHead, and OldLast is {8, 9, 10, 11}. The old
// content needs at least 4 bytes, and the tail should be whole records of 4, because the division
// drops a remainder.
editing::JournalAppend AppendTo(const std::string& name, const std::vector<std::uint8_t>& old,
                                const std::vector<std::uint8_t>& tail) {
    editing::JournalAppend append;
    append.Target = name;
    append.OldSize = old.size();
    append.OldHead.assign(old.begin(), old.begin() + 4);
    append.NewHead = append.OldHead;
    append.NewHead[2] = static_cast<std::uint8_t>(append.NewHead[2] + tail.size() / 4);
    append.OldLast.assign(old.end() - 4, old.end());
    append.Tail = tail;
    return append;
}

// The file as it must look once the append is made. It raises the count by the same rule as
// AppendTo, so the two have to change together. The old content is taken by value and the caller's
// copy stays as it was.
std::vector<std::uint8_t> Appended(std::vector<std::uint8_t> old, const std::vector<std::uint8_t>& tail) {
    old[2] = static_cast<std::uint8_t>(old[2] + tail.size() / 4);
    old.insert(old.end(), tail.begin(), tail.end());
    return old;
}

// A portfolio whose F7.DAT (found) an interrupted change was extending, its journal in place.
void Interrupted(const fixtures::TempDir& dir, const std::vector<std::uint8_t>& found,
                 editing::JournalAppend append) {
    // The bytes found and the append are independent: the append tells what the change was planned
    // on, while the file may hold a part of it, all of it, or something else altogether.
    fixtures::WriteFileBytes(dir / "MASTER", std::vector<std::uint8_t>(53, 0));
    fixtures::WriteFileBytes(dir / "F7.DAT", found);
    editing::Journal journal;
    journal.Primary = "MASTER";
    journal.Appends.push_back(std::move(append));
    fixtures::WriteFileBytes(dir / "MASTER.JNL", Bytes(editing::EncodeJournal(journal)));
}

TEST(ChangeJournalTest, AppendsAndTheirLabelReadBackAsWritten) {
    editing::Journal journal;
    journal.Primary = "MASTER";
    journal.When = 1700000000;
    journal.Verb = "update";
    journal.Text = "barvane-cli update /q day.csv";
    // Twelve bytes before and one record more: the count goes from 3 to 4. An append and a step
    // share this journal, so reading back one kind must not disturb the other.
    journal.Appends.push_back(AppendTo("F7.DAT", Records(2), {9, 9, 9, 9}));
    journal.Steps.push_back({"MASTER.NEW", "MASTER", 53, 77});
    const std::optional<editing::Journal> back = editing::DecodeJournal(editing::EncodeJournal(journal));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->When, journal.When);
    EXPECT_EQ(back->Verb, journal.Verb);
    EXPECT_EQ(back->Text, journal.Text);
    ASSERT_EQ(back->Appends.size(), 1U);
    const editing::JournalAppend& append = back->Appends.front();
    EXPECT_EQ(append.Target, "F7.DAT");
    EXPECT_EQ(append.OldSize, 12U);
    EXPECT_EQ(append.OldHead, journal.Appends.front().OldHead);
    EXPECT_EQ(append.NewHead, journal.Appends.front().NewHead);
    EXPECT_EQ(append.OldLast, journal.Appends.front().OldLast);
    EXPECT_EQ(append.Tail, journal.Appends.front().Tail);
    ASSERT_EQ(back->Steps.size(), 1U);

    // Appends no journal can hold: onto an index, a working file, a path; heads of two lengths.
    const std::vector<std::function<void(editing::JournalAppend&)>> spoiled = {
        [](editing::JournalAppend& a) { a.Target = "MASTER"; },
        [](editing::JournalAppend& a) { a.Target = "F7.TMP"; },
        [](editing::JournalAppend& a) { a.Target = "../F7.DAT"; },
        [](editing::JournalAppend& a) { a.NewHead.push_back(0); },
        [](editing::JournalAppend& a) { a.Tail.clear(); },
        [](editing::JournalAppend& a) { a.OldSize = 2; },
    };
    // Each case spoils a fresh copy of the good journal, so exactly one thing is wrong in it. The
    // last two are an empty tail and an old size of 2, less than the 4 bytes of the head it should
    // contain.
    for (std::size_t i = 0; i < spoiled.size(); ++i) {
        editing::Journal bad = journal;
        spoiled[i](bad.Appends.front());
        EXPECT_FALSE(editing::DecodeJournal(editing::EncodeJournal(bad)).has_value()) << "case " << i;
    }
    // A label of words alone reads back; a time past the year 9999 makes no journal.
    editing::Journal words;
    // No time, verb, step or append is set, so the text alone has to carry the label through.
    words.Primary = "MASTER";
    words.Text = "a note";
    const std::optional<editing::Journal> noted = editing::DecodeJournal(editing::EncodeJournal(words));
    ASSERT_TRUE(noted.has_value());
    EXPECT_EQ(noted->Text, "a note");
    // Closes a body written by hand with its own digest, so that a refusal comes from what the
    // body says and not from a digest that does not match.
    const auto sealed = [](const std::string& body) {
        editing::ContentDigest digest;
        digest.Add(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        return body + "end " + editing::DigestText(digest.Value()) + "\n";
    };
    // The two bodies differ only in the time. The refused one is also beyond what a signed 64-bit
    // integer can hold, about 9.22e18.
    EXPECT_TRUE(editing::DecodeJournal(sealed("BARVANE CHANGE 2\nprimary MASTER\nlabel 1700000000 - -\n")));
    EXPECT_FALSE(
        editing::DecodeJournal(sealed("BARVANE CHANGE 2\nprimary MASTER\nlabel 9700003000090000000 - -\n")));

    // A journal cut anywhere is no journal.
    const std::string text = editing::EncodeJournal(journal);
    // The last cut takes off just two characters, so a text that is almost complete must fail as
    // well.
    for (const std::size_t cut : {text.size() / 3, text.size() / 2, text.size() - 2}) {
        EXPECT_FALSE(editing::DecodeJournal(text.substr(0, cut)).has_value()) << cut;
    }
}

// The next open makes an append of a journal again from whatever part of it reached the disk (the file
// told by its bytes: a drive mounted again may give it another inode).
TEST(ChangeJournalTest, TheNextOpenMakesAnAppendWholeFromAnyPartOfIt) {
    // Here the old file has 12 bytes and a count byte of 3; with the tail of two records it has 20
    // bytes and a count byte of 5.
    const std::vector<std::uint8_t> old = Records(2);
    const std::vector<std::uint8_t> tail = {9, 8, 7, 6, 5, 4, 3, 2};
    const std::vector<std::uint8_t> made = Appended(old, tail);
    // The header already counts the new records while the file still has its 12 old bytes.
    std::vector<std::uint8_t> headOnly = old;
    headOnly[2] = made[2];
    // The reverse: the file has grown to 20 bytes, but the count is still 3 and zeros stand where
    // the tail belongs.
    std::vector<std::uint8_t> zeros = old;
    zeros.resize(made.size(), 0);
    // Fifteen bytes: the new count and three bytes of the tail, so the file ends inside a record.
    std::vector<std::uint8_t> half(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(old.size() + 3));
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Found;
    } cases[] = {{"nothing written", old},
                 {"the count alone", headOnly},
                 {"the size, no bars", zeros},
                 {"part of the bars", half},
                 {"all of it", made}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        // The journal describes the append from the old content in every case; only the bytes
        // found on disk differ.
        ASSERT_NO_FATAL_FAILURE(Interrupted(dir, c.Found, AppendTo("F7.DAT", old, tail)));

        const editing::RecoveryOutcome outcome = editing::RecoverDirectory(dir.Text());
        EXPECT_EQ(outcome.Completed, 1);
        EXPECT_TRUE(outcome.Problems.empty()) << outcome.Problems.front();
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F7.DAT"), made);
        EXPECT_FALSE(fs::exists(dir / "MASTER.JNL"));
        // Kept as the record of the state before, which reads back as the old bytes.
        const std::vector<editing::AppendedState> states = editing::ListAppendedStates(dir.Text(), "F7.DAT");
        // Stops the test before front() is called on an empty list.
        ASSERT_EQ(states.size(), 1U);
        std::vector<std::uint8_t> before;
        ASSERT_TRUE(editing::ReadAppendedState(dir.Text(), "F7.DAT", states.front(), before).Ok());
        EXPECT_EQ(before, old);
    }
}

// A file that is not the one the change extended is left as it is, and said so.
TEST(ChangeJournalTest, AnAppendToAnotherFileIsNotMade) {
    const std::vector<std::uint8_t> old = Records(2);
    const std::vector<std::uint8_t> tail = {9, 8, 7, 6};
    // The planned append goes from 12 bytes with count byte 3 to 16 with count byte 4. The files
    // found have 8 bytes, 20 bytes, a count that is neither of the two, or a last record that
    // differs from OldLast.
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Found;
    } cases[] = {{"shorter than before", Records(1)},
                 {"longer than after", Appended(Appended(old, tail), tail)},
                 {"another count",
                  [&] {
                      std::vector<std::uint8_t> bytes = old;
                      bytes[2] = 9;
                      return bytes;
                  }()},
                 {"other last bytes", [&] {
                      std::vector<std::uint8_t> bytes = old;
                      // Flipping all the bits is sure to change the byte, while size and count
                      // stay those of the old file, so only the comparison of the last bytes can
                      // tell.
                      bytes.back() ^= 0xff;
                      return bytes;
                  }()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(Interrupted(dir, c.Found, AppendTo("F7.DAT", old, tail)));

        const editing::RecoveryOutcome outcome = editing::RecoverDirectory(dir.Text());
        ASSERT_EQ(outcome.Problems.size(), 1U);
        EXPECT_EQ(outcome.Problems.front(),
                  "F7.DAT is not the file the interrupted change extended; it was left as it is");
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F7.DAT"), c.Found);
        // An append that was not made must leave no earlier state on record either.
        EXPECT_TRUE(editing::ListAppendedStates(dir.Text(), "F7.DAT").empty());
    }
}

// Planned on a file another program has changed since: nothing is written.
TEST(ChangeJournalTest, AnAppendPlannedOnAnotherStateOfTheFileIsRefused) {
    const std::vector<std::uint8_t> old = Records(2);
    // Both files have 16 bytes and a count byte of 4, just what the planned append would produce,
    // but their last record is not its tail of nines. Size and count alone would take them for the
    // finished change.
    for (const std::vector<std::uint8_t>& now : {Records(3), Appended(old, {1, 1, 1, 1})}) {
        fixtures::TempDir dir;
        fixtures::WriteFileBytes(dir / "MASTER", std::vector<std::uint8_t>(53, 0));
        fixtures::WriteFileBytes(dir / "F7.DAT", now);
        editing::FileWrite write;
        write.Name = "F7.DAT";
        write.Append = AppendTo("F7.DAT", old, {9, 9, 9, 9});
        const editing::ChangeOutcome outcome = editing::ApplyFileWrites(dir.Text(), {write});
        EXPECT_EQ(outcome.Status.Error, editing::StepError::ChangedElsewhere);
        EXPECT_EQ(fixtures::ReadFileBytes(dir / "F7.DAT"), now);
        // The refusal has to come before any earlier state is recorded, so not even the folder for
        // such records may appear.
        EXPECT_FALSE(fs::exists(dir / ".barvane/appended"));
    }
}

}  // namespace
