// The program killed (SIGKILL) or stopped (SIGTERM, SIGINT) at random moments of its runs, and while it
// puts its files in place, each time followed by a normal run, on a small sample school whose
// attendance changes before every pair of runs; and two runs started together on one export folder.
// What the destination and the next run rely on must survive every case: the folder holds one run's
// complete set of files (the main file complete, every table file from the same run), the school
// configuration parses, the attendance cache is intact, and every attendance change reaches a
// complete update file.
#include "tests/support/ProgramRun.h"

#include "libraries/sqlitewrapper/cpp/database.h"
#include "libraries/sqlitewrapper/cpp/query.h"

#include <QDate>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>
#include <iostream>
#include <random>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Kills per kind of run; CI may lower it (ARDENTIS_CRASH_KILLS), the default is the full loop.
int KillCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ARDENTIS_CRASH_KILLS", &ok);
    return ok && count > 0 ? count : 50;
}

// Stops (SIGTERM and SIGINT taking turns) per kind of run: fewer, since a stopped run is a clean failure.
int StopCount()
{
    return std::max(1, KillCount() * 2 / 5);
}

// Attendance records the test owns: inserted on one school day into the sample, their codes changed
// between runs.
constexpr int TrackedStudents = 8;
constexpr int FirstTrackedId = 800000;
constexpr int TrackedSection = 1;

struct Change
{
    QString key; // student|date(|section) as the update file writes it
    QString code;
    int iteration;
};

class CrashLoopTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        const QString sample = root() + "/sample";
        QProcess make;
        make.start(QStringLiteral(MAKE_SAMPLE), {sample, "--students", "20"});
        ASSERT_TRUE(make.waitForFinished(120000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        ini_ = sample + "/odbc.ini";
        source_.Open((sample + "/sample.db").toStdString());
        exportFolder_ = root() + "/export";
        TrackStudents();
        MarkGeneration(0);
    }

    // A text that a run writes into the third table file of the full export (Students.pef) and into
    // the last (ReasonCodes.pef): the two files of one run carry the same generation.
    void MarkGeneration(int generation)
    {
        Execute(QStringLiteral("UPDATE Person SET LastName = 'Gen%1' WHERE ID = (SELECT Person_ID FROM Student WHERE ID = %2);"
                               "UPDATE AttendanceHowExcused SET Text = 'Gen%1' WHERE ID = (SELECT MIN(ID) FROM AttendanceHowExcused);")
                    .arg(generation)
                    .arg(tracked_.value(0)));
    }

    // The generation a table file of the export folder carries; -1 when it has none.
    int Generation(const QString& table) const
    {
        const auto match = QRegularExpression("\\tGen(\\d+)\\t|\\tGen(\\d+)\\r").match(QString::fromLatin1(readFile(exportFolder_ + "/" + table)));
        return match.hasMatch() ? (match.captured(1) + match.captured(2)).toInt() : -1;
    }

    // Students enrolled in school 12 today without other attendance on the tracked day (yesterday, the
    // first day every update window covers) get one absence and one period absence there.
    void TrackStudents()
    {
        const QDate today = QDate::currentDate();
        day_ = today.addDays(-1).toString(Qt::ISODate);
        sqlite::Query students(source_, QStringLiteral(
            "SELECT Student_ID AS v FROM StudentEnrollment WHERE Building_SchoolLevel_ID = 12 AND StartDate <= '%1'"
            " AND (EndDate >= '%1' OR EndDate IS NULL) AND Student_ID NOT IN (SELECT Student_Id FROM Student_Absense"
            " WHERE DateAbsent LIKE '%2%' UNION SELECT Student_Id FROM Student_LateArrival WHERE TimeIn LIKE '%2%'"
            " UNION SELECT Student_Id FROM Student_EarlyDismissal WHERE TimeOut LIKE '%2%' UNION SELECT Student_Id"
            " FROM Student_Period_Absense WHERE DateAbsent LIKE '%2%') GROUP BY Student_ID ORDER BY Student_ID LIMIT %3")
                                               .arg(today.toString(Qt::ISODate), day_)
                                               .arg(TrackedStudents)
                                               .toStdString());
        while (students.Step())
            tracked_.append(QString::fromUtf8(students.StringColumn("v")));
        ASSERT_EQ(tracked_.size(), TrackedStudents);
        for (int i = 0; i < tracked_.size(); ++i) {
            Execute(QStringLiteral("INSERT INTO Student_Absense VALUES (%1, %2, '%3', 3, NULL);"
                                   "INSERT INTO Student_Period_Absense VALUES (%1, %2, '%3', %4, 3);")
                        .arg(FirstTrackedId + i)
                        .arg(tracked_[i], day_)
                        .arg(TrackedSection));
            codes_.append(3);
        }
    }

    void Execute(const QString& sql) { source_.Execute(sql.toStdString()); }

    QString Exported(const QString& student, bool period) const
    {
        const QString date = QDate::fromString(day_, Qt::ISODate).toString("MM/dd/yyyy");
        return student + "|" + date + (period ? "|" + QString::number(TrackedSection) : QString());
    }

    // One tracked record gets a code it does not hold now, the same as a user correcting a record.
    void ChangeAttendance(std::mt19937& random, int iteration)
    {
        const int which = int(random() % tracked_.size());
        const bool period = random() % 2 == 1;
        int& code = codes_[which];
        code = 3 + (code - 3 + 1 + int(random() % 5)) % 6; // school 12's codes are 3..8
        Execute(QStringLiteral("UPDATE %1 SET AbsenteeReason_Id = %2 WHERE ID = %3")
                    .arg(period ? "Student_Period_Absense" : "Student_Absense")
                    .arg(code)
                    .arg(FirstTrackedId + which));
        changes_.append({Exported(tracked_[which], period), QString::number(code), iteration});
    }

    QStringList Arguments(const QString& kind, const QString& school = QStringLiteral("12"),
                          const QString& folder = QString()) const
    {
        return {"run", kind, "--path", folder.isEmpty() ? exportFolder_ : folder, "--logpath", root() + "/logs",
                "--dsn", "ArdentisSample", "--user", "u", "--pwdencode", "00", "--school", school, "--log", "consoleoff"};
    }

    void Start(QProcess& process, const QString& kind) const { Start(process, Arguments(kind)); }

    void Start(QProcess& process, const QStringList& arguments) const
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        CliTest::start(process, arguments, {{"ODBCINI", ini_}});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The status the last run left in the export folder: "Succeeded" or "Failed" and its message.
    QString Status() const
    {
        return QString::fromLatin1(readFile(exportFolder_ + "/Data ExtractorStatus.tmp")).section('\t', 1).trimmed();
    }

    // A run to its end; returns how long it took in milliseconds.
    qint64 RunToEnd(const QString& kind)
    {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        Start(process, kind);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << "a normal run after a kill fails";
        return timer.elapsed();
    }

    // A run sent the signal after delayMs, or left to finish when it ends sooner; returns whether the
    // signal was sent. A stopped run (SIGTERM, SIGINT) that had begun its work fails cleanly, or
    // completes when the signal came while its files were put in place: its exit code and status
    // agree. (A signal in the first moments, before the run takes the folder, ends the process
    // before it touches anything.)
    bool RunSignalled(const QString& kind, int delayMs, int signal)
    {
        QProcess process;
        Start(process, kind);
        if (process.waitForFinished(delayMs))
            return false;
        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (signal != SIGKILL && process.exitStatus() == QProcess::NormalExit)
            EXPECT_EQ(Status(), process.exitCode() == 0 ? "Succeeded\tSucceeded" : "Failed\tFailed on extraction.")
                << "exit code " << process.exitCode();
        return true;
    }

    // The main file without its clock readings: every run of one school writes the same text then.
    static QString Normalised(const QByteArray& text)
    {
        return QString::fromLatin1(text).replace(QRegularExpression("\\d+"), "#");
    }

    QByteArray MainFile() const { return readFile(exportFolder_ + "/Ardentis.PDE"); }

    void CheckState(const QString& when)
    {
        const QByteArray main = MainFile();
        EXPECT_TRUE(main == completeMain_ || Normalised(main) == Normalised(completeMain_))
            << when.toStdString() << ": main file is neither the previous nor a new complete one (" << main.size()
            << " bytes)";

        QDomDocument config;
        const QByteArray xml = readFile(exportFolder_ + "/SchoolConfig.xml");
        EXPECT_TRUE(config.setContent(xml) && config.documentElement().tagName() == "SchoolConfig" &&
                    !config.documentElement().firstChildElement("UpdateDate").isNull())
            << when.toStdString() << ": SchoolConfig.xml does not parse: " << xml.left(300).toStdString();

        sqlite::Database cache;
        cache.Open((exportFolder_ + "/Attendance/Attendance.db").toStdString(), {}, sqlite::Database::OpenReadWrite);
        QStringList problems;
        {
            sqlite::Query check(cache, "PRAGMA integrity_check");
            while (check.Step())
                problems.append(QString::fromUtf8(check.StringColumn("integrity_check")));
        }
        EXPECT_EQ(problems, QStringList{"ok"}) << when.toStdString() << ": the attendance cache is damaged";

        // A run killed while its files went in place left its commit record: the next run completes
        // the set before anything else, and the check waits for it.
        if (QFileInfo::exists(exportFolder_ + "/.pending/COMMIT"))
            ++interruptedCommits_;
        else if (QFileInfo::exists(exportFolder_ + "/Students.pef"))
            EXPECT_EQ(Generation("Students.pef"), Generation("ReasonCodes.pef"))
                << when.toStdString() << ": the table files come from different runs";
    }

    // Every attendance change made so far is in a complete update file.
    void ExpectEveryChangeExported(const QString& what)
    {
        int incomplete = 0;
        const QSet<QString> rows = ExportedRows(incomplete);
        QStringList lost;
        for (const Change& change : changes_)
            if (!rows.contains(change.key + "|" + change.code))
                lost.append(QStringLiteral("%1 -> %2 (run %3)").arg(change.key, change.code).arg(change.iteration));
        EXPECT_TRUE(lost.isEmpty()) << what.toStdString() << ": changes in no complete update file:\n"
                                    << lost.join('\n').toStdString();
    }

    // Every row of the complete update files now in the export folder, as student|date(|section)|code;
    // counts the incomplete ones left by kills.
    QSet<QString> ExportedRows(int& incomplete) const
    {
        QSet<QString> rows;
        incomplete = 0;
        for (const QString& name : QDir(exportFolder_).entryList({"*.PDU"}, QDir::Files)) {
            const QByteArray text = readFile(exportFolder_ + "/" + name);
            if (!QRegularExpression("//  Difference: [^\r\n]*\r\n\r\n$").match(QString::fromLatin1(text)).hasMatch()) {
                ++incomplete;
                continue;
            }
            QString section;
            for (const QString& line : QString::fromLatin1(text).split("\r\n")) {
                if (line.startsWith("// Cached "))
                    section = line;
                const QStringList fields = line.split('\t');
                if (section.isEmpty() || fields.size() != 10 || fields[0] == "AttStdRef")
                    continue;
                const bool period = section.contains("Period");
                rows.insert(fields.mid(0, period ? 3 : 2).join('|') + "|" + fields[3]);
            }
        }
        return rows;
    }

    void Loop(const QString& kind, const QList<int>& stops, int count)
    {
        // The first complete run sets the state that every kill must keep or replace whole.
        const qint64 length = RunToEnd(kind);
        completeMain_ = MainFile();
        ASSERT_FALSE(completeMain_.isEmpty());
        int incomplete = 0;
        const QSet<QString> first = ExportedRows(incomplete);
        for (int i = 0; i < tracked_.size(); ++i)
            ASSERT_TRUE(first.contains(Exported(tracked_[i], false) + "|3") && first.contains(Exported(tracked_[i], true) + "|3"))
                << "the tracked records are not in the first update; the test's day is not exported";

        std::mt19937 random(20261212);
        std::uniform_int_distribution<int> delay(0, int(length));
        int signalled = 0;
        for (int iteration = 0; signalled < count && iteration < 3 * count; ++iteration) {
            ChangeAttendance(random, iteration);
            MarkGeneration(iteration + 1);
            const int after = delay(random);
            const int signal = stops[iteration % stops.size()];
            if (RunSignalled(kind, after, signal))
                ++signalled;
            const QString when = QStringLiteral("%1 run %2 sent signal %3 after %4 ms").arg(kind).arg(iteration).arg(signal).arg(after);
            CheckState(when);
            RunToEnd(kind);
            CheckState(when + ", then a normal run");
            if (MainFile() != completeMain_)
                completeMain_ = MainFile();
            if (HasFailure())
                return;
        }
        EXPECT_EQ(signalled, count) << "most runs ended before their signal";

        ExpectEveryChangeExported(kind);
        ExportedRows(incomplete);
        std::cout << kind.toStdString() << ": " << signalled << " signals survived (" << interruptedCommits_
                  << " while files went in place), " << changes_.size() << " changes exported, " << incomplete
                  << " incomplete update files; one run takes " << length << " ms\n";
    }

    // Waits until the run writes its commit record (the moment its files start to go in place), with
    // inotify so that the signal that follows lands within the short sequence. False when the run
    // ended first.
    bool WaitForCommitRecord(QProcess& process) const
    {
        const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0)
            return false;
        const QString staging = exportFolder_ + "/.pending";
        inotify_add_watch(fd, QFile::encodeName(exportFolder_).constData(), IN_CREATE);
        bool watching = inotify_add_watch(fd, QFile::encodeName(staging).constData(), IN_MOVED_TO) >= 0;
        bool seen = false;
        QElapsedTimer timer;
        timer.start();
        while (!seen && timer.elapsed() < 60000) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) == 0) {
                if (process.state() == QProcess::NotRunning || process.waitForFinished(0))
                    break;
                continue;
            }
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (!watching && name == ".pending")
                    watching = inotify_add_watch(fd, QFile::encodeName(staging).constData(), IN_MOVED_TO) >= 0;
                if (name == "COMMIT")
                    seen = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(fd);
        return seen;
    }

    QString ini_;
    QString exportFolder_;
    QString day_;
    sqlite::Database source_;
    QStringList tracked_;
    QList<int> codes_;
    QList<Change> changes_;
    QByteArray completeMain_;
    int interruptedCommits_ = 0;
};

TEST_F(CrashLoopTest, FullExportKilledAtRandomMoments)
{
    Loop("--all", {SIGKILL}, KillCount());
}

TEST_F(CrashLoopTest, AttendanceUpdateKilledAtRandomMoments)
{
    // The main file comes from a full export; the updates leave it alone.
    RunToEnd("--demo");
    Loop("--att", {SIGKILL}, KillCount());
}

// SIGTERM or SIGINT at any moment: the run stops at its next safe point and fails, or completes if
// its files were already going in place; never half of each.
TEST_F(CrashLoopTest, FullExportStoppedAtRandomMoments)
{
    Loop("--all", {SIGTERM, SIGINT}, StopCount());
}

TEST_F(CrashLoopTest, AttendanceUpdateStoppedAtRandomMoments)
{
    RunToEnd("--demo");
    Loop("--att", {SIGTERM, SIGINT}, std::max(1, StopCount() / 2));
}

// A signal while a run puts its files in place. SIGTERM and SIGINT are held off until the sequence
// is done: the run completes. SIGKILL cannot be held off: the next run to start (here one for a
// school the database does not know, which stops right after) finishes the sequence from the commit
// record. Either way the folder then holds the new run's complete set.
TEST_F(CrashLoopTest, SignalsWhileTheFilesArePutInPlace)
{
    RunToEnd("--all");
    completeMain_ = MainFile();
    const QString recoveryLog = root() + "/logs/Ardentis--99-" + QDate::currentDate().toString(Qt::ISODate) + ".log";
    std::mt19937 random(20261213);
    int iteration = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        for (const int delayUs : {0, 100, 400, 1000, 2500}) {
            ChangeAttendance(random, iteration);
            MarkGeneration(++iteration);
            const QString when = QStringLiteral("signal %1 %2 us into the commit").arg(signal).arg(delayUs);
            QProcess process;
            Start(process, "--all");
            ASSERT_TRUE(WaitForCommitRecord(process)) << when.toStdString() << ": no commit record seen";
            if (delayUs > 0)
                ::usleep(useconds_t(delayUs));
            ::kill(pid_t(process.processId()), signal);
            ASSERT_TRUE(process.waitForFinished(30000));
            if (signal == SIGKILL) {
                QProcess recovering;
                Start(recovering, Arguments("--all", "99"));
                ASSERT_TRUE(recovering.waitForFinished(60000));
                EXPECT_EQ(recovering.exitCode(), 1) << "the unknown school runs nothing";
            } else {
                EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << when.toStdString();
                EXPECT_EQ(process.exitCode(), 0) << when.toStdString();
                EXPECT_EQ(Status(), "Succeeded\tSucceeded") << when.toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(exportFolder_ + "/.pending")) << when.toStdString();
            CheckState(when);
            EXPECT_EQ(Generation("Students.pef"), iteration) << when.toStdString() << ": not the new run's set";
            int incomplete = 0;
            ExportedRows(incomplete);
            EXPECT_EQ(incomplete, 0) << when.toStdString();
            if (HasFailure())
                return;
        }
    }
    ExpectEveryChangeExported("signals in the commit");
    std::cout << readFile(recoveryLog).count("while putting its files in place")
              << " of the killed runs left files for the next run to put in place\n";
}

// Two runs started together on one export folder: the second waits for the first, and both
// deliver. Every attendance change is in a complete update file, the folder holds one run's
// complete set, and the day's log keeps both runs' lines.
TEST_F(CrashLoopTest, TwoRunsStartedTogether)
{
    RunToEnd("--all");
    completeMain_ = MainFile();
    const QString log = root() + "/logs/Ardentis--12-" + QDate::currentDate().toString(Qt::ISODate) + ".log";
    std::mt19937 random(20261214);
    int iteration = 0;
    for (const QString& kind : {QStringLiteral("--att"), QStringLiteral("--all")}) {
        for (int repetition = 0; repetition < 4; ++repetition) {
            ChangeAttendance(random, iteration);
            ChangeAttendance(random, iteration);
            MarkGeneration(++iteration);
            const int runsLogged = readFile(log).count("Command: run");
            QProcess first;
            QProcess second;
            Start(first, kind);
            Start(second, kind);
            for (QProcess* process : {&first, &second}) {
                ASSERT_TRUE(process->waitForFinished(120000));
                EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(process->exitCode(), 0) << kind.toStdString() << ": a run started with another failed";
            }
            const QString when = QStringLiteral("%1 started twice, repetition %2").arg(kind).arg(repetition);
            CheckState(when);
            EXPECT_EQ(readFile(log).count("Command: run"), runsLogged + 2) << when.toStdString() << ": a run's log lines are lost";
            if (HasFailure())
                return;
        }
    }
    ExpectEveryChangeExported("two runs at once");
}

// Two schools exported into one folder at once: one after the other, and the folder then holds the
// last one's complete export, with its update file alone (the other school's history goes with the
// changed settings), exactly as a run of that school alone writes them.
TEST_F(CrashLoopTest, TwoSchoolsStartedTogetherOnOneFolder)
{
    QMap<QString, QString> alone;
    for (const QString school : {QStringLiteral("12"), QStringLiteral("14")}) {
        alone[school] = root() + "/alone-" + school;
        QProcess process;
        Start(process, Arguments("--all", school, alone[school]));
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitCode(), 0);
    }
    const auto records = [this](const QString& folder) {
        const QStringList updates = QDir(folder).entryList({"*.PDU"}, QDir::Files);
        QStringList lines;
        for (const QString& update : updates)
            for (const QString& line : QString::fromLatin1(readFile(folder + "/" + update)).split("\r\n"))
                if (line.count('\t') == 9 && !line.startsWith("AttStdRef"))
                    lines.append(line);
        return std::pair{updates.size(), lines};
    };
    for (int repetition = 0; repetition < 2; ++repetition) {
        QProcess twelve;
        QProcess fourteen;
        Start(twelve, Arguments("--all", "12"));
        Start(fourteen, Arguments("--all", "14"));
        for (QProcess* process : {&twelve, &fourteen}) {
            ASSERT_TRUE(process->waitForFinished(120000));
            EXPECT_EQ(process->exitCode(), 0);
        }
        const QString state = QString::fromLatin1(readFile(exportFolder_ + "/SchoolConfig.xml"));
        const QString last = QRegularExpression("LastSchoolNumberValue=\"(\\d+)\"").match(state).captured(1);
        ASSERT_TRUE(alone.contains(last)) << state.toStdString();
        const QString reference = alone[last];
        for (const QString& table : QDir(reference).entryList({"*.pef"}, QDir::Files))
            EXPECT_EQ(readFile(exportFolder_ + "/" + table), readFile(reference + "/" + table))
                << table.toStdString() << " is not school " << last.toStdString() << "'s";
        EXPECT_EQ(QDir(exportFolder_).entryList({"*.pef"}, QDir::Files), QDir(reference).entryList({"*.pef"}, QDir::Files));
        const auto [count, lines] = records(exportFolder_);
        EXPECT_EQ(count, 1) << "update files of both schools";
        EXPECT_EQ(lines, records(reference).second) << "the update is not school " << last.toStdString() << "'s";
    }
}

} // namespace
