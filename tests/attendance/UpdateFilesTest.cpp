#include "AttendanceTestSupport.h"

#include "writer/UpdateFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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

using UpdateFilesTest = CacheTest;

TEST_F(UpdateFilesTest, RemovesTheUpdateHistoryAndNothingElse)
{
    for (const char* name : {"Update 20260301101010.PDU", "Update 20260302101010.PDU", "notes.pdu", "SchoolConfig.xml",
                             "PAT/a.txt", "DAT/sub/b.txt", "AATP.txt", "aatd2009/c.txt", "ATTP/keep.txt",
                             "sub/old.pdu", "Ardentis.PDE", "Students.pef", ".AATP-hidden"})
        Touch(folder_ + name);
    cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3"));

    UpdateFiles::DeleteUpdateFiles(folder_, QString(), cache_, log_);

    EXPECT_EQ(Entries(folder_), (QStringList{".AATP-hidden", "ATTP/", "ATTP/keep.txt", "Ardentis.PDE", "Attendance/",
                                            "Students.pef", "sub/", "sub/old.pdu"}));
    EXPECT_FALSE(cache_.IsOpen());
    EXPECT_EQ(log_.texts(8),
              (QStringList{"DeleteUpdateFiles: Assigned import folder", "Deleted pdu files",
                           "Changed FileName to SchoolConfig", "Deleted SchoolConfig", "Got Parent Folder",
                           "Appended PAT", "Found PAT Folder", "Deleted PAT Folder", "Reset PDE Folder",
                           "Appended DAT Folder", "Found DAT Folder", "Deleted DAT Folder", "Assigned AATP Iterator",
                           "Iterating AATP Folder", "Deleted AATP Folder", "Assigned AATD Iterator",
                           "Iterating AATP Folder", "Deleted AATP Folder"}));
}

TEST_F(UpdateFilesTest, AnExistingGlobalFolderGetsItsCacheTablesDroppedAndStaysOpen)
{
    const QString global = dir_.path() + "/global/";
    AttendanceCache globalCache(log_);
    globalCache.SetImportFolder(global);
    QDir().mkpath(global);
    ASSERT_TRUE(globalCache.SetAttendanceDatabase(global));
    globalCache.CreateCacheTable(AttendanceTable::Daily);
    globalCache.CreateCacheTable(AttendanceTable::Period);

    UpdateFiles::DeleteUpdateFiles(folder_, global, cache_, log_);

    EXPECT_EQ(cache_.DatabasePath(), global + "Attendance/Attendance.db");
    EXPECT_FALSE(cache_.CacheTableExists(AttendanceTable::Daily));
    EXPECT_FALSE(cache_.CacheTableExists(AttendanceTable::Period));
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
    try {
        UpdateFiles::DeleteUpdateFiles(deep, QString(), cache_, log_);
        FAIL() << "no error raised";
    } catch (const XException& error) {
        const QString text = QString::fromLocal8Bit(error.what());
        EXPECT_TRUE(text.startsWith("Error: Failed while trying to remove PDU Files.\n Please manually remove all .pdu "
                                    "files from the Import Directory, and try extracting again.\nAppended length"))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith("\nExiting Extractor."));
        EXPECT_EQ(log_.entries.back().level, 2);
    }
    EXPECT_FALSE(QFile::exists(deep + "a.pdu")) << "what was deleted before stays deleted";
}
