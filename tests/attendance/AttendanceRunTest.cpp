// The attendance update as the host runs it: several runs over one export folder, with the sample
// school changed between them.
#include "tests/support/ProgramRun.h"

#include "libraries/sqlitewrapper/cpp/database.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>

namespace {

// One section of an update file: its header line, its data lines, and whether it ends with "*" and an
// empty line.
struct Section
{
    bool found = false;
    QString header;
    QStringList rows;
    bool closed = false;
};

// The sample school of one test, with its own database that the test may change.
class Sample
{
public:
    explicit Sample(const QString& folder, const QStringList& options = {}) : folder_(folder)
    {
        QProcess make;
        make.start(QStringLiteral(MAKE_SAMPLE), QStringList{folder} + options);
        EXPECT_TRUE(make.waitForFinished(120000));
        EXPECT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        db_.Open((folder + "/sample.db").toStdString());
    }

    QString Ini() const { return folder_ + "/odbc.ini"; }
    void Execute(const QString& sql) { db_.Execute(sql.toStdString()); }
    // The date of an edge case of the sample ("YYYY-MM-DD").
    QString CaseDate(const char* name)
    {
        sqlite::Query query(db_, "SELECT substr(CaseDate, 1, 10) AS d FROM SampleEdgeCase WHERE Name=?");
        query.Bind(1, name);
        EXPECT_TRUE(query.Step()) << name;
        return QString::fromUtf8(query.StringColumn("d"));
    }
    QStringList Column(const QString& sql)
    {
        sqlite::Query query(db_, sql.toStdString());
        QStringList values;
        while (query.Step())
            values.append(QString::fromUtf8(query.StringColumn("v")));
        return values;
    }

    // What a full update of school 12 must carry: every record of a student enrolled there today,
    // from the school's start date to today (records of today timed after midnight fall into the
    // next update), one row per student and day (daily) or student, day and section (period).
    QSet<QString> ExpectedDaily()
    {
        return Keys("SELECT DISTINCT x.s || '|' || strftime('%m/%d/%Y', x.d) AS v FROM ("
                    " SELECT Student_Id AS s, DateAbsent AS d FROM Student_Absense"
                    " UNION SELECT Student_Id, TimeIn FROM Student_LateArrival"
                    " UNION SELECT Student_Id, TimeOut FROM Student_EarlyDismissal) x"
                    " WHERE x.d >= '%1' AND x.d <= '%2' AND x.s IN (%3)");
    }
    QSet<QString> ExpectedPeriod()
    {
        return Keys("SELECT DISTINCT Student_Id || '|' || strftime('%m/%d/%Y', DateAbsent) || '|' ||"
                    " Sch_CourseSchedule_Id AS v FROM Student_Period_Absense"
                    " WHERE DateAbsent >= '%1' AND DateAbsent <= '%2' AND Student_Id IN (%3)");
    }

private:
    QSet<QString> Keys(const QString& sql)
    {
        const QString today = CaseDate("date.today");
        const QString enrolled = QStringLiteral("SELECT Student_ID FROM StudentEnrollment WHERE "
                                                "Building_SchoolLevel_ID = 12 AND StartDate <= '%1' AND "
                                                "(EndDate >= '%1' OR EndDate IS NULL)")
                                     .arg(today);
        const QStringList keys = Column(sql.arg(CaseDate("school.start"), today, enrolled));
        return QSet<QString>(keys.begin(), keys.end());
    }

    QString folder_;
    sqlite::Database db_;
};

// "MM/DD/YYYY" of an ISO date.
QString Exported(const QString& iso)
{
    return QDate::fromString(iso, Qt::ISODate).toString(QStringLiteral("MM/dd/yyyy"));
}

class AttendanceRunTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        sample_ = std::make_unique<Sample>(root() + "/sample");
        exportFolder_ = root() + "/export";
    }

    QStringList Arguments(const char* school = "12") const
    {
        return {"run", "--dsn=ArdentisSample", "--user=reader", "--pwdencode=00", QStringLiteral("--school=") + school,
                "--path=" + exportFolder_, "--att"};
    }

    // One update run; returns the path of the update file it wrote.
    QString RunUpdate()
    {
        const QStringList before = UpdateFiles();
        // The names carry the second of the run: two runs in one second would share one.
        QThread::msleep(1100);
        const CliResult result = run(Arguments(), {{"ODBCINI", sample_->Ini()}});
        EXPECT_EQ(result.exitCode, 0) << result.rawOut.right(3000).toStdString();
        EXPECT_TRUE(result.protocol().contains("bridge_complete"));
        // The names sort in time order: the newest is this run's.
        const QStringList after = UpdateFiles();
        EXPECT_FALSE(after.isEmpty() || before.contains(after.last())) << "every update run adds an update file";
        return after.isEmpty() ? QString() : exportFolder_ + "/" + after.last();
    }

    QStringList UpdateFiles() const
    {
        return QDir(exportFolder_).entryList({"*.PDU"}, QDir::Files, QDir::Name);
    }

    static Section ReadSection(const QString& path, const QString& title)
    {
        const QStringList lines = QString::fromUtf8(readFile(path)).split("\r\n");
        Section section;
        const qsizetype at = lines.indexOf("// " + title);
        if (at < 0 || at + 1 >= lines.size())
            return section;
        section.found = true;
        section.header = lines[at + 1];
        qsizetype i = at + 2;
        for (; i < lines.size() && lines[i] != "*"; ++i)
            section.rows.append(lines[i]);
        section.closed = i + 1 < lines.size() && lines[i + 1].isEmpty();
        return section;
    }
    static Section Daily(const QString& path) { return ReadSection(path, "Cached Daily Attendance"); }
    static Section Period(const QString& path) { return ReadSection(path, "Cached Period Attendance"); }

    // The rows of a section that belong to a student and day.
    static QStringList RowsOf(const Section& section, const QString& student, const QString& isoDate)
    {
        return section.rows.filter(QRegularExpression("^" + student + "\t" + QRegularExpression::escape(Exported(isoDate)) + "\t"));
    }

    static QSet<QString> Keys(const Section& section, int fields)
    {
        QSet<QString> keys;
        for (const QString& row : section.rows)
            keys.insert(row.split('\t').mid(0, fields).join('|').remove(QRegularExpression("\\|Day$")));
        return keys;
    }

    QString Updated(const char* element) const
    {
        const QString text = QString::fromUtf8(readFile(exportFolder_ + "/SchoolConfig.xml"));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("<%1 \\w+=\"([^\"]*)\"/>").arg(element)).match(text);
        return match.captured(1);
    }

    void SetUpdated(const char* element, const QString& value)
    {
        QString text = QString::fromUtf8(readFile(exportFolder_ + "/SchoolConfig.xml"));
        text.replace(QRegularExpression(QStringLiteral("(<%1 \\w+=\")[^\"]*(\"/>)").arg(element)), "\\1" + value + "\\2");
        QFile file(exportFolder_ + "/SchoolConfig.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    std::unique_ptr<Sample> sample_;
    QString exportFolder_;
};

const QString DailyHeader = "AttStdRef\tAttDate\tAttTimeFrameRef\tAttAttCodeRef\tAttAttReasonRef\tAttExcused\tAttAbs\t"
                            "AttTardy\tAttTruant\tAttDiscipline";
const QString PeriodHeader = "AttStdRef\tAttDate\tAttSecRef\tAttAttCodeRef\tAttAttReasonRef\tAttExcused\tAttAbs\t"
                             "AttTardy\tAttTruant\tAttDiscipline";

} // namespace

// First update, an unchanged second one, then changes inside and before the overlap window and a
// deleted record.
TEST_F(AttendanceRunTest, ExportsWhatChangedSinceTheLastUpdate)
{
    const QString lastDay = sample_->CaseDate("attendance.absent_and_late");
    const QString dayBefore = sample_->CaseDate("attendance.unresolved_late");
    const QString start = sample_->CaseDate("school.start");
    // A code that carries a quote; the source column holds text for it.
    sample_->Execute("ALTER TABLE Student_Absense RENAME TO Absense_Old;"
                     "CREATE TABLE Student_Absense (ID INTEGER PRIMARY KEY, Student_Id INTEGER, DateAbsent DATETIME,"
                     " AbsenteeReason_Id VARCHAR(50), AttendanceHowExcused_ID INTEGER);"
                     "INSERT INTO Student_Absense SELECT * FROM Absense_Old; DROP TABLE Absense_Old;"
                     "INSERT INTO Student_Absense VALUES (900001, 39, '" + start + "', 'O''Neil', NULL);"
                     "INSERT INTO Student_LateArrival VALUES (900001, 39, '" + start + "' || ' 08:40:00', NULL, NULL);"
                     "INSERT INTO Student_Absense VALUES (900002, 38, '" + start + "', '3', NULL);");

    // 1: the first update covers the school year from its start.
    const QString first = RunUpdate();
    EXPECT_TRUE(QRegularExpression("/Update \\d{14}\\.PDU$").match(first).hasMatch()) << first.toStdString();
    const QString stamp = first.right(18).left(14);
    EXPECT_TRUE(readFile(first).contains("\r\n#pragma update \"" + stamp.toLatin1() + "\"\r\n\r\n#pragma creator"));
    Section daily = Daily(first);
    Section period = Period(first);
    ASSERT_TRUE(daily.found && period.found);
    EXPECT_EQ(daily.header, DailyHeader);
    EXPECT_EQ(period.header, PeriodHeader);
    EXPECT_TRUE(daily.closed && period.closed);
    EXPECT_EQ(Keys(daily, 3), sample_->ExpectedDaily());
    EXPECT_EQ(daily.rows.size(), sample_->ExpectedDaily().size()) << "one line per student and day";
    EXPECT_EQ(Keys(period, 3), sample_->ExpectedPeriod());

    EXPECT_EQ(RowsOf(daily, "38", lastDay), QStringList{"38\t" + Exported(lastDay) + "\tDay\t4\t1\t\t0\t1\t\t"})
        << "absence and late arrival of one day: one line, the late arrival's code (read later), the absence's "
           "reason (stored first)";
    EXPECT_EQ(RowsOf(daily, "39", lastDay), QStringList{"39\t" + Exported(lastDay) + "\tDay\tUnresolved Abs\t\t\t1\t0\t\t"});
    EXPECT_EQ(RowsOf(daily, "39", dayBefore), QStringList{"39\t" + Exported(dayBefore) + "\tDay\tUnresolved ED\t\t\t0\t0\t\t"});
    EXPECT_EQ(RowsOf(daily, "39", start), QStringList{"39\t" + Exported(start) + "\tDay\tUnresolved Tardy\t\t\t0\t1\t\t"})
        << "the O'Neil absence of that day is overwritten by the late arrival";
    EXPECT_EQ(RowsOf(period, "39", lastDay), QStringList{"39\t" + Exported(lastDay) + "\t1\tUnresolved Abs\t\t\t\t\t\t"});
    EXPECT_EQ(Updated("UpdateDate"), QDate::fromString(sample_->CaseDate("date.today"), Qt::ISODate)
                                         .addDays(-1)
                                         .toString("dd-MMM-yyyy"));

    // 2: nothing changed; the earlier update file stays.
    const QString second = RunUpdate();
    EXPECT_TRUE(QFile::exists(first));
    for (const Section& section : {Daily(second), Period(second)}) {
        EXPECT_TRUE(section.found && section.closed);
        EXPECT_TRUE(section.rows.isEmpty()) << section.rows.join('\n').toStdString();
    }

    // 3: a code changed inside the overlap window, one changed before it, a period absence deleted,
    // and the quoted code moved onto a day of its own.
    sample_->Execute("UPDATE Student_LateArrival SET AbsenteeReason_Id = 5 WHERE Student_Id = 38 AND TimeIn LIKE '" +
                     lastDay + "%';"
                     "UPDATE Student_Absense SET AbsenteeReason_Id = '7' WHERE ID = 900002;"
                     "DELETE FROM Student_Period_Absense WHERE Student_Id = 39 AND DateAbsent LIKE '" + lastDay + "%';");
    const QString third = RunUpdate();
    EXPECT_EQ(Daily(third).rows, QStringList{"38\t" + Exported(lastDay) + "\tDay\t5\t1\t\t0\t1\t\t"});
    EXPECT_EQ(Period(third).rows, QStringList{"39\t" + Exported(lastDay) + "\t1\t\t\t\t\t\t\t"})
        << "a deleted record goes out once with an empty code";

    // 4: the deleted record does not come back; a quoted code arrives without its quote.
    sample_->Execute("UPDATE Student_Absense SET DateAbsent = '" + dayBefore + "', Student_Id = 38 WHERE ID = 900001;");
    const QString fourth = RunUpdate();
    EXPECT_EQ(Daily(fourth).rows, QStringList{"38\t" + Exported(dayBefore) + "\tDay\tONeil\t\t\t1\t0\t\t"});
    EXPECT_TRUE(Period(fourth).rows.isEmpty());
    EXPECT_EQ(UpdateFiles().size(), 4);
}

// A changed school, data source or bridge version since the last run: the update history goes and the
// next update starts again from the school's start date.
class ConfigurationChangeTest : public AttendanceRunTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ConfigurationChangeTest, RemovesTheUpdateHistoryAndExportsFromTheSchoolStart)
{
    const QString first = RunUpdate();
    const qsizetype firstRows = Daily(first).rows.size();
    RunUpdate();
    for (const char* name : {"notes.pdu", "AATP.txt", "AATD2009/x.txt", "PAT/a.txt", "DAT/b/c.txt", "ATTP/keep.txt",
                             "sub/old.pdu"}) {
        QDir().mkpath(QFileInfo(exportFolder_ + "/" + name).path());
        QFile file(exportFolder_ + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // As written by a run with other settings.
    SetUpdated(GetParam(), "changed");

    const QString fresh = RunUpdate();
    EXPECT_EQ(UpdateFiles(), QStringList{QFileInfo(fresh).fileName()});
    for (const char* gone : {"notes.pdu", "AATP.txt", "AATD2009", "PAT", "DAT"})
        EXPECT_FALSE(QFileInfo::exists(exportFolder_ + "/" + gone)) << gone;
    for (const char* kept : {"ATTP/keep.txt", "sub/old.pdu"})
        EXPECT_TRUE(QFileInfo::exists(exportFolder_ + "/" + kept)) << kept;
    EXPECT_EQ(Daily(fresh).rows.size(), firstRows) << "every record again, from the school start";
    EXPECT_NE(Updated(GetParam()), "changed");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfigurationChangeTest,
                         ::testing::Values("LastSchoolNumber", "LastDSN", "LastBridgeVersion"));

// A run killed while it writes the update file: the next run still exports every change that the killed
// run had read, since rows count as exported only once a complete update file carries them.
TEST_F(AttendanceRunTest, ARunKilledWhileWritingLosesNoChange)
{
    // A school large enough that writing the update file takes a noticeable time.
    sample_ = std::make_unique<Sample>(root() + "/large", QStringList{"--students", "3000"});
    RunUpdate();
    // Every code changes, and the next update reads the whole year again.
    sample_->Execute("UPDATE Student_Absense SET AbsenteeReason_Id = 97; UPDATE Student_LateArrival SET "
                     "AbsenteeReason_Id = 98; UPDATE Student_EarlyDismissal SET AbsenteeReason_Id = 99; "
                     "UPDATE Student_Period_Absense SET AbsenteeReason_Id = 96;");
    SetUpdated("UpdateDate", QDate::fromString(sample_->CaseDate("school.start"), Qt::ISODate).toString("dd-MMM-yyyy"));

    QProcess process;
    start(process, Arguments(), {{"ODBCINI", sample_->Ini()}});
    bool interrupted = false;
    while (!interrupted && process.waitForReadyRead(60000)) {
        while (process.canReadLine()) {
            if (process.readLine().contains("Exporting Daily Attendance from DB")) {
                ::kill(pid_t(process.processId()), SIGKILL);
                interrupted = true;
                break;
            }
        }
    }
    process.waitForFinished(60000);
    ASSERT_TRUE(interrupted) << "the run never reached its export";
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run finished before it could be killed";

    const QString next = RunUpdate();
    EXPECT_EQ(Keys(Daily(next), 3), sample_->ExpectedDaily());
    EXPECT_EQ(Keys(Period(next), 3), sample_->ExpectedPeriod());
}

// Both exports in one run: the code lists go into the full export, the records into the update file.
TEST_F(AttendanceRunTest, AFullRunWritesTheCodeListsAndTheUpdate)
{
    QStringList arguments = Arguments();
    arguments.removeAll("--att");
    const CliResult result = run(arguments, {{"ODBCINI", sample_->Ini()}});
    ASSERT_EQ(result.exitCode, 0) << result.rawOut.right(3000).toStdString();
    EXPECT_EQ(readFile(exportFolder_ + "/AttCodes.pef"),
              "1\tExcused\tTrue\r\n2\tUnexcused\tFalse\r\n3\tIllness\tTrue\r\n4\tTardy\tFalse\r\n5\tTardy Excused\tTrue\r\n"
              "6\tEarly Dismissal\tTrue\r\n7\tMedical Appointment\tTrue\r\n8\tTruant\tFalse\r\n")
        << "the school's codes and those of no school";
    EXPECT_EQ(readFile(exportFolder_ + "/ReasonCodes.pef"),
              "1\tParent Note\r\n2\tPhone Call\r\n3\tDoctor Note\r\n4\tAdministrator\r\n");
    const QByteArray main = readFile(exportFolder_ + "/Ardentis.PDE");
    EXPECT_TRUE(main.contains("// Attendance Codes\r\nAttCodeKey\tAttCodeCode\tAttCodeExcused\r\n#include \"AttCodes.pef\"\r\n"));
    EXPECT_TRUE(main.contains("// Attendance Reasons\r\nAttReasonKey\tAttReasonName\r\n#include \"ReasonCodes.pef\"\r\n"));
    ASSERT_EQ(UpdateFiles().size(), 1);
    EXPECT_EQ(Keys(Daily(exportFolder_ + "/" + UpdateFiles().first()), 3), sample_->ExpectedDaily());
}
