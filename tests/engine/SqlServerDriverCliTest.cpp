// The whole program through the test ODBC driver that behaves as the SQL Server drivers do (tests/support):
// errors from a fetch after the execute succeeded, one active result per connection, long data in short
// pieces, the characters of the login; and a sample database locked by another process.
#include "EngineCliHarness.h"

#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>

using namespace enginecli;

namespace {

// A private odbc.ini in the test's folder with the fixture's DSN "ArdentisSample" on the same database, but
// through the imitating driver with the given switches (keys of tests/support/sqlserver_driver.c). The DSN
// keeps its name, so that a run through it reads as the same configuration as a run of the fixture.
void WriteImitationDsn(const QString& folder, const QByteArray& switches)
{
    QByteArray ini = ReadFile(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/odbc.ini"));
    ini.replace("Driver=SQLite3", "Driver=" ARDENTIS_SQLSERVER_DRIVER);
    QFile file(folder + "/odbc.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini + switches);
}

// The files of an export folder by name, without the records of the runs (program::IsRunRecord).
QMap<QString, QByteArray> FolderState(const QString& folder)
{
    return program::ExportState(folder);
}

void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

QStringList Lines(const QStringList& lines, const QString& prefix)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

// One export of the sample school, made once: the state a failing run must leave as it was.
class DriverFaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        base_ = new QTemporaryDir;
        ASSERT_EQ(RunProgram(RunArguments(base_->path() + "/out", {"--all"}), base_->path()).exitCode, 0);
    }
    static void TearDownTestSuite()
    {
        delete base_;
        base_ = nullptr;
    }
    static QTemporaryDir* base_;
    QTemporaryDir dir_;
};

QTemporaryDir* DriverFaults::base_ = nullptr;

} // namespace

// A fetch error of the driver, put on the statements holding a text.
struct FetchFault
{
    const char* name;
    const char* mode;
    const char* fault; // FetchFail: statement text | row | SQLSTATE
};

// A fetch that fails after the execute succeeded (a dropped link, a deadlock victim, a time-out) fails the
// run: exit code 1, "Failed", an error line with the driver's state, the driver's message in the log at
// error level, and the previous export, update files, attendance cache and state exactly as they were.
void ExpectTheRunFailsAndChangesNothing(const QString& base, const QString& work, const FetchFault& c)
{
    SCOPED_TRACE(c.name);
    const QString folder = work + "/" + c.name;
    const QString out = folder + "/out";
    CopyFolder(base, out);
    const QMap<QString, QByteArray> before = FolderState(out);
    WriteImitationDsn(folder, QByteArray("FetchFail=") + c.fault + "\n");
    const QString state = QString::fromLatin1(c.fault).section('|', 2);

    const Result result = RunProgram(RunArguments(out, {c.mode}), folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.has("bridge_complete"));
    ASSERT_EQ(Lines(result.err, "error\tExtraction Error\t").size(), 1) << result.err.join('\n').toStdString();
    EXPECT_TRUE(Lines(result.err, "error\t").first().contains("[" + state + "]"));
    EXPECT_TRUE(ReadFile(out + "/Data ExtractorStatus.tmp").contains("\tFailed\t"));
    const QStringList logs = QDir(out).entryList({"*.log"}, QDir::Files);
    ASSERT_FALSE(logs.isEmpty());
    const QByteArray log = ReadFile(out + "/" + logs.first());
    EXPECT_TRUE(log.contains("Error         ODBCDataAccess::ReadRows: While reading the rows of the query: [" +
                             state.toLatin1() + "] [Microsoft][ODBC Driver 18 for SQL Server]"));
    EXPECT_TRUE(FolderState(out) == before) << "the failed run changed the export folder";
}

TEST_F(DriverFaults, AFetchErrorOfATableALookupOrAnAttendanceLoadFailsTheRun)
{
    for (const FetchFault& c : {FetchFault{"table", "--all", "S.\"UniversalStudentID\"|5|08S01"},
                                FetchFault{"lookup table", "--all", "FROM \"Grade\" G|2|40001"},
                                FetchFault{"attendance load", "--att", "FROM \"Student_Absense\" ATT|1|HYT00"}})
        ExpectTheRunFailsAndChangesNothing(base_->path() + "/out", dir_.path(), c);
}

// The routines that walk their rows themselves: the calendar, the section schedule, the photos.
TEST_F(DriverFaults, AFetchErrorOfARoutineWithItsOwnLoopFailsTheRun)
{
    for (const FetchFault& c : {FetchFault{"calendar", "--demo", "FROM DetermineCycleDay(|1|08S01"},
                                FetchFault{"section schedule", "--demo", "D.\"CycleDayString\"|2|40001"},
                                FetchFault{"photos", "--demo", "S.\"StudentID\", H.\"Img_Data\"|3|HYT00"}})
        ExpectTheRunFailsAndChangesNothing(base_->path() + "/out", dir_.path(), c);
}

// The host's set-up queries answer a fetch error with their failure line, never with a list cut short or a
// school that reads as unknown without a word in the log.
TEST_F(DriverFaults, HostQueriesAnswerAFetchErrorWithTheirFailureLine)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        const char* fault;
        QString answer;
        QString listPrefix;
    };
    const Case cases[] = {
        {"school list", {"params", "--paramkey", "school"}, "FROM \"Building\" B|2|08S01",
         "warning\tLoading Schools Failed\tLoading Schools failed.  Consult the logs to discover what the problem is.",
         "school_list\t"},
        {"teacher list", {"params", "--paramkey", "teacher", "--school", "12"},
         "FROM \"Faculty\" F, \"FacultyBuildingSchoolLevel\" S, \"Person\" P|2|40001",
         "warning\tparamkey\tLoading Bridgelist failed.  Consult the logs to discover what the problem is.",
         "bridgelist\t"},
        {"school test", {"test", "--group", "school", "--school", "12"}, "WHERE SL.\"ID\" = '12'|1|HYT00",
         "test\tschool\tfail\tSchool Not Valid.", "test\tschool\tsuccess"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir_.path() + "/" + c.name;
        QDir().mkpath(folder);
        WriteImitationDsn(folder, QByteArray("FetchFail=") + c.fault + "\n");
        const Result result = RunProgram(c.arguments + Connection(), folder);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.has(c.answer)) << result.out.join('\n').toStdString();
        EXPECT_TRUE(Lines(result.out, c.listPrefix).isEmpty());
        const QString state = QString::fromLatin1(c.fault).section('|', 2);
        EXPECT_FALSE(Lines(result.out, "log\tError").filter("[" + state + "]").isEmpty());
    }
}

// With one active result per connection (SQL Server without MARS) and long data in short pieces without a
// total, the whole export and the host's queries give what the SQLite driver gives: every table file and
// every photo byte for byte.
TEST_F(DriverFaults, OneActiveResultAndShortPiecesGiveTheSameExport)
{
    WriteImitationDsn(dir_.path(), "MarsOff=1\nShortPieces=1\n");
    const QString out = dir_.path() + "/out";
    const Result run = RunProgram(RunArguments(out, {"--all"}), dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.join('\n').toStdString();
    EXPECT_TRUE(run.out.filter("Connection is busy").isEmpty()) << "a statement ran beside an open result";
    const QMap<QString, QByteArray> expected = FolderState(base_->path() + "/out");
    const QMap<QString, QByteArray> actual = FolderState(out);
    int compared = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!it.key().endsWith(".pef") && !it.key().endsWith(".jpg"))
            continue;
        ++compared;
        EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
    }
    EXPECT_GT(compared, 40);

    for (const QStringList& query : {QStringList{"test", "--group", "school", "--school", "12"},
                                     QStringList{"params", "--paramkey", "teacher", "--school", "12"},
                                     QStringList{"params", "--paramkey", "school"}}) {
        SCOPED_TRACE(query.join(' ').toStdString());
        const Result plain = RunProgram(query + Connection(), base_->path());
        const Result imitation = RunProgram(query + Connection(), dir_.path());
        EXPECT_EQ(plain.exitCode, 0);
        EXPECT_EQ(imitation.exitCode, 0);
        EXPECT_EQ(imitation.protocol(), plain.protocol());
        EXPECT_TRUE(imitation.out.filter("Connection is busy").isEmpty());
    }
}

// The encoded password's character codes are those of the files' code page, and reach the driver's connect
// call as those characters ("}" and ";" included, which would end a connection-string value); the database
// after the DSN is selected as the current catalog.
TEST_F(DriverFaults, ThePasswordReachesTheDriverAsTheHostMeantIt)
{
    struct Case
    {
        const char* codePage;
        const char* password; // the characters the driver must see, UTF-8
    };
    // E4 7D 3B 80 A3: ä } ; € and, by the code page, £ or Ł.
    for (const Case& c : {Case{"", "\xC3\xA4};\xE2\x82\xAC\xC2\xA3"}, Case{"WINDOWS-1250", "\xC3\xA4};\xE2\x82\xAC\xC5\x81"}}) {
        SCOPED_TRACE(c.codePage);
        const QString login = dir_.path() + "/login.txt";
        QFile::remove(login);
        WriteImitationDsn(dir_.path(), "LoginFile=" + login.toUtf8() + "\n");
        qputenv("ARDENTIS_CODEPAGE", c.codePage);
        const Result result = RunProgram({"test", "--group", "connection", "--dsn", "ArdentisSample;Schul}db", "--user",
                                          "lehrer", "--pwdencode", "E47D3B80A3"},
                                         dir_.path());
        qunsetenv("ARDENTIS_CODEPAGE");
        EXPECT_TRUE(result.has("test\tconnection\tsuccess\tConnection Successful."));
        EXPECT_EQ(ReadFile(login),
                  "SQLConnectW\nUID=lehrer\nPWD=" + QByteArray(c.password) + "\nCURRENT_CATALOG=Schul}db\n");
    }
}

// A code page the files cannot use stops every command before anything is read or written.
TEST_F(DriverFaults, ACodePageThatCannotBeUsedIsRefused)
{
    qputenv("ARDENTIS_CODEPAGE", "UTF-8");
    const QString out = dir_.path() + "/out";
    const Result result = RunProgram(RunArguments(out, {"--all"}), dir_.path());
    qunsetenv("ARDENTIS_CODEPAGE");
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.err.size(), 1) << result.err.join('\n').toStdString();
    EXPECT_TRUE(result.err.first().startsWith("error\tCode Page\tCode page \"UTF-8\" (ARDENTIS_CODEPAGE) cannot be used"));
    EXPECT_FALSE(QFile::exists(out + "/Ardentis.PDE"));
    EXPECT_TRUE(ReadFile(out + "/Data ExtractorStatus.tmp").contains("\tFailed\t"));
}

// A sample database locked by another process (an exclusive SQLite lock, a short driver time-out) fails the
// run with the driver's reason: the check for the first table is an error, not a table that is missing.
TEST_F(DriverFaults, ASourceLockedByAnotherProcessFailsTheRun)
{
    const QString copy = CopyPath(dir_.path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/sample.db"), copy));
    QByteArray ini = ReadFile(QStringLiteral(SAMPLEDB_FIXTURE_DIR "/odbc.ini"));
    ini.replace("[ArdentisSample]", "[Locked]").replace(SAMPLEDB_FIXTURE_DIR "/sample.db", copy.toUtf8());
    ini.replace("Timeout=100000", "Timeout=200");
    QFile file(dir_.path() + "/odbc.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    file.close();

    QProcess holder;
    holder.start("/usr/bin/python3",
                 {"-c", "import sqlite3, sys\n"
                        "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                        "db.execute('BEGIN EXCLUSIVE')\n"
                        "print('locked', flush=True)\n"
                        "sys.stdin.read()\n",
                  copy});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    const QString out = dir_.path() + "/out";
    const Result result = RunProgram(RunArguments(out, {"--all"}, "Locked"), dir_.path());
    holder.closeWriteChannel();
    holder.waitForFinished();
    EXPECT_EQ(result.exitCode, 1);
    const QStringList errors = Lines(result.err, "error\tExtraction Error\t");
    ASSERT_EQ(errors.size(), 1) << result.err.join('\n').toStdString();
    EXPECT_TRUE(errors.first().contains("locked")) << errors.first().toStdString();
    EXPECT_TRUE(Lines(result.out, "log\t").filter("Table does not exist").isEmpty());
    EXPECT_FALSE(QFile::exists(out + "/Ardentis.PDE"));
}

// Photo names follow the files' code page too: a student number with characters Windows-1252 lacks names
// its photo with their best fit or "?".
TEST_F(DriverFaults, PhotoNamesFollowTheCodePage)
{
    const QString dsn = AlteredSample(dir_.path(), "UPDATE Student SET StudentID = '\xC5\x81\xE6\x9D\x8E\xC3\xA9-34' WHERE ID = 34;");
    const QString out = dir_.path() + "/out";
    ASSERT_EQ(RunProgram(RunArguments(out, {"--demo"}, dsn), dir_.path()).exitCode, 0);
    EXPECT_TRUE(QFile::exists(out + QString::fromUtf8("/Extracted Photos/Students/L?\xC3\xA9-34.jpg")));
}

// Regression: changed settings made a run delete the update history (the update files, the state, the
// attendance cache and the destination's work folders) when it began, so a run that then failed or was
// killed had lost it. The history now stays until the run's files go in place: a run that fails half-way
// (a fetch error) or is killed (SIGKILL; the next start puts it back) leaves every file of it byte for byte;
// a run that succeeds removes it as before.
TEST_F(DriverFaults, ChangedSettingsKeepTheUpdateHistoryUntilTheRunSucceeds)
{
    const QString out = dir_.path() + "/out";
    CopyFolder(base_->path() + "/out", out);
    const QStringList workFiles = {"PAT/p.txt", "DAT/d.txt", "AATP1.txt", "AATD2/x.txt"};
    for (const QString& name : workFiles) {
        QDir().mkpath(QFileInfo(out + "/" + name).path());
        QFile file(out + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("work") == 4);
    }
    // A global folder whose cache holds a record of its own: the run drops its tables.
    const QString global = dir_.path() + "/global";
    QDir().mkpath(global + "/Attendance");
    ASSERT_TRUE(QFile::copy(out + "/Attendance/Attendance.db", global + "/Attendance/Attendance.db"));
    const auto globalMarker = [&] {
        QProcess shell;
        shell.start("sqlite3", {global + "/Attendance/Attendance.db", "SELECT count(*) FROM DAILY_ATT WHERE stdkey = 'marker'"});
        shell.waitForFinished();
        return shell.readAllStandardOutput().trimmed() + shell.readAllStandardError().trimmed();
    };
    QProcess insert;
    insert.start("sqlite3", {global + "/Attendance/Attendance.db",
                             "INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode, oldcode) VALUES "
                             "('marker', '2000-01-01', 'Day', 'AttTimeFrameRef', '3', '3')"});
    ASSERT_TRUE(insert.waitForFinished() && insert.exitCode() == 0);
    ASSERT_EQ(globalMarker(), "1");
    // The state of a run on another data source: this run finds the settings changed.
    QString state = QString::fromLatin1(ReadFile(out + "/SchoolConfig.xml"));
    state.replace(QRegularExpression("LastDSNValue=\"[^\"]*\""), "LastDSNValue=\"Other\"");
    state.replace(QRegularExpression("GlobalFolderValue=\"[^\"]*\""), "GlobalFolderValue=\"" + global + "\"");
    QFile stateFile(out + "/SchoolConfig.xml");
    ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
    stateFile.write(state.toLatin1());
    stateFile.close();
    const QMap<QString, QByteArray> before = FolderState(out);
    const QStringList oldUpdates = QDir(out).entryList({"*.PDU"}, QDir::Files);
    ASSERT_FALSE(oldUpdates.isEmpty());
    ASSERT_TRUE(before.contains("Attendance/Attendance.db"));

    {
        SCOPED_TRACE("a fetch error half-way");
        WriteImitationDsn(dir_.path(), "FetchFail=FROM \"Student_Absense\" ATT|3|08S01\n");
        const Result result = RunProgram(RunArguments(out, {"--all"}), dir_.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.out.filter("Bridge Configuration Changed.").isEmpty());
        EXPECT_FALSE(result.out.filter("Reading Student Daily Attendance").isEmpty()) << "the run failed too early";
        EXPECT_TRUE(FolderState(out) == before) << "the failed run changed the update history";
        EXPECT_EQ(globalMarker(), "1") << "the global folder's tables were dropped";
    }
    {
        SCOPED_TRACE("a killed run");
        WriteImitationDsn(dir_.path(), "");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path() + "/home");
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("ODBCINI", dir_.path() + "/odbc.ini");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral(ARDENTIS_BINARY), RunArguments(out, {"--all"}));
        QByteArray seen;
        while (!seen.contains("Reading Student Sibling Contacts") && process.waitForReadyRead(30000))
            seen += process.readAllStandardOutput();
        ASSERT_TRUE(seen.contains("Bridge Configuration Changed.")) << seen.toStdString();
        process.kill();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_TRUE(QFileInfo::exists(out + "/.pending/history/SchoolConfig.xml")) << "set aside, not deleted";
        // The next start puts the history back; this one then stops at its unknown school.
        const Result next = RunProgram(RunArguments(out, {"--all", "--school", "99"}), dir_.path());
        EXPECT_EQ(next.exitCode, 1);
        EXPECT_TRUE(FolderState(out) == before) << "the recovery did not give the update history back";
        EXPECT_EQ(globalMarker(), "1") << "the global folder's tables were dropped";
    }
    {
        SCOPED_TRACE("a run that succeeds");
        const Result result = RunProgram(RunArguments(out, {"--all"}), dir_.path());
        ASSERT_EQ(result.exitCode, 0) << result.err.join('\n').toStdString();
        for (const QString& name : workFiles + oldUpdates + QStringList{"PAT", "DAT", "AATD2", ".pending"})
            EXPECT_FALSE(QFileInfo::exists(out + "/" + name)) << name.toStdString();
        EXPECT_EQ(QDir(out).entryList({"*.PDU"}, QDir::Files).size(), 1);
        EXPECT_EQ(globalMarker(), "0") << "the global folder's tables were not dropped";
        EXPECT_TRUE(ReadFile(out + "/SchoolConfig.xml").contains("LastDSNValue=\"" + Dsn.toLatin1() + "\""));
    }
}
