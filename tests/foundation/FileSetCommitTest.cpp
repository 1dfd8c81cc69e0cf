#include "foundation/FileSetCommit.h"
#include "foundation/XException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A folder with an earlier set of files, and a commit of new versions staged beside them.
class FileSetCommitTest : public ::testing::Test
{
protected:
    FileSetCommitTest()
    {
        commit.SetFolder(dir.path());
        Write(dir.filePath("Table.pef"), "old table");
        Write(dir.filePath("Main.PDE"), "old main");
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    bool StagingExists() const { return QDir(commit.StagingFolder()).exists(); }
    void Stage(const QString& name, const QByteArray& bytes, FileSetCommit::Placement placement)
    {
        Write(commit.StagedPath(name), bytes);
        commit.Add(name, placement);
    }
    void WriteRecord(const QByteArray& text) const
    {
        QDir().mkpath(commit.StagingFolder());
        Write(QDir(commit.StagingFolder()).filePath("COMMIT"), text);
    }

    QTemporaryDir dir;
    FileSetCommit commit;
};

constexpr auto Replace = FileSetCommit::Placement::Replace;
constexpr auto New = FileSetCommit::Placement::New;

TEST_F(FileSetCommitTest, StagedFilesGoInPlaceTogetherAtCommit)
{
    Stage("Table.pef", "new table", Replace);
    Stage("Update 1.PDU", "update", New);
    Stage("Main.PDE", "new main", Replace);
    EXPECT_EQ(Read("Table.pef"), "old table") << "nothing changes before the commit";
    bool recordOnDisk = false;
    commit.Commit([&] { recordOnDisk = QFile::exists(QDir(commit.StagingFolder()).filePath("COMMIT")); });
    EXPECT_TRUE(recordOnDisk) << "the record is on disk before the first rename";
    EXPECT_EQ(Read("Table.pef"), "new table");
    EXPECT_EQ(Read("Update 1.PDU"), "update");
    EXPECT_EQ(Read("Main.PDE"), "new main");
    EXPECT_FALSE(StagingExists());
    EXPECT_TRUE(commit.IsEmpty());
}

// A new file never takes the place of a file of its name: the commit refuses before its record,
// so nothing in the folder changes.
TEST_F(FileSetCommitTest, ANewFileNeverReplacesAnother)
{
    Write(dir.filePath("Update 1.PDU"), "not yet imported");
    Stage("Table.pef", "new table", Replace);
    Stage("Update 1.PDU", "update", New);
    EXPECT_THROW(commit.Commit(), XException);
    EXPECT_EQ(Read("Table.pef"), "old table");
    EXPECT_EQ(Read("Update 1.PDU"), "not yet imported");
    commit.Discard();
    EXPECT_FALSE(StagingExists());
    EXPECT_EQ(Files(), (QStringList{"Main.PDE", "Table.pef", "Update 1.PDU"}));
}

// A failure in the step before the renames (the attendance cache's) removes the record again: the
// previous set stays, and a later recovery has nothing to finish.
TEST_F(FileSetCommitTest, AFailureBeforeTheRenamesChangesNothing)
{
    Stage("Table.pef", "new table", Replace);
    EXPECT_THROW(commit.Commit([] { throw XException("cache"); }), XException);
    EXPECT_EQ(FileSetCommit::Recover(dir.path()).placed, 0);
    EXPECT_EQ(Read("Table.pef"), "old table");
    EXPECT_FALSE(StagingExists());
}

// A process that died in the middle of the renames: the record names the set; what was already
// renamed is skipped, the rest goes in place, and staged files no record names are removed.
TEST_F(FileSetCommitTest, RecoveryFinishesAnInterruptedSequence)
{
    Write(dir.filePath("Table.pef"), "new table"); // renamed before the process died
    WriteRecord("ardentis commit 1\nreplace Table.pef\nnew Update 1.PDU\nreplace Main.PDE\n");
    Write(QDir(commit.StagingFolder()).filePath("Update 1.PDU"), "update");
    Write(QDir(commit.StagingFolder()).filePath("Main.PDE"), "new main");
    Write(QDir(commit.StagingFolder()).filePath(".SchoolConfig.xml.a1b2c3"), "half");

    const FileSetCommit::Recovery recovery = FileSetCommit::Recover(dir.path());
    EXPECT_EQ(recovery.placed, 2);
    EXPECT_EQ(recovery.discarded, 1);
    EXPECT_EQ(Files(), (QStringList{"Main.PDE", "Table.pef", "Update 1.PDU"}));
    EXPECT_EQ(Read("Main.PDE"), "new main");
    EXPECT_EQ(Read("Update 1.PDU"), "update");
    EXPECT_FALSE(StagingExists());
}

// Without a record the run never committed: its staged files go, the previous set stays.
TEST_F(FileSetCommitTest, RecoveryWithoutARecordDropsTheStagedFiles)
{
    Stage("Table.pef", "new table", Replace);
    Stage("Main.PDE", "new main", Replace);
    const FileSetCommit::Recovery recovery = FileSetCommit::Recover(dir.path());
    EXPECT_EQ(recovery.placed, 0);
    EXPECT_EQ(recovery.discarded, 2);
    EXPECT_EQ(Read("Table.pef"), "old table");
    EXPECT_EQ(Read("Main.PDE"), "old main");
    EXPECT_FALSE(StagingExists());
}

// The record is read back from disk: one that is not whole, or names a file outside the folder,
// is an error and moves nothing.
TEST_F(FileSetCommitTest, ADamagedRecordIsAnErrorAndMovesNothing)
{
    for (const QByteArray& record : {QByteArray("ardentis comm"), QByteArray("ardentis commit 1\nreplace ../Table.pef\n"),
                                     QByteArray("ardentis commit 1\nmove Table.pef\n")}) {
        WriteRecord(record);
        Write(QDir(commit.StagingFolder()).filePath("Table.pef"), "new table");
        EXPECT_THROW(FileSetCommit::Recover(dir.path()), XException) << record.toStdString();
        EXPECT_EQ(Read("Table.pef"), "old table") << record.toStdString();
    }
}

// Entries a run sets aside are deleted by its commit, also when the commit is finished by a recovery.
TEST_F(FileSetCommitTest, SetAsideEntriesGoWithTheCommit)
{
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "finished by the recovery" : "committed");
        Write(dir.filePath("Old.PDU"), "old update");
        commit.SetAside({"Old.PDU", "Absent.db"});
        EXPECT_EQ(Files(), (QStringList{"Main.PDE", "Table.pef"}));
        Stage("Table.pef", "new table", Replace);
        if (interrupted) {
            // Died after the record was on disk, before the first rename.
            WriteRecord("ardentis commit 1\nreplace Table.pef\n");
            FileSetCommit::Recover(dir.path());
            commit.Discard();
        } else {
            commit.Commit();
        }
        EXPECT_EQ(Files(), (QStringList{"Main.PDE", "Table.pef"}));
        EXPECT_EQ(Read("Table.pef"), "new table");
        EXPECT_FALSE(StagingExists());
    }
}

// A name set aside stays taken for the run: a new update file under it could be one the destination
// believes it has read already.
TEST_F(FileSetCommitTest, ANameSetAsideStaysTaken)
{
    Write(dir.filePath("Old.PDU"), "old update");
    EXPECT_TRUE(commit.NameTaken("Old.PDU"));
    commit.SetAside({"Old.PDU"});
    EXPECT_FALSE(QFile::exists(dir.filePath("Old.PDU")));
    EXPECT_TRUE(commit.NameTaken("Old.PDU"));
    EXPECT_TRUE(commit.NameTaken("Table.pef"));
    EXPECT_FALSE(commit.NameTaken("New.PDU"));
    commit.Discard();
    EXPECT_TRUE(commit.NameTaken("Old.PDU"));
}

// A process that died while it set entries aside: the next start puts back what was moved and leaves
// the rest; a name that was absent is the run's own only once every entry was moved.
TEST_F(FileSetCommitTest, RecoveryPutsBackWhatAnUnfinishedSetAsideMoved)
{
    const QString partial = QDir(commit.StagingFolder()).filePath("history.partial");
    QDir().mkpath(partial + "/sub");
    Write(partial + "/.names", "Table.pef\nsub/Moved.PDU\nMain.PDE\n");
    Write(partial + "/sub/Moved.PDU", "moved");
    QFile::remove(dir.filePath("Table.pef")); // not yet set aside: absent then, and its name stays free
    FileSetCommit::Recover(dir.path());
    EXPECT_EQ(Read("sub/Moved.PDU"), "moved");
    EXPECT_EQ(Read("Main.PDE"), "old main");
    EXPECT_FALSE(StagingExists());
}

} // namespace
