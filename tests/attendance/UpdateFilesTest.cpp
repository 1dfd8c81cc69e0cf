#include "AttendanceTestSupport.h"

#include "foundation/FileSetCommit.h"
#include "writer/UpdateFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace {

void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Every file and folder below root, relative, folders ending in "/".
QStringList Entries(const QString& root)
{
    QStringList list;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        list.append(QDir(root).relativeFilePath(path) + (QFileInfo(path).isDir() ? "/" : ""));
    }
    list.sort();
    return list;
}

} // namespace

// Every file below root with its bytes, relative, the staging folder left out.
QMap<QString, QByteArray> Contents(const QString& root)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        QFile file(path);
        if (!name.startsWith(".pending/") && file.open(QIODevice::ReadOnly))
            found.insert(name, file.readAll());
    }
    return found;
}

class UpdateFilesTest : public CacheTest
{
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        history_.SetFolder(folder_);
        for (const char* name : {"Update 20260301101010.PDU", "Update 20260302101010.PDU", "notes.pdu",
                                 "SchoolConfig.xml", "PAT/a.txt", "DAT/sub/b.txt", "AATP.txt", "aatd2009/c.txt",
                                 "ATTP/keep.txt", "sub/old.pdu", "Ardentis.PDE", "Students.pef", ".AATP-hidden"})
            Touch(folder_ + name);
        cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3"));
    }

    FileSetCommit history_;
};

// The history leaves the folder when the run begins and is deleted when the run's files go in place.
TEST_F(UpdateFilesTest, TakesTheUpdateHistoryOutAndDeletesItAtTheCommit)
{
    const QStringList kept = {".AATP-hidden", "ATTP/", "ATTP/keep.txt", "Ardentis.PDE", "Attendance/",
                              "Students.pef", "sub/", "sub/old.pdu"};
    UpdateFiles::DeleteUpdateFiles(folder_, QString(), cache_, history_, log_);

    EXPECT_EQ(Entries(folder_).filter(QRegularExpression("^(?!\\.pending/)")), kept);
    EXPECT_TRUE(QFile::exists(folder_ + ".pending/history/Attendance/Attendance.db"));
    EXPECT_FALSE(cache_.IsOpen());
    EXPECT_EQ(log_.texts(8),
              (QStringList{"DeleteUpdateFiles: Assigned import folder", "Deleted pdu files",
                           "Changed FileName to SchoolConfig", "Deleted SchoolConfig", "Got Parent Folder",
                           "Appended PAT", "Found PAT Folder", "Deleted PAT Folder", "Reset PDE Folder",
                           "Appended DAT Folder", "Found DAT Folder", "Deleted DAT Folder", "Assigned AATP Iterator",
                           "Iterating AATP Folder", "Deleted AATP Folder", "Assigned AATD Iterator",
                           "Iterating AATP Folder", "Deleted AATP Folder"}));
    history_.Commit();
    EXPECT_EQ(Entries(folder_), kept);
}

// A run that fails, or is killed and recovered at the next start, gets every file of the history back
// byte for byte; the cache and journal it made in the meantime give way to the old cache.
TEST_F(UpdateFilesTest, ARunThatDoesNotCommitGetsTheHistoryBack)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "recovered at the next start" : "abandoned");
        cache_.CloseAttendanceDatabase();
        const QMap<QString, QByteArray> before = Contents(folder_);
        ASSERT_TRUE(before.contains("Attendance/Attendance.db"));
        UpdateFiles::DeleteUpdateFiles(folder_, QString(), cache_, history_, log_);
        ASSERT_TRUE(cache_.SetAttendanceDatabase(folder_));
        cache_.CreateCacheTable(AttendanceTable::Daily);
        cache_.UpdateRow(AttendanceTable::Daily, Daily("8", "2026-03-03", "4"));
        Touch(folder_ + "Attendance/Attendance.db-journal");
        cache_.CloseAttendanceDatabase();
        if (killed) {
            FileSetCommit::Recover(folder_);
            history_.SetFolder(folder_); // the next run's commit
        } else {
            history_.Discard();
        }
        EXPECT_EQ(Contents(folder_), before);
        EXPECT_FALSE(QDir(folder_ + ".pending").exists());
    }
}

// The global folder's tables are dropped in the run's transaction: they are gone for the run, come
// back when it fails, and are gone for good once it commits.
TEST_F(UpdateFilesTest, AnExistingGlobalFolderGetsItsCacheTablesDroppedAtTheCommit)
{
    const QString global = dir_.path() + "/global/";
    const auto globalTables = [&] {
        AttendanceCache globalCache(log_);
        globalCache.SetImportFolder(global);
        QDir().mkpath(global);
        EXPECT_TRUE(globalCache.SetAttendanceDatabase(global));
        globalCache.CreateCacheTable(AttendanceTable::Daily);
        globalCache.CreateCacheTable(AttendanceTable::Period);
    };
    globalTables();
    for (const bool commits : {false, true}) {
        SCOPED_TRACE(commits ? "committed" : "abandoned");
        UpdateFiles::DeleteUpdateFiles(folder_, global, cache_, history_, log_);
        EXPECT_EQ(cache_.DatabasePath(), global + "Attendance/Attendance.db");
        EXPECT_FALSE(cache_.CacheTableExists(AttendanceTable::Daily));
        EXPECT_FALSE(cache_.CacheTableExists(AttendanceTable::Period));
        cache_.CommitLoads(); // as at the end of a run: the drops wait for the commit
        if (commits)
            history_.Commit([&] { cache_.CommitExport(); });
        else
            cache_.CloseAttendanceDatabase(), history_.Discard();
        cache_.CloseAttendanceDatabase();
        ASSERT_TRUE(cache_.SetAttendanceDatabase(global));
        EXPECT_EQ(cache_.CacheTableExists(AttendanceTable::Daily), !commits);
        EXPECT_EQ(cache_.CacheTableExists(AttendanceTable::Period), !commits);
        cache_.CloseAttendanceDatabase();
    }
}

TEST_F(UpdateFilesTest, AFailureEndsTheCleanupWithTheCombinedText)
{
    // A folder whose path leaves no room for the state file's name.
    QString deep = folder_;
    while (deep.size() < 250)
        deep += "d";
    deep += "/";
    ASSERT_TRUE(QDir().mkpath(deep));
    Touch(deep + "a.pdu");
    history_.SetFolder(deep);
    try {
        UpdateFiles::DeleteUpdateFiles(deep, QString(), cache_, history_, log_);
        FAIL() << "no error raised";
    } catch (const XException& error) {
        const QString text = QString::fromLocal8Bit(error.what());
        EXPECT_TRUE(text.startsWith("Error: Failed while trying to remove PDU Files.\n Please manually remove all .pdu "
                                    "files from the Import Directory, and try extracting again.\nAppended length"))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith("\nExiting Extractor."));
        EXPECT_EQ(log_.entries.back().level, 2);
    }
    history_.Discard();
    EXPECT_TRUE(QFile::exists(deep + "a.pdu")) << "nothing is lost when the cleanup fails";
}
