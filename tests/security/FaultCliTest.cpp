// Faults around a run: a damaged source database, a damaged state or cache in the export folder, an
// export path that cannot be a folder. The program must fail where it cannot go on, say so in the
// status file, and keep what the previous good run left.

#include "SecurityCli.h"

#include <QRegularExpression>

namespace {

const QStringList Login = {"--user", "u", "--pwdencode", "7077", "--school", "12"};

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

// Found by these tests, not yet fixed: when the source database cannot be read, the current school
// year comes out empty ("GetCurrentSchoolYear - Unknown Exception Occured"), the writer takes that
// for changed settings ("Year Changed. Old=3 new="), and deletes the update files, the state file and
// the attendance cache before the run fails. A passing database fault thus throws away the update
// history, and the next good run exports everything as a first run.
TEST_F(FaultCliTest, DISABLED_DamagedSourceDatabaseKeepsTheUpdateHistory)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QByteArray state = read(QDir(out).filePath("SchoolConfig.xml"));
    const QByteArray cache = read(QDir(out).filePath("Attendance/Attendance.db"));
    ASSERT_FALSE(state.isEmpty());

    damage(path("copy.db"));
    EXPECT_EQ(runExport(out).exitCode, 1);
    EXPECT_EQ(read(QDir(out).filePath("SchoolConfig.xml")), state);
    EXPECT_EQ(read(QDir(out).filePath("Attendance/Attendance.db")), cache);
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

// Found by these tests, not yet fixed: an attendance cache that is not an SQLite database makes the
// attendance update log "Daily Attendance Table does not exist, skipping" for both caches, leave the
// damaged file as it is and report success, so every later update leaves the cached records out.
// Sound would be either failing the run or setting the cache up afresh (as on a first run).
TEST_F(FaultCliTest, DISABLED_DamagedAttendanceCacheIsNotASuccessfulUpdate)
{
    const QString out = path("export");
    ASSERT_EQ(runExport(out).exitCode, 0);
    const QString cache = QDir(out).filePath("Attendance/Attendance.db");
    ASSERT_TRUE(QFile::exists(cache));
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\x5a'));
    file.close();

    const Result result = runExport(out, QStringLiteral("--att"));
    const bool rebuilt = read(cache).startsWith("SQLite format 3");
    EXPECT_TRUE(result.exitCode == 1 || rebuilt) << "exit code " << result.exitCode;
}

} // namespace
