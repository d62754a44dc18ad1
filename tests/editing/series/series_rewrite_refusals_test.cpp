/*
 * Checks that a refused rewrite leaves the directory as it found it, and that each refusal comes
 * with the right result, words and status code. Most tests take a copy of the files, run a request
 * that has to fail and compare afterwards. Permission failures come from a file layer that denies
 * access to one chosen name, so they do not depend on the account running the tests. Two requests
 * that succeed are here as well, to show where a refusal would be wrong and that file permissions
 * survive.
 */
#include <gtest/gtest.h>

#include "tests/editing/series/series_rewrite_fixture.h"

// Rewrites that are refused, and the words and status of every result.
namespace editing_test {
namespace {

using namespace series_rewrite_test;

struct RejectCase {
    const char* Name;
    std::int32_t Date;
    std::int32_t Shown;
};

TEST_F(SeriesRewrite, RejectedDeletesChangeNothingNotEvenTheBackup) {
    // The first three dates have no bar. The last case names a date that does exist, so its
    // refusal can come only from the count of shown bars.
    const RejectCase cases[] = {
        {"a date between two bars", 950107, 5},
        {"a date before the first bar", 950102, 5},
        {"a date after the last bar", 950110, 5},
        {"two bars shown", 950105, 2},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        // The backup of an earlier change: what an undo would restore.
        fixtures::WriteFileBytes(dir / "F1.BAK", {'o', 'l', 'd'});
        // Both copies are taken before the rewrite, since a refusal has to leave exactly these
        // bytes.
        const auto data = ReadFileBytes(dir / "F1.DAT");
        const auto master = ReadFileBytes(dir / "MASTER");

        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeDeleteRequest(Day(c.Date)), dir.Text(), "ACME", c.Shown);
        EXPECT_EQ(outcome.Result, RewriteResult::DeleteRejected);
        EXPECT_FALSE(outcome.Reason.empty());
        EXPECT_EQ(ReadFileBytes(dir / "F1.DAT"), data);
        EXPECT_EQ(ReadFileBytes(dir / "MASTER"), master);
        // A rewrite that made its backup before checking the request would already have replaced
        // these three bytes, and the earlier change could no longer be undone.
        EXPECT_EQ(ReadFileBytes(dir / "F1.BAK"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // Neither temporary files nor a new MASTER backup may be left behind, which shows that the
        // refusal cleans up after itself or comes before any writing.
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMP"));
        EXPECT_FALSE(std::filesystem::exists(dir / "F1.TMB"));
        EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.BAK"));
    }
}

TEST_F(SeriesRewrite, DeleteThatWouldLeaveNoBarIsRejected) {
    // Four intraday bars all fall on 2 January, so deleting that day would empty the series. Four
    // bars are also shown, which keeps this apart from the refusal for two shown bars.
    Write(WithAcme(IntradayAcme(4)));
    const auto data = Bytes("F1.DAT");
    EXPECT_EQ(Rewrite(MakeDeleteRequest(Day(1030102)), 4).Result, RewriteResult::DeleteRejected);
    EXPECT_EQ(Bytes("F1.DAT"), data);
}

// Whether the user may change a file is the kernel's answer (which here says no), not the mode bits.
class DeniedLayer : public FaultInjectingFileLayer {
  public:
    explicit DeniedLayer(std::string name) : m_name(std::move(name)) {}
    int Access(int directoryFd, const std::string& name, int mode) override {
        // Only a question about write access is denied. Questions about reading or existence go on
        // to the base layer, so the rewrite gets as far as its permission check.
        if (name == m_name && (mode & W_OK) != 0) {
            // The caller's message ends in the system's text for errno, so it has to be set here
            // along with the -1.
            errno = EACCES;
            return -1;
        }
        return FaultInjectingFileLayer::Access(directoryFd, name, mode);
    }
    // Opening for reading and writing fails for the same name, so that both ways of finding out
    // about write access agree.
    int OpenReadWrite(int directoryFd, const std::string& name) override {
        if (name == m_name) {
            errno = EACCES;
            return -1;
        }
        return FaultInjectingFileLayer::OpenReadWrite(directoryFd, name);
    }

  private:
    std::string m_name;
};

TEST_F(SeriesRewrite, AFileTheUserMayNotChangeIsRefused) {
    const struct {
        const char* Name;
        editing::EditRequest Request;
        const char* Words;
    } cases[] = {
        {"F1.DAT", MakeSplitRequest(Day(950105), 2, 1), "you may not change F1.DAT: Permission denied"},
        {".", MakeSplitRequest(Day(950105), 2, 1), "you may not change files in "},
        // A split leaves MASTER alone; a delete of the first bar would replace it.
        {"MASTER", MakeDeleteRequest(Day(950103)), "you may not change MASTER: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
        // A snapshot of the whole directory, so that an added or removed file counts as a change
        // just like altered bytes.
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        DeniedLayer layer(c.Name);
        const RewriteOutcome outcome = RewriteSeriesDetailed(c.Request, dir.Text(), "ACME", 5, layer);
        EXPECT_EQ(outcome.Result, RewriteResult::NotPermitted);
        EXPECT_NE(outcome.Reason.find(c.Words), std::string::npos) << outcome.Reason;
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    }
    // MASTER that may not be changed does not stop a change that leaves it alone.
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), WithAcme(Acme()));
    // The split changes values but no dates, so MASTER needs no rewrite and its denied access must
    // not matter.
    DeniedLayer layer("MASTER");
    EXPECT_EQ(RewriteSeriesDetailed(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), "ACME", 5, layer).Result,
              RewriteResult::Done);
}

TEST_F(SeriesRewrite, TheNewFileTakesTheOldFilesPermissions) {
    Write(WithAcme(Acme()));
    ::chmod(Path("F1.DAT").c_str(), 0664);
    // A file newly created under the common umask of 022 would come out as 0644. The group write
    // bit in 0664 is therefore lost unless the old mode is carried over.
    ASSERT_EQ(Rewrite(MakeSplitRequest(Day(950105), 2, 1)).Result, RewriteResult::Done);
    struct stat info {};
    ASSERT_EQ(::stat(Path("F1.DAT").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0664U);
}

TEST_F(SeriesRewrite, SecuritiesThatCannotBeRewrittenAreRefusedBeforeAnyFileIsWritten) {
    struct Case {
        const char* Name;
        std::string Key;
        fixtures::Security Security;
        RewriteResult Result;
        qfile::QfStatus Status;  // the status RewriteSeries gives for it
    };
    fixtures::Security noData = Acme();
    // MASTER still lists ACME, so the lookup succeeds and the failure comes only when its data
    // file is opened.
    noData.WriteDat = false;
    fixtures::Security noDate = Acme();
    // This field list names just OPEN and HIGH. Without a date column no record can be matched to
    // the request's days, so the layout is refused.
    noDate.DopText = "\"OPEN\",0,0\r\n\"HIGH\",0,0\r\n";
    fixtures::Security tooLong = Acme();
    // The field list stays as it was; the record length alone brings the refusal.
    tooLong.RecordLength = 80;
    const Case cases[] = {
        {"unknown key", "NOPE", Acme(), RewriteResult::SecurityNotFound, qfile::QfStatus::FileNotFound},
        {"no data file", "ACME", noData, RewriteResult::OpenFailed, qfile::QfStatus::FileOpen},
        {"no DATE field", "ACME", noDate, RewriteResult::LayoutRefused, qfile::QfStatus::FileRead},
        {"records too long", "ACME", tooLong, RewriteResult::LayoutRefused, qfile::QfStatus::FileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), WithAcme(c.Security));
        const DirectoryFiles before = ReadDirectoryFiles(dir.Path());
        const RewriteOutcome outcome =
            RewriteSeriesDetailed(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), c.Key, 5);
        EXPECT_EQ(outcome.Result, c.Result);
        EXPECT_EQ(editing::RewriteStatusCode(outcome.Result), qfile::StatusCode(c.Status));
        // The short form runs on the same directory right after the detailed one. That works
        // because the first call must have changed nothing, and the comparison below covers both
        // calls.
        EXPECT_EQ(editing::RewriteSeries(MakeSplitRequest(Day(950105), 2, 1), dir.Text(), c.Key, 5),
                  qfile::StatusCode(c.Status));
        EXPECT_FALSE(outcome.Reason.empty());
        EXPECT_EQ(ReadDirectoryFiles(dir.Path()), before);
    }
}

// Several results share a status, for example LayoutRefused and ReadFailed both give FileRead, so
// the text is what tells them apart.
TEST(RewriteStatusCode, EachResultHasItsOwnTextAndTheDescribedStatus) {
    const struct {
        RewriteResult Result;
        int Status;
    } cases[] = {
        {RewriteResult::Done, 0},
        {RewriteResult::SecurityNotFound, qfile::StatusCode(qfile::QfStatus::FileNotFound)},
        {RewriteResult::MasterUnreadable, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::LayoutUnreadable, qfile::StatusCode(qfile::QfStatus::FileOpen)},
        {RewriteResult::LayoutRefused, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::OpenFailed, qfile::StatusCode(qfile::QfStatus::FileOpen)},
        {RewriteResult::ReadFailed, qfile::StatusCode(qfile::QfStatus::FileRead)},
        {RewriteResult::WriteFailed, qfile::StatusCode(qfile::QfStatus::FileWrite)},
        {RewriteResult::RenameFailed, -1},
        {RewriteResult::DeleteRejected, -200},
        {RewriteResult::ValueOutOfRange, -201},
    };
    std::set<std::string> texts;
    for (const auto& c : cases) {
        EXPECT_EQ(editing::RewriteStatusCode(c.Result), c.Status) << editing::RewriteResultText(c.Result);
        // Inserting into the set reports false when the text is already there, which is how a
        // duplicate is found.
        EXPECT_TRUE(texts.insert(editing::RewriteResultText(c.Result)).second)
            << "two results share the text " << editing::RewriteResultText(c.Result);
    }
}

TEST_F(SeriesRewrite, AnUnknownActionChangesNothingAndWritesNothing) {
    Write(WithAcme(Acme()));
    const DirectoryFiles before = ReadDirectoryFiles(m_dir.Path());
    editing::EditRequest request = MakeReplaceRequest(Day(950105), {1, 1, 1, 1, 1, 1});
    // The value 7 is none of the actions used in these tests; the rest of the request is a valid
    // replace that would otherwise change the bar of 950105.
    request.Action = static_cast<editing::EditAction>(7);
    // The status is 0, the same as for a finished rewrite: an action that does nothing is not an
    // error.
    ASSERT_EQ(editing::RewriteSeries(request, m_dir.Text(), "ACME", 5), 0);
    // Comparing the whole directory shows that no backup or temporary file was made either.
    EXPECT_EQ(ReadDirectoryFiles(m_dir.Path()), before);
}

}  // namespace
}  // namespace editing_test
