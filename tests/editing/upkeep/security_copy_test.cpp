// Copy, remove and the undo of a removal, read back byte for byte with the fixture's own decoders, and
// with every file-system call made to fail in turn.

#include "editing/upkeep/security_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "editing/engine/change_recovery.h"
#include "editing/import/new_portfolio.h"
#include "editing/upkeep/security_remove.h"
#include "tests/editing/support/fault_injecting_file_layer.h"
#include "tests/support/portfolio_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixtures::DirectoryFiles;

// Takes its record by value, so the decoded original stays as it was for later comparisons, and
// returns the bytes a renumbered copy must have. The low byte goes to offset; with wide set, the
// next byte takes the high one, so 258 becomes 02 01. Without wide a number above 255 would lose
// its high part, which is why the callers here use it only for copies numbered 2.
Bytes WithNumberAt(Bytes record, std::size_t offset, int number, bool wide) {
    record[offset] = static_cast<std::uint8_t>(number & 0xFF);
    if (wide) {
        record[offset + 1] = static_cast<std::uint8_t>(number >> 8);
    }
    return record;
}

// The decoders keep raw records in fixed-size arrays, which have no comparison with a vector.
// Turning them into Bytes lets gtest compare them with a patched expectation and print both when
// they differ.
template <std::size_t N>
Bytes BytesOf(const std::array<std::uint8_t, N>& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// A portfolio whose MASTER lists 255 securities, so the next goes to XMASTER; with one there already.
fixtures::Portfolio FullPortfolio() {
    // Numbers 1 to 255 fill MASTER and the one XMASTER security takes 256, so the next copy into
    // this portfolio must be 257.
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(255, 1, 2);
    portfolio.MasterLastFileNumber = 255;
    return portfolio;
}

// When the target uses the same index kind, the record is carried over whole: the expectation is
// the source's raw bytes with just the file number patched. Comparing raw bytes rather than
// decoded fields also catches a change in bytes the decoder gives no name to.
TEST(SecurityCopy, SameIndexCopiesAreTheSourceRecordsWithTheNewNumber) {
    fixtures::TempDir source;
    fixtures::WritePortfolio(source.Path(), fixtures::ModernPortfolio(4, 2, 5));
    fixtures::TempDir target;
    fixtures::Portfolio existing;
    // S3 has a long name, and a target without EMASTER refuses such a copy, so this target has to
    // have one.
    existing.Emaster.Write = true;
    existing.Add(fixtures::MakeSecurity(1, "OWN", "OWN SECURITY", fixtures::MakeDailyBars(3)));
    fixtures::WritePortfolio(target.Path(), existing);
    fixtures::TempDir full;
    fixtures::WritePortfolio(full.Path(), FullPortfolio());

    // The source is decoded before any copy is made. Entries are zero-based while file numbers
    // start at 1, so S3, file 3, is at(2), and file 257 is at(1) in XMASTER, after 256.
    const auto sourceMaster = fixtures::DecodeMaster(fixtures::ReadFileBytes(source / "MASTER"));
    const auto sourceEmaster = fixtures::DecodeEmaster(fixtures::ReadFileBytes(source / "EMASTER"));
    const auto sourceXmaster = fixtures::DecodeXmaster(fixtures::ReadFileBytes(source / "XMASTER"));

    // S3 has a long name: MASTER and EMASTER copies; F3.DOP goes along.
    const editing::CopyOutcome intoMaster = editing::CopySecurity(source.Text(), "S3", target.Text(), {});
    // The outcome carries planned refusals in Plan.Errors and a failure text in Reason; both are
    // printed, since either one may explain a copy that is not Ok.
    ASSERT_TRUE(intoMaster.Ok()) << ::testing::PrintToString(intoMaster.Plan.Errors) << intoMaster.Reason;
    // The target holds F1 already, so the copy is numbered 2 and does not keep the source's 3.
    EXPECT_EQ(intoMaster.Plan.FileNumber, 2);
    EXPECT_EQ(fixtures::ReadFileBytes(target / "F2.DAT"), fixtures::ReadFileBytes(source / "F3.DAT"));
    // Comparing the two existence checks covers both cases: a missing F3.DOP must not turn into an
    // F2.DOP, and a present one must not be dropped.
    EXPECT_EQ(fs::exists(target / "F2.DOP"), fs::exists(source / "F3.DOP"));
    if (fs::exists(source / "F3.DOP")) {
        EXPECT_EQ(fixtures::ReadFileBytes(target / "F2.DOP"), fixtures::ReadFileBytes(source / "F3.DOP"));
    }
    const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(target / "MASTER"));
    // Fatal on purpose: the lines below index the second entry.
    ASSERT_EQ(master.EntryCount, 2);
    // MASTER keeps the file number in byte 0 of its record, EMASTER in byte 2, hence the different
    // offsets in the two comparisons.
    EXPECT_EQ(BytesOf(master.Entries.at(1).Bytes),
              WithNumberAt(BytesOf(sourceMaster.Entries.at(2).Bytes), 0, 2, false));
    EXPECT_EQ(master.Header[2], 2);
    const auto emaster = fixtures::DecodeEmaster(fixtures::ReadFileBytes(target / "EMASTER"));
    ASSERT_EQ(emaster.RecordCount, 2);
    EXPECT_EQ(BytesOf(emaster.Records.at(1).Bytes),
              WithNumberAt(BytesOf(sourceEmaster.Records.at(2).Bytes), 2, 2, false));
    // The full name has to come through EMASTER, as the name field in MASTER holds 16 characters.
    EXPECT_EQ(emaster.Records.at(1).LongName, fixtures::ModernLongName(3));

    // XMASTER into XMASTER (MASTER is full there): F<n>.MWD and the record as they were.
    const editing::CopyOutcome intoXmaster = editing::CopySecurity(source.Text(), "@257", full.Text(), {});
    ASSERT_TRUE(intoXmaster.Ok()) << ::testing::PrintToString(intoXmaster.Plan.Errors) << intoXmaster.Reason;
    // The key @257 picks the source by file number. That the copy gets 257 too comes from the
    // target, where 256 is the last number taken.
    EXPECT_EQ(intoXmaster.Plan.FileNumber, 257);
    EXPECT_EQ(fixtures::ReadFileBytes(full / "F257.MWD"), fixtures::ReadFileBytes(source / "F257.MWD"));
    const auto xmaster = fixtures::DecodeXmaster(fixtures::ReadFileBytes(full / "XMASTER"));
    ASSERT_EQ(xmaster.RecordCount, 2);
    // No number is patched here, because source and copy are both 257 and the two records must be
    // identical.
    EXPECT_EQ(BytesOf(xmaster.Records.at(1).Bytes), BytesOf(sourceXmaster.Records.at(1).Bytes));
    // The header's next number has to move past the new security; left at 257, it would hand out a
    // number already in use.
    EXPECT_EQ(xmaster.NextFileNumber, 258);
}

// Here the copy crosses from one index kind to the other. The record layouts differ, so raw bytes
// cannot be compared; each field of the made record is checked against the source field it is
// derived from.
TEST(SecurityCopy, CopiesIntoAnotherIndexSayWhatTheSourceSays) {
    fixtures::TempDir source;
    fixtures::WritePortfolio(source.Path(), fixtures::ModernPortfolio(4, 1, 5));
    const auto sourceMaster = fixtures::DecodeMaster(fixtures::ReadFileBytes(source / "MASTER"));
    const auto sourceXmaster = fixtures::DecodeXmaster(fixtures::ReadFileBytes(source / "XMASTER"));

    // A MASTER security into a full MASTER: it goes to XMASTER, its data in F256.MWD.
    fixtures::TempDir full;
    // With 255 securities in MASTER and none in XMASTER, the copy becomes the first extended one,
    // number 256.
    fixtures::Portfolio portfolio = fixtures::ModernPortfolio(255, 0, 2);
    fixtures::WritePortfolio(full.Path(), portfolio);
    // (The full portfolio has an S3 of its own.)
    const editing::CopyOutcome copied =
        editing::CopySecurity(source.Text(), "S3", full.Text(), {std::string("Z3"), {}});
    ASSERT_TRUE(copied.Ok()) << ::testing::PrintToString(copied.Plan.Errors) << copied.Reason;
    EXPECT_EQ(copied.Plan.FileNumber, 256);
    // The new record belongs in XMASTER alone, so the plan must not list MASTER or EMASTER as
    // written.
    EXPECT_EQ(copied.Plan.IndexesWritten, std::vector<std::string>{"XMASTER"});
    // Crossing over changes the name of the data file, not its content: F3.DAT becomes F256.MWD
    // byte for byte.
    EXPECT_EQ(fixtures::ReadFileBytes(full / "F256.MWD"), fixtures::ReadFileBytes(source / "F3.DAT"));
    const auto xmaster = fixtures::DecodeXmaster(fixtures::ReadFileBytes(full / "XMASTER"));
    ASSERT_EQ(xmaster.RecordCount, 1);
    const auto& record = xmaster.Records.at(0);
    const auto& from = sourceMaster.Entries.at(2);
    EXPECT_EQ(record.FileNumber, 256);
    EXPECT_EQ(record.Symbol, "Z3");
    // The name is the long one, not the 16 characters of the MASTER entry, so the copy has to read
    // the source's EMASTER as well.
    EXPECT_EQ(record.Name, fixtures::ModernLongName(3));
    EXPECT_EQ(record.Periodicity, from.DataFormat);
    // 0x7F has its seven low bits set, one for each of the seven fields of a daily record.
    EXPECT_EQ(record.FieldBits, 0x7F);
    // The two indexes write dates differently. MASTER's value is cast to an integer and widened by
    // FullDate before it is compared with what XMASTER holds.
    EXPECT_EQ(record.FirstDate, fixtures::FullDate(static_cast<std::int32_t>(from.FirstDate)));
    // XMASTER stores the first date twice, and a record made from scratch has to fill both places
    // alike.
    EXPECT_EQ(record.FirstDateCopy, record.FirstDate);
    EXPECT_EQ(record.LastDate, fixtures::FullDate(static_cast<std::int32_t>(from.LastDate)));
    EXPECT_EQ(xmaster.NextFileNumber, 257);
    // XMASTER's mark and the MASTER's serial.
    EXPECT_EQ(xmaster.Header[0], 0x5D);

    // An XMASTER security into a portfolio with room in MASTER: MASTER and EMASTER records made.
    fixtures::TempDir empty;
    // A portfolio that lists nothing yet shows that the copy can make the first record of MASTER
    // and of EMASTER, with number 1.
    ASSERT_TRUE(editing::CreatePortfolio(empty.Text()).Ok());
    const editing::CopyOutcome back = editing::CopySecurity(source.Text(), "@256", empty.Text(), {});
    ASSERT_TRUE(back.Ok()) << ::testing::PrintToString(back.Plan.Errors) << back.Reason;
    EXPECT_EQ(back.Plan.FileNumber, 1);
    EXPECT_EQ(fixtures::ReadFileBytes(empty / "F1.DAT"), fixtures::ReadFileBytes(source / "F256.MWD"));
    const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(empty / "MASTER"));
    ASSERT_EQ(master.EntryCount, 1);
    const auto& entry = master.Entries.at(0);
    const auto& xfrom = sourceXmaster.Records.at(0);
    EXPECT_EQ(entry.FileNumber, 1);
    EXPECT_EQ(entry.FieldCount, 7);
    // Seven fields of four bytes each give 28. The data file is copied unchanged, so a wrong
    // length here would make every bar after the first be read from the wrong place.
    EXPECT_EQ(entry.RecordLength, 28);
    EXPECT_EQ(entry.DataFormat, xfrom.Periodicity);
    // The fixture decodes a MASTER symbol with its padding, so the blanks are part of the
    // expectation; the XMASTER symbol above is compared without any.
    EXPECT_EQ(entry.Symbol, "X256            ");
    // The 21 characters are cut to EXTENDED SECURIT in MASTER. The whole name survives in EMASTER,
    // which is checked further down.
    EXPECT_EQ(entry.IssueName, std::string("EXTENDED SECURITY 256").substr(0, 16));
    EXPECT_EQ(fixtures::FullDate(static_cast<std::int32_t>(entry.FirstDate)), xfrom.FirstDate);
    EXPECT_EQ(fixtures::FullDate(static_cast<std::int32_t>(entry.LastDate)), xfrom.LastDate);
    EXPECT_EQ(entry.Bytes[1], 101);
    const auto emaster = fixtures::DecodeEmaster(fixtures::ReadFileBytes(empty / "EMASTER"));
    ASSERT_EQ(emaster.RecordCount, 1);
    EXPECT_EQ(emaster.Records.at(0).LongName, "EXTENDED SECURITY 256");
    EXPECT_EQ(emaster.Records.at(0).FieldBits, 0x7F);
    EXPECT_EQ(fixtures::FullDate(static_cast<std::int32_t>(emaster.Records.at(0).LastDate)), xfrom.LastDate);
}

// A refusal has to come before the first write. Three different refusals run against one target,
// and a single comparison at the end shows that none of them left a trace.
TEST(SecurityCopy, RefusesWhatTheTargetCannotTakeAndWritesNothing) {
    fixtures::TempDir source;
    fixtures::WritePortfolio(source.Path(), fixtures::ModernPortfolio(4, 1, 5));
    fixtures::TempDir target;
    fixtures::Portfolio plain;  // MASTER only: no room for a long name
    plain.Add(fixtures::MakeSecurity(1, "S1", "ANOTHER S1", fixtures::MakeDailyBars(3)));
    fixtures::WritePortfolio(target.Path(), plain);
    // Taken before the first attempt, so a file that was added, dropped or altered would show up
    // as a difference.
    const DirectoryFiles before = fixtures::ReadDirectoryFiles(target.Path());

    const editing::CopyOutcome taken = editing::CopySecurity(source.Text(), "S1", target.Text(), {});
    EXPECT_FALSE(taken.Ok());
    // One error exactly: the copy fails for the symbol alone, and the message then has to name the
    // option that gets round it.
    ASSERT_EQ(taken.Plan.Errors.size(), 1U);
    EXPECT_NE(taken.Plan.Errors[0].find("the symbol S1 is listed already"), std::string::npos);
    EXPECT_NE(taken.Plan.Errors[0].find("--symbol"), std::string::npos);
    // S3 does not clash with the target's only symbol, S1, so the long name is the sole ground for
    // this refusal.
    const editing::CopyOutcome longName = editing::CopySecurity(source.Text(), "S3", target.Text(), {});
    EXPECT_FALSE(longName.Ok());
    ASSERT_EQ(longName.Plan.Errors.size(), 1U);
    EXPECT_NE(longName.Plan.Errors[0].find("no EMASTER"), std::string::npos) << longName.Plan.Errors[0];
    EXPECT_NE(longName.Plan.Errors[0].find("--name"), std::string::npos);
    EXPECT_FALSE(editing::CopySecurity(source.Text(), "NOSUCH", target.Text(), {}).Ok());
    EXPECT_EQ(fixtures::ReadDirectoryFiles(target.Path()), before);

    // Under another symbol and a short name it goes in; only the texts differ from the source's record.
    const editing::CopyOutcome renamed = editing::CopySecurity(
        source.Text(), "S1", target.Text(), {std::string("S1B"), std::string("SECOND S1")});
    ASSERT_TRUE(renamed.Ok()) << ::testing::PrintToString(renamed.Plan.Errors) << renamed.Reason;
    const auto master = fixtures::DecodeMaster(fixtures::ReadFileBytes(target / "MASTER"));
    const auto sourceMaster = fixtures::DecodeMaster(fixtures::ReadFileBytes(source / "MASTER"));
    // The expected record starts as the source's entry with number 2; the new texts are then laid
    // over it at their own offsets.
    Bytes expected = WithNumberAt(BytesOf(sourceMaster.Entries.at(0).Bytes), 0, 2, false);
    // Both texts are padded to the full width of their fields, 16 bytes from offset 7 and 14 from
    // offset 36. An unpadded copy would leave the tail of the old text in the expectation.
    const std::string name = "SECOND S1       ";
    const std::string symbol = "S1B           ";
    std::copy(name.begin(), name.end(), expected.begin() + 7);
    std::copy(symbol.begin(), symbol.end(), expected.begin() + 36);
    EXPECT_EQ(BytesOf(master.Entries.at(1).Bytes), expected);
}

// The keys cover a security in MASTER and EMASTER, one in XMASTER and one with a long name. Each
// key gets a fresh portfolio, so a removal cannot affect the next round.
TEST(SecurityRemove, TakesTheRecordsOutAndTheUndoPutsBackTheSameBytes) {
    for (const char* key : {"S2", "@257", "S3"}) {
        SCOPED_TRACE(key);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(4, 2, 5));
        const DirectoryFiles original = fixtures::ReadDirectoryFiles(dir.Path());
        const editing::RemoveOutcome removed = editing::RemoveSecurity(dir.Text(), key);
        ASSERT_TRUE(removed.Ok()) << ::testing::PrintToString(removed.Errors) << removed.Reason;
        // The outcome supplies the number because the symbol is no longer listed after the
        // removal; the undo and its query are asked by number.
        const std::string number = "@" + std::to_string(removed.FileNumber);
        qfile::PortfolioIndex index;
        ASSERT_FALSE(qfile::Failed(qfile::ReadPortfolioIndex(dir.Text(), index)));
        // Four securities in MASTER and two in XMASTER make six, less the one removed.
        EXPECT_EQ(index.Securities.size(), 5U);
        for (const qfile::SecurityEntry& listed : index.Securities) {
            EXPECT_NE(listed.FileNumber(), removed.FileNumber);
        }
        // The reader must find nothing to complain of, so taking a record out has to leave the
        // indexes consistent with each other.
        EXPECT_TRUE(index.Warnings.empty()) << ::testing::PrintToString(index.Warnings);
        EXPECT_TRUE(editing::IsRemovedSecurity(dir.Text(), number));
        // A security that is still listed does not count as removed.
        EXPECT_FALSE(editing::IsRemovedSecurity(dir.Text(), "@1"));
        // Every file of it stays.
        const DirectoryFiles after = fixtures::ReadDirectoryFiles(dir.Path());
        // Walks the files that were there before, so a new one such as F2.RMV is allowed. A file
        // that has gone makes at() throw, which fails the test.
        for (const auto& [name, bytes] : original) {
            if (name.starts_with("F")) {
                EXPECT_EQ(after.at(name), bytes) << name;
            }
        }

        const editing::RestoreOutcome restored = editing::RestoreRemovedSecurity(dir.Text(), number);
        ASSERT_TRUE(restored.Ok()) << ::testing::PrintToString(restored.Errors) << restored.Reason;
        EXPECT_EQ(restored.Symbol, removed.Symbol);
        const DirectoryFiles back = fixtures::ReadDirectoryFiles(dir.Path());
        // Only the indexes are compared with the start, since the undo has to give back their
        // exact bytes, record order included.
        for (const char* indexName : {"MASTER", "EMASTER", "XMASTER"}) {
            EXPECT_EQ(back.at(indexName), original.at(indexName)) << indexName;
        }
        EXPECT_FALSE(editing::IsRemovedSecurity(dir.Text(), number));
        // The undo can be used once: with the security listed again, a second attempt has nothing
        // to put back.
        EXPECT_FALSE(editing::RestoreRemovedSecurity(dir.Text(), number).Ok());
    }
}

// Removal leaves the data files in place, so reusing number 1 for a new security would overwrite
// bars that an undo still needs. The copy therefore gets 4, the number after the highest, although
// only two securities are listed.
TEST(SecurityRemove, TheNumberStaysTakenWhileItsFilesAreThere) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), fixtures::ModernPortfolio(3, 0, 5));
    ASSERT_TRUE(editing::RemoveSecurity(dir.Text(), "S1").Ok());
    fixtures::TempDir other;
    fixtures::WritePortfolio(other.Path(), fixtures::ModernPortfolio(3, 0, 5));
    const editing::CopyOutcome copied =
        editing::CopySecurity(other.Text(), "S2", dir.Text(), {std::string("NEW"), {}});
    ASSERT_TRUE(copied.Ok()) << ::testing::PrintToString(copied.Plan.Errors);
    EXPECT_EQ(copied.Plan.FileNumber, 4);
    // A removal made again after an undo replaces the kept records.
    ASSERT_TRUE(editing::RestoreRemovedSecurity(dir.Text(), "@1").Ok());
    // Number 1 went through a removal and an undo already, so this second removal must cope with
    // whatever the first one left behind.
    const editing::RemoveOutcome again = editing::RemoveSecurity(dir.Text(), "@1");
    ASSERT_TRUE(again.Ok()) << ::testing::PrintToString(again.Errors) << again.Reason;
    // A damaged F1.RMV is refused, not guessed at.
    fixtures::WriteFileBytes(dir / "F1.RMV", Bytes{'X', '\n'});
    const editing::RestoreOutcome damaged = editing::RestoreRemovedSecurity(dir.Text(), "@1");
    EXPECT_FALSE(damaged.Ok());
    ASSERT_EQ(damaged.Errors.size(), 1U);
    EXPECT_NE(damaged.Errors[0].find("is damaged"), std::string::npos);
}

// One upkeep operation for the fault sweep. Run sends its file-system calls through the given
// layer and returns whether the outcome was Ok; an operation that ignores files would escape the
// sweep.
struct Change {
    const char* Name;
    std::function<bool(const std::string& source, const std::string& target, editing::FileLayer& files)> Run;
};

// Matches the endings of files that exist only while a change is under way. The comparison is
// case-sensitive and looks at the end of the name alone.
bool IsWorkingFile(const std::string& name) {
    for (const char* end : {".TMP", ".TMB", ".NEW", ".JNL", ".JNT"}) {
        if (name.ends_with(end)) {
            return true;
        }
    }
    return false;
}

// Each change runs once without a fault to count its calls, then once more for every counted call
// with that call failing. A change reported as failed must leave the original bytes; one reported
// as made must end, after recovery, with the bytes of the clean run.
TEST(UpkeepFaults, EveryFailingCallLeavesEveryFileAsItWasOrAsTheChangeMakesIt) {
    const std::vector<Change> changes = {
        {"copy with its F<n>.DOP into MASTER and EMASTER",
         [](const std::string& source, const std::string& target, editing::FileLayer& files) {
             // The target has an S3 of its own, so the copy needs another symbol to get past the
             // duplicate check.
             return editing::CopySecurity(source, "S3", target, {std::string("NEW3"), {}}, files).Ok();
         }},
        {"copy into XMASTER",
         [](const std::string& source, const std::string& target, editing::FileLayer& files) {
             return editing::CopySecurity(source, "@256", target, {std::string("NEW256"), {}}, files).Ok();
         }},
        {"remove from MASTER and EMASTER",
         [](const std::string&, const std::string& target, editing::FileLayer& files) {
             return editing::RemoveSecurity(target, "S2", files).Ok();
         }},
        {"restore into XMASTER",
         [](const std::string&, const std::string& target, editing::FileLayer& files) {
             // Works because prepare has removed 257 beforehand; the other changes start from that
             // same state.
             return editing::RestoreRemovedSecurity(target, "@257", files).Ok();
         }},
    };
    fixtures::TempDir source;
    fixtures::WritePortfolio(source.Path(), fixtures::ModernPortfolio(4, 1, 5));
    const auto prepare = [](const fs::path& directory) {
        fixtures::Portfolio portfolio = fixtures::ModernPortfolio(3, 2, 5);
        fixtures::WritePortfolio(directory, portfolio);
        // The removal uses the default file layer, so faults hit the change under test and not its
        // preparation. A failed ASSERT in this lambda returns from the lambda only, not from the
        // test.
        ASSERT_TRUE(editing::RemoveSecurity(directory.string() + "/", "@257").Ok());
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        fixtures::TempDir reference;
        prepare(reference.Path());
        const DirectoryFiles original = fixtures::ReadDirectoryFiles(reference.Path());
        editing_test::FaultInjectingFileLayer counter;
        // With no failure set, this layer merely counts calls, and the run also produces the
        // reference result. Later runs are compared with it byte for byte, so whatever a change
        // writes must not depend on the directory's path or on the time.
        ASSERT_TRUE(change.Run(source.Text(), reference.Text(), counter));
        const DirectoryFiles expected = fixtures::ReadDirectoryFiles(reference.Path());
        // A change that altered nothing would let the checks below pass without proving anything.
        ASSERT_NE(expected, original);
        for (int kind = 0; kind < editing_test::FileCallKinds; ++kind) {
            const auto call = static_cast<editing_test::FileCall>(kind);
            // If the clean run made four calls of a kind, four runs follow, failing the first to
            // the fourth in turn; a kind that was not called gets none.
            for (int nth = 1; nth <= counter.Calls(call); ++nth) {
                SCOPED_TRACE(std::string(editing_test::FileCallName(call)) + " #" + std::to_string(nth));
                fixtures::TempDir dir;
                prepare(dir.Path());
                editing_test::FaultInjectingFileLayer faulty;
                faulty.FailAt(call, nth, ENOSPC);
                const bool made = change.Run(source.Text(), dir.Text(), faulty);
                // Confirms that the run really reached the chosen call. Without this, a run that
                // took another path would pass as if it had survived a fault.
                ASSERT_TRUE(faulty.Injected());
                if (!made) {
                    // Compared without running recovery first: a change that reports failure has
                    // to clean up by itself.
                    EXPECT_EQ(fixtures::ReadDirectoryFiles(dir.Path()), original);
                    continue;
                }
                // A change may succeed although a call failed, for example in its tidying up.
                // Recovery gets the chance to finish such leftovers before the files are compared.
                const editing::RecoveryOutcome recovered = editing::RecoverDirectory(dir.Text());
                EXPECT_TRUE(recovered.Problems.empty()) << ::testing::PrintToString(recovered.Problems);
                const DirectoryFiles files = fixtures::ReadDirectoryFiles(dir.Path());
                EXPECT_EQ(files, expected);
                for (const auto& [name, bytes] : files) {
                    // Not covered by the comparison above: if the clean run itself left a working
                    // file, expected would contain it too.
                    EXPECT_FALSE(IsWorkingFile(name)) << name << " left behind";
                }
            }
        }
    }
}

}  // namespace
