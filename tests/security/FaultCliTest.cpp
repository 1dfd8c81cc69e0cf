// Faults around a run: a damaged source database, a damaged state or cache in the export folder, an
// export path that cannot be a folder, a file system that fills up or is mounted read-only, an update
// file that cannot be deleted. The program must fail where it cannot go on, say so in an error line
// and the status file, and keep what the previous good run left. The full file system is a limit on
// the size of the files the run may write (RLIMIT_FSIZE), which fails a write just as a full disk
// does and can single out the largest file of a run; the read-only folder is a tmpfs mounted
// read-only, since permissions do not stop root, who runs these tests.

#include "SecurityCli.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QStringList Login = {"--user", "u", "--pwdencode", "7077", "--school", "12"};

// Sets a file's immutable flag, which stops writes even by root, for the life of the object.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& file) : name_(QFile::encodeName(file)) { set_ = Change(true); }
    ~ImmutableFile()
    {
        if (set_)
            Change(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    // False when the file system does not keep the flag (the caller skips its test).
    bool IsSet() const { return set_; }

private:
    bool Change(bool immutable) const
    {
        const int fd = open(name_.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool changed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (changed) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            changed = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno; // for the caller's skip message
        close(fd);
        errno = error;
        return changed;
    }

    QByteArray name_;
    bool set_ = false;
};

// A small tmpfs mounted on a folder for the life of the object: a real file system that fills up
// (ENOSPC), for the faults a size limit per file cannot single out.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const char* options) : target_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        mounted_ = mount("tmpfs", target_.constData(), "tmpfs", 0, options) == 0;
        error_ = errno;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            umount2(target_.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsMounted() const { return mounted_; }
    const char* Error() const { return std::strerror(error_); }

    // Takes all free space but about `keep` bytes with a file of its own.
    bool FillLeaving(qint64 keep) const
    {
        struct statvfs info;
        if (statvfs(target_.constData(), &info) != 0)
            return false;
        const qint64 page = qint64(info.f_frsize);
        const int fd = open((target_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        for (qint64 size = qint64(info.f_bavail) * page - keep; size > 0; size -= page)
            if (posix_fallocate(fd, 0, off_t(size)) == 0)
                break;
        close(fd);
        return true;
    }

private:
    QByteArray target_;
    bool mounted_ = false;
    int error_ = 0;
};

class FaultCliTest : public SecurityCliTest {
protected:
    // A DSN "Copy" on a copy of the sample database that a test may damage.
    void SetUp() override
    {
        SecurityCliTest::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(ARDENTIS_BUILD_DIR "/sampledb/sample.db"), path("copy.db")));
        QFile sample(QStringLiteral(ARDENTIS_BUILD_DIR "/sampledb/odbc.ini"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        QString section = QString::fromUtf8(sample.readAll());
        section.replace(QStringLiteral("[ArdentisSample]"), QStringLiteral("[Copy]"));
        section.replace(QRegularExpression(QStringLiteral("(?m)^Database=.*$")), "Database=" + path("copy.db"));
        QFile ini(path("odbc.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n" + section.toUtf8());
    }

    Result runExport(const QString& out, const QString& mode = QStringLiteral("--all")) const
    {
        return run(QStringList{"run", mode, "--path", out, "--dsn", "Copy"} + Login);
    }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The export folder's files by name, without what every run rewrites for the host (the status
    // files, the finished marker, the copy of the log and the run summary), the lock file, which names the run that
    // holds it, and the files a killed run staged (the next run removes them): what a failed run must
    // leave as it was.
    static QMap<QString, QByteArray> exportState(const QString& out) { return program::ExportState(out); }

    // Moves the last update recorded in the folder's state the given number of days back, so that the
    // next update starts its window there. False when the state cannot be rewritten.
    bool setLastUpdate(const QString& folder, int daysAgo) const
    {
        const QString lastUpdate = QLocale::c().toString(QDate::currentDate().addDays(-daysAgo), "dd-MMM-yyyy");
        QString state = QString::fromLatin1(read(QDir(folder).filePath("SchoolConfig.xml")));
        state.replace(QRegularExpression(QStringLiteral("UpdateDateValue=\"[^\"]*\"")),
                      "UpdateDateValue=\"" + lastUpdate + "\"");
        state.replace(QRegularExpression(QStringLiteral("UpdateDateTimeValue=\"[^\"]*\"")),
                      "UpdateDateTimeValue=\"" + lastUpdate + " 08:00:00\"");
        QFile edited(QDir(folder).filePath("SchoolConfig.xml"));
        return edited.open(QIODevice::WriteOnly) && edited.write(state.toLatin1()) > 0 && edited.flush();
    }

    // The names of the files that differ between two states, or that only one of them holds.
    static QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
    {
        QStringList changed;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()) || after.value(it.key()) != it.value())
                changed.append(it.key());
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!before.contains(it.key()))
                changed.append(it.key());
        return changed;
    }

    // The attendance records of an update file: its data lines, without headers and comments.
    static QList<QByteArray> updateRecords(const QByteArray& update)
    {
        QList<QByteArray> lines;
        for (const QByteArray& line : update.split('\n'))
            if (line.contains('\t') && !line.startsWith("AttStdRef"))
                lines.append(line);
        return lines;
    }

    // The records of the newest update file in an export folder.
    static QList<QByteArray> latestUpdateRecords(const QString& out)
    {
        const QString latest = QDir(out).entryList({"*.PDU"}, QDir::Files, QDir::Name).last();
        return updateRecords(read(QDir(out).filePath(latest)));
    }

    // Runs an SQL script on the copy with the sqlite3 shell.
    void changeTheCopy(const QByteArray& script) const
    {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {path("copy.db")});
        ASSERT_TRUE(shell.waitForStarted());
        shell.write(script);
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished());
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }

    // Empties every table of the copy but the schools, school years and semesters, so that the run
    // writes empty table files and no attendance, and the main file or the update file is the
    // largest file it writes.
    void emptyTheCopy() const
    {
        QProcess list;
        list.start(QStringLiteral("sqlite3"),
                   {path("copy.db"), "SELECT 'DELETE FROM \"' || name || '\";' FROM sqlite_master WHERE type = 'table' "
                                     "AND name NOT IN ('Building_SchoolLevel', 'SchoolYear', 'Semester') AND name NOT LIKE 'sqlite%'"});
        ASSERT_TRUE(list.waitForFinished());
        ASSERT_EQ(list.exitCode(), 0);
        changeTheCopy(list.readAllStandardOutput());
    }

    // A run in which no file may grow beyond limit bytes, as on a file system that is full: writes
    // beyond it fail with EFBIG (SIGXFSZ ignored) instead of ending the process.
    Result runWithFileLimit(const QString& out, const QString& mode, rlim_t limit) const
    {
        return run(QStringList{"run", mode, "--path", out, "--dsn", "Copy"} + Login, [limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{limit, limit};
            setrlimit(RLIMIT_FSIZE, &fsize);
        });
    }

    static void damage(const QString& file)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray start = f.read(4096);
        f.resize(0);
        f.write(start + QByteArray(100, '\x5a'));
    }
};

TEST_F(FaultCliTest, DamagedSourceDatabaseFailsTheRunAndKeepsTheMainFile)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QByteArray mainFile = read(QDir(out).filePath("Ardentis.PDE"));

    damage(path("copy.db"));
    const Result result = runExport(out);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_FALSE(result.out.contains("bridge_complete"));
    EXPECT_EQ(read(QDir(out).filePath("Ardentis.PDE")), mainFile);
}

// Regression: when the source database could not be read, the current school year came out empty,
// the writer took that for changed settings ("Year Changed. Old=3 new=") and deleted the update
// files, the state file and the attendance cache before the run failed, so the next good run
// exported everything as a first run. A school or a year that cannot be read now ends the run
// first (the school is checked first).
TEST_F(FaultCliTest, DamagedSourceDatabaseKeepsTheUpdateHistory)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QMap<QString, QByteArray> before = exportState(out);
    ASSERT_TRUE(before.contains("SchoolConfig.xml"));
    ASSERT_TRUE(before.contains("Attendance/Attendance.db"));

    damage(path("copy.db"));
    const Result result = runExport(out);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(result.out.contains("Could not check the school: ")) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains("error\tExtraction Error\tCould not check the school: ")) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("Bridge Configuration Changed."));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// A database without a current school year is no fault: the run goes on with an empty year, which
// counts as changed settings.
TEST_F(FaultCliTest, NoCurrentSchoolYearIsNotAFault)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    changeTheCopy("UPDATE SchoolYear SET StartDate = '1990-01-01', EndDate = '1990-12-31';");
    const Result result = runExport(out);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(status(out), "Succeeded");
    EXPECT_TRUE(result.out.contains("Year Changed. Old=3 new=")) << result.out.toStdString();
}

TEST_F(FaultCliTest, DamagedStateFileCountsAsAFirstRun)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    damage(QDir(out).filePath("SchoolConfig.xml"));
    EXPECT_EQ(runExport(out).exitCode, 0);
    EXPECT_EQ(status(out), "Succeeded");
    EXPECT_TRUE(read(QDir(out).filePath("SchoolConfig.xml")).startsWith("<SchoolConfig>"));
}

TEST_F(FaultCliTest, ExportPathThatIsAFileFailsWithAnErrorLine)
{
    QFile file(path("export"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const Result result = runExport(path("export"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("error\tfile\tCould not create pde folder: ")) << result.err.toStdString();
}

// Regression: an attendance cache that is not an SQLite database made the update log "Daily
// Attendance Table does not exist, skipping", keep the damaged file and report success, so every
// later update left the cached records out. The file is now set aside, never deleted, the cache is
// rebuilt and the update exports from the school start, as on a first run, with a warning.
TEST_F(FaultCliTest, DamagedAttendanceCacheIsSetAsideAndRebuilt)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QStringList updates = QDir(out).entryList({"*.PDU"}, QDir::Files, QDir::Name);
    ASSERT_EQ(updates.size(), 1);
    const QByteArray firstUpdate = read(QDir(out).filePath(updates.first()));
    const QString cache = QDir(out).filePath("Attendance/Attendance.db");
    const QByteArray garbage(100, '\x5a');
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    const Result result = runExport(out, QStringLiteral("--att"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("warning\tattendance\tThe attendance cache could not be read and was set aside as "))
        << result.out.toStdString();
    EXPECT_TRUE(read(cache).startsWith("SQLite format 3"));
    const QStringList aside = QDir(out + "/Attendance").entryList({"Attendance.db.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Attendance\\.db\\.damaged-\\d{14}$")).match(aside.first()).hasMatch());
    EXPECT_EQ(read(QDir(out).filePath("Attendance/" + aside.first())), garbage);

    // Every record from the school start is exported again, as by the first update.
    EXPECT_FALSE(updateRecords(firstUpdate).isEmpty());
    EXPECT_EQ(latestUpdateRecords(out), updateRecords(firstUpdate));
}

// A cache that cannot be opened at all (here a folder holds its name) is no damaged file to set
// aside: the update fails rather than report success having stored nothing.
TEST_F(FaultCliTest, AttendanceCacheThatCannotBeOpenedFailsTheUpdate)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    ASSERT_TRUE(QFile::remove(QDir(out).filePath("Attendance/Attendance.db")));
    ASSERT_TRUE(QDir().mkpath(QDir(out).filePath("Attendance/Attendance.db/held")));
    const Result result = runExport(out, QStringLiteral("--att"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(result.out.contains("Attendance: the attendance cache could not be opened in ")) << result.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("Attendance/Attendance.db/held")));
}

TEST_F(FaultCliTest, GarbageStateFileCountsAsChangedSettings)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    for (const QByteArray& garbage : {QByteArray(300, '\x5a'), QByteArray("<SchoolConfig><LastDSN LastDSNValue=\"Co"),
                                       QByteArray("\0\0\xff<Other/>", 11)}) {
        QFile file(QDir(out).filePath("SchoolConfig.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        file.close();
        const Result result = runExport(out);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(status(out), "Succeeded");
        EXPECT_TRUE(result.out.contains("Bridge Configuration Changed.")) << garbage.toStdString();
        EXPECT_EQ(QDir(out).entryList({"*.PDU"}, QDir::Files).size(), 1) << "the update history starts over";
        EXPECT_TRUE(read(QDir(out).filePath("SchoolConfig.xml")).startsWith("<SchoolConfig>"));
    }
}

// A file system that fills up while a table file is written. Every file of the previous export,
// its table files included, the update history and the state stay as they were: the destination
// never sees a file of this run.
TEST_F(FaultCliTest, FullFileSystemWhileWritingATableFileKeepsTheMainFileAndTheState)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QMap<QString, QByteArray> before = exportState(out);

    const Result result = runWithFileLimit(out, QStringLiteral("--demo"), 4096);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("log\tError[^\n]*Failed with error \\[[^\n]*\\] while writing file \\[\\w+\\.pef\\]"))
                    .match(QString::fromLatin1(result.out)).hasMatch())
        << result.out.toStdString();
    EXPECT_FALSE(result.out.contains("bridge_complete"));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// The same while the main file is written, the table files (all empty here) having been written.
TEST_F(FaultCliTest, FullFileSystemWhileWritingTheMainFileKeepsThePreviousOne)
{
    emptyTheCopy();
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QMap<QString, QByteArray> before = exportState(out);
    ASSERT_GT(before.value("Ardentis.PDE").size(), 2048);

    const Result result = runWithFileLimit(out, QStringLiteral("--demo"), 1024);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("log\tError[^\n]*Ardentis\\.PDE")).match(QString::fromLatin1(result.out)).hasMatch())
        << result.out.toStdString();
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// The same while the update file is written: the state keeps the last update's date, so the next
// update covers this one's records again.
TEST_F(FaultCliTest, FullFileSystemWhileWritingTheUpdateFileKeepsTheUpdateDate)
{
    emptyTheCopy();
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QByteArray state = read(QDir(out).filePath("SchoolConfig.xml"));
    const QStringList updates = QDir(out).entryList({"*.PDU"}, QDir::Files, QDir::Name);
    ASSERT_EQ(updates.size(), 1);
    const QByteArray update = read(QDir(out).filePath(updates.first()));
    ASSERT_GT(update.size(), 1024);

    const Result result = runWithFileLimit(out, QStringLiteral("--att"), 1024);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("log\tError[^\n]*Update \\d{14}\\.PDU")).match(QString::fromLatin1(result.out)).hasMatch())
        << result.out.toStdString();
    EXPECT_EQ(read(QDir(out).filePath("SchoolConfig.xml")), state);
    EXPECT_EQ(read(QDir(out).filePath(updates.first())), update);
}

// Regression: a cache that could not be written while it was loaded (a full file system, a file
// that cannot be changed) made the load skip every row it could not store, and the update reported
// success and saved a later update date, so the records of the days between the old and the new
// window were never exported. The update now fails and keeps its update date; the next one exports
// exactly what an update without the fault would have.
TEST_F(FaultCliTest, AttendanceCacheThatCannotBeWrittenLosesNoRecord)
{
    const QString source = path("export");
    ASSERT_EQ(runExport(source).exitCode, 0);
    // The last update a month ago, and codes changed three weeks ago: outside the window that an
    // update saved today would start.
    ASSERT_TRUE(setLastUpdate(source, 30));
    const QByteArray state = read(QDir(source).filePath("SchoolConfig.xml"));
    changeTheCopy("UPDATE Student_Absense SET AbsenteeReason_Id = CASE WHEN AbsenteeReason_Id = 3 THEN 4 ELSE 3 END "
                  "WHERE DateAbsent BETWEEN date('now', '-24 days') AND date('now', '-17 days');");

    const auto copyOf = [&](const QString& name) {
        QProcess copy;
        copy.start(QStringLiteral("cp"), {"-a", source, path(name)});
        EXPECT_TRUE(copy.waitForFinished());
        EXPECT_EQ(copy.exitCode(), 0);
        return path(name);
    };
    const QString control = copyOf("control");
    ASSERT_EQ(runExport(control, QStringLiteral("--att")).exitCode, 0);
    const QList<QByteArray> expected = latestUpdateRecords(control);
    ASSERT_FALSE(expected.isEmpty());

    const auto failsAndKeepsTheUpdate = [&](const QString& out, const Result& result, const char* error) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(status(out), "Failed");
        EXPECT_TRUE(result.out.contains("log\tError") && result.out.contains(error)) << result.out.toStdString();
        EXPECT_EQ(read(QDir(out).filePath("SchoolConfig.xml")), state) << "the update date stays";
        EXPECT_EQ(QDir(out).entryList({"*.PDU"}, QDir::Files), QDir(source).entryList({"*.PDU"}, QDir::Files));
    };
    {
        SCOPED_TRACE("full file system");
        const QString out = copyOf("full");
        failsAndKeepsTheUpdate(out, runWithFileLimit(out, QStringLiteral("--att"), 4096), "disk I/O error");
        ASSERT_EQ(runExport(out, QStringLiteral("--att")).exitCode, 0);
        EXPECT_EQ(latestUpdateRecords(out), expected);
    }
    {
        SCOPED_TRACE("cache file that cannot be changed");
        const QString out = copyOf("immutable");
        {
            const ImmutableFile immutable(QDir(out).filePath("Attendance/Attendance.db"));
            if (!immutable.IsSet())
                GTEST_SKIP() << "cannot make a file immutable here: " << std::strerror(errno);
            failsAndKeepsTheUpdate(out, runExport(out, QStringLiteral("--att")), "readonly database");
        }
        ASSERT_EQ(runExport(out, QStringLiteral("--att")).exitCode, 0);
        EXPECT_EQ(latestUpdateRecords(out), expected);
    }
}

// Regression: an error while the changed records were read from the attendance cache was only logged;
// the update went on, stored a later update date and lost those records. Here the period table holds
// a row that makes the read fail (a column computed with an integer overflow), after the daily records
// were written and marked: the update fails, the marks go back, nothing is placed and the update date
// stays, so the next update, the table mended, exports what an update without the fault would have.
TEST_F(FaultCliTest, AttendanceCacheThatCannotBeReadLosesNoRecord)
{
    const QString source = path("export");
    ASSERT_EQ(runExport(source).exitCode, 0);
    const QString cache = QDir(source).filePath("Attendance/Attendance.db");
    const auto changeTheCache = [&](const QByteArray& script) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {cache});
        ASSERT_TRUE(shell.waitForStarted());
        shell.write(script);
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished());
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    };
    changeTheCache("DROP TABLE PERIOD_ATT; CREATE TABLE PERIOD_ATT (stdkey VARCHAR(100), attdate DATETIME, perkey "
                   "VARCHAR(100), reason VARCHAR(100), excused VARCHAR(100), absent VARCHAR(100), tardy VARCHAR(100), "
                   "truant VARCHAR(100), discipline VARCHAR(10), header VARCHAR(100), newcode VARCHAR(100), oldcode "
                   "VARCHAR(100) GENERATED ALWAYS AS (newcode) VIRTUAL, PRIMARY KEY (stdkey, attdate, perkey, header));"
                   "INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode) VALUES ('damaged', '2000-01-01', "
                   "'1', 'AttPerRef', 'X');");
    // The old code of the row 'damaged' made impossible to compute, and possible again.
    const auto oldCodeOfDamaged = [&](const char* from, const char* to) {
        changeTheCache(QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '") + from +
                       "', '" + to + "') WHERE name = 'PERIOD_ATT';");
    };
    const char* computable = "AS (newcode)";
    const char* overflowing = "AS (CASE WHEN stdkey = ''damaged'' THEN abs(-9223372036854775807 - 1) ELSE newcode END)";
    // The last update a month ago, and codes changed three weeks ago, so that the update has daily
    // records to write and mark before it reads the period table. No period records are loaded: the
    // cache could not store them in the altered table.
    ASSERT_TRUE(setLastUpdate(source, 30));
    const QByteArray state = read(QDir(source).filePath("SchoolConfig.xml"));
    changeTheCopy("UPDATE Student_Absense SET AbsenteeReason_Id = CASE WHEN AbsenteeReason_Id = 3 THEN 4 ELSE 3 END "
                  "WHERE DateAbsent BETWEEN date('now', '-24 days') AND date('now', '-17 days');"
                  "DELETE FROM Student_Period_Absense;"); // the period table is only read
    const QString control = path("control");
    QProcess copy;
    copy.start(QStringLiteral("cp"), {"-a", source, control});
    ASSERT_TRUE(copy.waitForFinished());
    ASSERT_EQ(copy.exitCode(), 0);
    const Result controlRun = runExport(control, QStringLiteral("--att"));
    ASSERT_EQ(controlRun.exitCode, 0) << controlRun.err.toStdString();
    const QList<QByteArray> expected = latestUpdateRecords(control);
    ASSERT_FALSE(expected.isEmpty());

    oldCodeOfDamaged(computable, overflowing);
    const QStringList updates = QDir(source).entryList({"*.PDU"}, QDir::Files);
    const Result result = runExport(source, QStringLiteral("--att"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(source), "Failed");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("error\tExtraction Error\tCreateStudentPeriodAttendanceFromDB: the "
                                                  "attendance cache could not be read: [^\n]*integer overflow"))
                    .match(QString::fromLocal8Bit(result.err)).hasMatch())
        << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("bridge_complete"));
    EXPECT_EQ(read(QDir(source).filePath("SchoolConfig.xml")), state) << "the update date stays";
    EXPECT_EQ(QDir(source).entryList({"*.PDU"}, QDir::Files), updates);

    oldCodeOfDamaged(overflowing, computable);
    ASSERT_EQ(runExport(source, QStringLiteral("--att")).exitCode, 0);
    EXPECT_EQ(latestUpdateRecords(source), expected);
}

// Regression: the update file is named by the second, and an update run within the second of the
// one before overwrote that run's update file, whose records the cache already counted as exported.
TEST_F(FaultCliTest, BackToBackUpdatesKeepEachUpdateFile)
{
    emptyTheCopy();
    const QString out = path("export");
    ASSERT_EQ(runExport(out, QStringLiteral("--att")).exitCode, 0);
    ASSERT_EQ(runExport(out, QStringLiteral("--att")).exitCode, 0);
    EXPECT_EQ(QDir(out).entryList({"*.PDU"}, QDir::Files).size(), 2);
}

// An export folder on a file system mounted read-only (chmod stops nobody who runs as root, as
// the tests do): the run fails, tells the host that it could not even write its status, and
// changes nothing.
TEST_F(FaultCliTest, ReadOnlyExportFolderFailsAndTellsTheHost)
{
    const QString out = path("export");
    ASSERT_TRUE(QDir().mkpath(out));
    const QByteArray target = QFile::encodeName(out);
    if (mount("tmpfs", target.constData(), "tmpfs", 0, "size=64m") != 0)
        GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    struct Unmount {
        QByteArray target;
        ~Unmount() { umount2(target.constData(), MNT_DETACH); }
    } unmount{target};

    ASSERT_EQ(runExport(out).exitCode, 0);
    const QMap<QString, QByteArray> before = exportState(out);
    ASSERT_EQ(mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64m"), 0) << std::strerror(errno);

    const Result result = runExport(out);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("error\tStatus File Error\tCould not write the status files in: ")) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("log\tError")) << result.out.toStdString();
    EXPECT_FALSE(result.out.contains("bridge_complete"));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// Regression: a write error behind SchoolConfig.xml (ENOSPC at its flush or rename) left an empty
// SchoolConfig.xml and exit 0; the next update then saw changed settings, deleted the update file
// just written and exported the year again. Here a small file system fills up while the state is
// written (a long global folder makes it the largest file of the run): the run fails, and the
// state, the export and the update history stay as they were.
TEST_F(FaultCliTest, FullFileSystemWhileSavingTheStateKeepsIt)
{
    emptyTheCopy();
    const QString out = path("export");
    const SmallFileSystem disk(out, "size=8m");
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a file system here: " << disk.Error();
    QStringList demo = QStringList{"run", "--all", "--path", out, "--logpath", path("logs"), "--dsn", "Copy"} + Login;
    ASSERT_EQ(run(demo).exitCode, 0);
    demo[1] = QStringLiteral("--demo");
    // A global folder that does not exist changes nothing but the size of the state.
    QByteArray state = read(QDir(out).filePath("SchoolConfig.xml"));
    ASSERT_TRUE(state.contains("GlobalFolderValue=\"\""));
    state.replace("GlobalFolderValue=\"\"", "GlobalFolderValue=\"/no/such/folder/" + QByteArray(40000, 'x') + "\"");
    QFile stateFile(QDir(out).filePath("SchoolConfig.xml"));
    ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
    stateFile.write(state);
    stateFile.close();
    const Result saved = run(demo);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    ASSERT_GT(read(QDir(out).filePath("SchoolConfig.xml")).size(), 40000);

    ASSERT_TRUE(disk.FillLeaving(24 * 1024));
    const QMap<QString, QByteArray> before = exportState(out);
    const Result result = run(demo);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("error\tExtraction Error\t[^\n]*SchoolConfig\\.xml[^\n]*No space left on device"))
                    .match(QString::fromLocal8Bit(result.err)).hasMatch())
        << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("bridge_complete"));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// A file system with no room left at all: the run cannot even mark its status. It says so (Status
// File Error) and runs nothing; the previous status goes rather than have its "Succeeded" read as
// this run's outcome. Before, a full disk left an empty status file and no error line.
TEST_F(FaultCliTest, FullFileSystemGivesAStatusFileErrorNotAnEmptyStatus)
{
    const QString out = path("export");
    const SmallFileSystem disk(out, "size=8m");
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a file system here: " << disk.Error();
    const QStringList arguments =
        QStringList{"run", "--all", "--path", out, "--logpath", path("logs"), "--dsn", "Copy"} + Login;
    ASSERT_EQ(run(arguments).exitCode, 0);
    ASSERT_EQ(status(out), "Succeeded");
    // Removing the finished marker would free room; the host's next command has done that already.
    ASSERT_TRUE(QFile::remove(QDir(out).filePath("finished_bridge.tmp")));
    ASSERT_TRUE(disk.FillLeaving(0));
    const QMap<QString, QByteArray> before = exportState(out);

    const Result result = run(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("error\tStatus File Error\tCould not write the status files in: [^\n]*No space left on device"))
                    .match(QString::fromLocal8Bit(result.err)).hasMatch())
        << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("Data ExtractorStatus.tmp")));
    EXPECT_FALSE(result.out.contains("Starting Execution..."));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// Regression: after SIGTERM, SIGINT or a failure to open files (ulimit -n 20) the status file
// still said that the previous run "Succeeded". A run marks its status Failed before it changes
// anything, and its own outcome replaces that: a run stopped by a signal fails cleanly and says
// why, a killed one leaves its mark, and one short of file descriptors never reads as a success.
TEST_F(FaultCliTest, ARunThatDoesNotFinishNeverLeavesSucceeded)
{
    const QString out = path("export");
    const QStringList arguments = QStringList{"run", "--all", "--path", out, "--dsn", "Copy"} + Login;
    const QString statusFile = QDir(out).filePath("Data ExtractorStatus.tmp");
    const auto outcome = [&] { return QString::fromLatin1(read(statusFile)).section('\t', 1).trimmed(); };
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(run(arguments).exitCode, 0);
        ASSERT_EQ(outcome(), "Succeeded\tSucceeded");
        const QMap<QString, QByteArray> before = exportState(out);
        QProcess process;
        start(process, arguments, environment());
        // Held at its first table, the run gets the signal there.
        QByteArray seen;
        while (!seen.contains("inc_progress\tReading Student Sibling Contacts...") && process.waitForReadyRead(30000))
            seen += process.readAllStandardOutput();
        ASSERT_TRUE(seen.contains("Reading Student Sibling Contacts")) << seen.toStdString();
        const pid_t pid = pid_t(process.processId());
        kill(pid, SIGSTOP);
        kill(pid, signal);
        kill(pid, SIGCONT);
        ASSERT_TRUE(process.waitForFinished(60000));
        if (signal == SIGKILL) {
            EXPECT_EQ(outcome(), "Failed\tExtraction running or interrupted.");
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_EQ(outcome(), "Failed\tFailed on extraction.");
            const QByteArray stopped = QByteArray("The run was stopped by ") + (signal == SIGTERM ? "SIGTERM." : "SIGINT.");
            const QByteArray err = process.readAllStandardError();
            EXPECT_TRUE(err.contains("error\tExtraction Error\t") && err.contains(stopped)) << err.toStdString();
        }
        EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
    }

    // From a limit of file descriptors the run cannot start with to one it completes with.
    int failed = 0;
    for (rlim_t limit = 4; limit <= 16; ++limit) {
        const Result result = run(arguments, [limit] {
            const rlimit files{limit, limit};
            setrlimit(RLIMIT_NOFILE, &files);
        });
        if (result.exitCode == 0) {
            EXPECT_EQ(outcome(), "Succeeded\tSucceeded") << limit;
        } else {
            ++failed;
            EXPECT_FALSE(outcome().startsWith("Succeeded")) << "limit " << limit << ": " << result.err.toStdString();
        }
    }
    EXPECT_GT(failed, 0) << "no limit made the run fail";
}

// One run at a time in an export folder. A second run waits for the folder; when the wait
// (ARDENTIS_LOCK_WAIT seconds) runs out it fails with an error line and changes nothing, not even
// the status files, which belong to the run that has the folder. Given time, it runs after it.
TEST_F(FaultCliTest, ASecondRunWaitsForTheFolderAndGivesUpChangingNothing)
{
    const QString out = path("export");
    const QStringList arguments = QStringList{"run", "--all", "--path", out, "--dsn", "Copy"} + Login;
    ASSERT_EQ(run(arguments).exitCode, 0);
    // The test holds the folder, as a run in progress would, and says so in the lock file.
    const int lock = open(QFile::encodeName(QDir(out).filePath("Ardentis.lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0) << std::strerror(errno);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const QByteArray holder = "process 4242 since 2025-03-14 05:30:00\n";
    ASSERT_EQ(ftruncate(lock, 0), 0);
    ASSERT_EQ(pwrite(lock, holder.constData(), std::size_t(holder.size()), 0), holder.size());
    const auto everyFile = [&out] {
        QMap<QString, QByteArray> found;
        for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(QLatin1String(".log"))) // the day's log is shared: both runs append to it
                found.insert(name, read(QDir(out).filePath(name)));
        return found;
    };
    const QMap<QString, QByteArray> before = everyFile();

    QProcessEnvironment env = environment();
    env.insert("ARDENTIS_LOCK_WAIT", "1");
    const Result busy = run(arguments, env, QByteArray());
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_TRUE(busy.err.contains("error\tExport Folder Busy\tAnother run (process 4242 since 2025-03-14 05:30:00) kept "
                                  "the export folder "))
        << busy.err.toStdString();
    EXPECT_FALSE(busy.out.contains("Starting Execution..."));
    EXPECT_EQ(everyFile(), before);

    env.insert("ARDENTIS_LOCK_WAIT", "120");
    QProcess waiting;
    start(waiting, arguments, env);
    ASSERT_TRUE(waiting.waitForStarted());
    EXPECT_FALSE(waiting.waitForFinished(1500)) << "the run did not wait for the folder";
    close(lock);
    ASSERT_TRUE(waiting.waitForFinished(120000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    EXPECT_EQ(status(out), "Succeeded");
}

// Regression: a command given the folder of a run in progress (the host's `test` or `version` while a
// scheduled run works there) wrote its own "Succeeded" and finished marker over the run's status, so the
// host read a run as finished while it was still writing. The run's status files are left to it; once
// the run is done, commands write theirs as before.
TEST_F(FaultCliTest, CommandsLeaveTheStatusFilesOfARunningRunAlone)
{
    const QString out = path("export");
    const QStringList arguments = QStringList{"run", "--all", "--path", out, "--dsn", "Copy"} + Login;
    ASSERT_EQ(run(arguments).exitCode, 0);
    const QString statusFile = QDir(out).filePath("Data ExtractorStatus.tmp");
    const QString finished = QDir(out).filePath("finished_bridge.tmp");

    QProcess running;
    start(running, arguments, environment());
    QByteArray seen;
    while (!seen.contains("inc_progress\tReading Student Sibling Contacts...") && running.waitForReadyRead(30000))
        seen += running.readAllStandardOutput();
    ASSERT_TRUE(seen.contains("Reading Student Sibling Contacts")) << seen.toStdString();
    const pid_t pid = pid_t(running.processId());
    kill(pid, SIGSTOP); // held in the middle of its export
    const QByteArray runningStatus = read(statusFile);
    ASSERT_TRUE(runningStatus.contains("\tFailed\tExtraction running or interrupted.")) << runningStatus.toStdString();
    ASSERT_FALSE(QFile::exists(finished));

    for (const QStringList& command : {QStringList{"version"}, QStringList{"params", "--group", "school"},
                                       QStringList{"test", "--group", "connection", "--dsn", "Copy", "--user", "u"},
                                       QStringList{"run", "--path", out, "--settings", path("no-such.conf")}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const Result result = run(command + QStringList{"--path", out});
        EXPECT_TRUE(result.out.contains("its status files are left to it.")) << result.out.toStdString();
        EXPECT_EQ(read(statusFile), runningStatus);
        EXPECT_FALSE(QFile::exists(finished));
    }

    kill(pid, SIGCONT);
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_EQ(status(out), "Succeeded");
    ASSERT_TRUE(QFile::remove(finished));
    EXPECT_EQ(run({"version", "--path", out}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(finished));
}

// Regression: --school=99 after a good export of school 12 succeeded, emptied every table file and
// deleted school 12's update files and cache (the unknown school read as changed settings), though
// the school test says "School Not Valid.". A run checks its school first, as that test does.
TEST_F(FaultCliTest, UnknownSchoolFailsAndTouchesNothing)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QMap<QString, QByteArray> before = exportState(out);
    const Result result = run({"run", "--all", "--path", out, "--dsn", "Copy", "--user", "u", "--pwdencode", "7077",
                               "--school", "99"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(result.err.contains("error\tExtraction Error\tSchool Not Valid. The database has no school \"99\"; "
                                    "nothing was exported.\n"))
        << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("Bridge Configuration Changed."));
    EXPECT_EQ(changedFiles(before, exportState(out)), QStringList());
}

// Regression: a --demo run stored its own moment as the update date, so the next --att started 14
// days before it: the year's attendance before that was never exported. Only an export from the
// attendance cache moves the update moment on; a full export alone keeps the one it read.
TEST_F(FaultCliTest, FullExportAloneKeepsTheUpdateMoment)
{
    // A first update in a fresh folder holds every record since the school start.
    const QString control = path("control");
    ASSERT_EQ(runExport(control, QStringLiteral("--att")).exitCode, 0);
    const QList<QByteArray> everything = latestUpdateRecords(control);
    ASSERT_FALSE(everything.isEmpty());

    const QString out = path("export");
    const QString stateFile = QDir(out).filePath("SchoolConfig.xml");
    ASSERT_EQ(runExport(out, QStringLiteral("--demo")).exitCode, 0);
    EXPECT_TRUE(read(stateFile).contains("<UpdateDate UpdateDateValue=\"\"/>")) << read(stateFile).toStdString();
    ASSERT_EQ(runExport(out, QStringLiteral("--att")).exitCode, 0);
    EXPECT_EQ(latestUpdateRecords(out), everything);

    // After an update, a full export leaves the state exactly as it was.
    const QByteArray state = read(stateFile);
    ASSERT_EQ(runExport(out, QStringLiteral("--demo")).exitCode, 0);
    EXPECT_EQ(read(stateFile), state);
}

// An update file that cannot be deleted when changed settings clear the update history: the run
// ends with the cleanup's error, and the state file and the cache, deleted only after the update
// files, are still there for the next attempt.
TEST_F(FaultCliTest, UpdateFileThatCannotBeDeletedEndsTheRun)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QString stuck = QDir(out).filePath("Update 20000101000000.PDU");
    QFile file(stuck);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ImmutableFile immutable(stuck);
    if (!immutable.IsSet())
        GTEST_SKIP() << "cannot make a file immutable here: " << std::strerror(errno);
    // The state of a run on another data source: this run finds the settings changed.
    QByteArray state = read(QDir(out).filePath("SchoolConfig.xml"));
    ASSERT_TRUE(state.contains("LastDSNValue=\"Copy\""));
    state.replace("LastDSNValue=\"Copy\"", "LastDSNValue=\"Other\"");
    QFile stateFile(QDir(out).filePath("SchoolConfig.xml"));
    ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
    stateFile.write(state);
    stateFile.close();
    const QMap<QString, QByteArray> before = exportState(out);

    const Result result = runExport(out);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(status(out), "Failed");
    EXPECT_TRUE(result.out.contains("Error: Failed while trying to remove PDU Files.")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("Exiting Extractor."));
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_EQ(read(QDir(out).filePath("SchoolConfig.xml")), before.value("SchoolConfig.xml"));
    EXPECT_EQ(read(QDir(out).filePath("Attendance/Attendance.db")), before.value("Attendance/Attendance.db"));
    EXPECT_EQ(read(QDir(out).filePath("Ardentis.PDE")), before.value("Ardentis.PDE"));
}

} // namespace
