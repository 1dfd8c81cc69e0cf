// The program killed (SIGKILL) at random moments of its runs, each kill followed by a normal run, on a
// small sample school whose attendance changes before every pair of runs. What the destination and the
// next run rely on must survive every kill: the main file is the previous complete one or the new
// complete one, the school configuration parses, the attendance cache is intact, and every attendance
// change reaches a complete update file.
#include "tests/cli/cli_harness.h"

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

namespace {

// Kills per kind of run; CI may lower it (ARDENTIS_CRASH_KILLS), the default is the full loop.
int KillCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ARDENTIS_CRASH_KILLS", &ok);
    return ok && count > 0 ? count : 50;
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

    QStringList Arguments(const QString& kind) const
    {
        return {"run", kind, "--path", exportFolder_, "--logpath", root() + "/logs", "--dsn", "ArdentisSample",
                "--user", "u", "--pwdencode", "00", "--school", "12", "--log", "consoleoff"};
    }

    void Start(QProcess& process, const QString& kind) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("ODBCINI", ini_);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(cwd());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(ARDENTIS_BINARY), Arguments(kind));
        ASSERT_TRUE(process.waitForStarted(10000));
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

    // A run killed after delayMs, or left to finish when it ends sooner; returns whether it was killed.
    bool RunKilled(const QString& kind, int delayMs)
    {
        QProcess process;
        Start(process, kind);
        if (process.waitForFinished(delayMs))
            return false;
        ::kill(pid_t(process.processId()), SIGKILL);
        EXPECT_TRUE(process.waitForFinished(30000));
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

    void Loop(const QString& kind)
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
        int killed = 0;
        const int kills = KillCount();
        for (int iteration = 0; killed < kills && iteration < 3 * kills; ++iteration) {
            ChangeAttendance(random, iteration);
            const int after = delay(random);
            if (RunKilled(kind, after))
                ++killed;
            const QString when = QStringLiteral("%1 run %2 killed after %3 ms").arg(kind).arg(iteration).arg(after);
            CheckState(when);
            RunToEnd(kind);
            CheckState(when + ", then a normal run");
            if (MainFile() != completeMain_)
                completeMain_ = MainFile();
            if (HasFailure())
                return;
        }
        EXPECT_EQ(killed, kills) << "most runs ended before their kill";

        const QSet<QString> rows = ExportedRows(incomplete);
        QStringList lost;
        for (const Change& change : changes_)
            if (!rows.contains(change.key + "|" + change.code))
                lost.append(QStringLiteral("%1 -> %2 (run %3)").arg(change.key, change.code).arg(change.iteration));
        EXPECT_TRUE(lost.isEmpty()) << "changes in no complete update file:\n" << lost.join('\n').toStdString();
        std::cout << kind.toStdString() << ": " << killed << " kills survived, " << changes_.size()
                  << " changes exported, " << lost.size() << " lost, " << incomplete
                  << " incomplete update files left by kills; one run takes " << length << " ms\n";
    }

    QString ini_;
    QString exportFolder_;
    QString day_;
    sqlite::Database source_;
    QStringList tracked_;
    QList<int> codes_;
    QList<Change> changes_;
    QByteArray completeMain_;
};

TEST_F(CrashLoopTest, FullExportKilledAtRandomMoments)
{
    Loop("--all");
}

TEST_F(CrashLoopTest, AttendanceUpdateKilledAtRandomMoments)
{
    // The main file comes from a full export; the updates leave it alone.
    RunToEnd("--demo");
    Loop("--att");
}

} // namespace
