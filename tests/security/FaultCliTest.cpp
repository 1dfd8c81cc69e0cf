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
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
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
    // files, the finished marker and the copy of the log) and the lock file, which names the run
    // that holds it: what a failed run must leave as it was.
    static QMap<QString, QByteArray> exportState(const QString& out)
    {
        QMap<QString, QByteArray> state;
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString name = QDir(out).relativeFilePath(file);
            if (!name.endsWith(QLatin1String(".tmp")) && !name.endsWith(QLatin1String(".log")) &&
                name != QLatin1String("Ardentis.lock"))
                state.insert(name, read(file));
        }
        return state;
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
    const QString lastUpdate = QLocale::c().toString(QDate::currentDate().addDays(-30), "dd-MMM-yyyy");
    QString state = QString::fromLatin1(read(QDir(source).filePath("SchoolConfig.xml")));
    state.replace(QRegularExpression(QStringLiteral("UpdateDateValue=\"[^\"]*\"")), "UpdateDateValue=\"" + lastUpdate + "\"");
    state.replace(QRegularExpression(QStringLiteral("UpdateDateTimeValue=\"[^\"]*\"")),
                  "UpdateDateTimeValue=\"" + lastUpdate + " 08:00:00\"");
    QFile edited(QDir(source).filePath("SchoolConfig.xml"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(state.toLatin1());
    edited.close();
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
        EXPECT_EQ(read(QDir(out).filePath("SchoolConfig.xml")), state.toLatin1()) << "the update date stays";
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
