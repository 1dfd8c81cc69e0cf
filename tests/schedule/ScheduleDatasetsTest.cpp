// The timetable files of a full export of the sample's main school.
#include "ScheduleExport.h"
#include "SampleIds.h"

#include "engine/SectionSchedule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTime>

#include <map>

namespace {

// Shows a field list as tab-joined text between brackets, with each tab written as <TAB>, so a
// failed comparison shows where the fields split.
void PrintTo(const QStringList& fields, std::ostream* os)
{
    *os << '[' << fields.join(QStringLiteral("<TAB>")).toStdString() << ']';
}

// Fixture for tests that read the shared export. If the main export did not exit with 0, it stops
// each test and shows the last 3000 bytes of the output.
class ScheduleDatasets : public ::testing::Test
{
protected:
    // The first call builds or loads the export, and every later test reuses that result.
    void SetUp() override { ASSERT_EQ(run().exitCode, 0) << run().out.right(3000).constData(); }
    static const ScheduleExport& run() { return SharedExport(); }
};

// The lines of a table file whose first field is `key`.
std::vector<QStringList> linesWithKey(const std::vector<QStringList>& table, const QString& key)
{
    std::vector<QStringList> lines;
    for (const QStringList& line : table)
        if (line.value(0) == key)
            lines.push_back(line);
    return lines;
}

// Collects the field at index from every line. Lines too short to have it add an empty string, and
// repeated values collapse, so comparisons ignore order and duplicates.
QSet<QString> column(const std::vector<QStringList>& table, int index)
{
    QSet<QString> values;
    for (const QStringList& line : table)
        values.insert(line.value(index));
    return values;
}

// The first column of each row the query returns, as a set, so it can be compared with column().
QSet<QString> sqlValues(const std::string& sql)
{
    QSet<QString> values;
    for (const auto& row : SampleDb().rows(sql))
        values.insert(QString::fromStdString(row.front()));
    return values;
}

} // namespace

TEST_F(ScheduleDatasets, CalendarRunsFromTheFirstDayToTheDayBeforeTheEndDate)
{
    const auto calendar = run().Table(QStringLiteral("Calendar.pef"));
    const QDate start = EdgeDate("school.start");
    const QDate end = EdgeDate("school.end");
    // The end date itself is excluded: start and end three days apart give three lines, the last
    // one dated the day before the end.
    ASSERT_EQ(qint64(calendar.size()), start.daysTo(end));
    EXPECT_EQ(calendar.front().value(1), ExportDate(start));
    EXPECT_EQ(calendar.back().value(1), ExportDate(end.addDays(-1)));
    for (const QStringList& line : calendar)
        EXPECT_EQ(line.size(), 6) << line.join(u'|').toStdString();
}

TEST_F(ScheduleDatasets, CalendarDayKinds)
{
    // Names a SampleEdgeCase row whose date has the kind of day under test. fields holds the
    // expected day, tumble and bell references and the attendance value.
    struct Case
    {
        const char* edgeCase;
        QStringList fields; // after CalKey and CalDate
    };
    const Case cases[] = {
        {"calendar.school_day", {"1", "SD0", "SD0", "1"}},
        {"calendar.special_day", {"2", "SD1", "SD1", "1"}},
        // A special day type without a rotation entry keeps its own rotation and bell references.
        {"calendar.special_day_no_rotation", {"", "SD2", "SD2", "1"}},
        {"calendar.holiday", {"", "", "", "0"}},
        {"calendar.weekend", {"", "", "", "0"}},
    };
    const auto calendar = run().Table(QStringLiteral("Calendar.pef"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edgeCase);
        const QString date = ExportDate(EdgeDate(c.edgeCase));
        std::vector<QStringList> lines;
        for (const QStringList& line : calendar)
            if (line.value(1) == date)
                lines.push_back(line);
        // Exactly one line per date; a duplicated date fails here.
        ASSERT_EQ(lines.size(), 1u);
        // CalKey is expected to be empty on every calendar line.
        EXPECT_EQ(lines.front(), QStringList({"", date}) + c.fields);
    }
}

// No date is earlier than the end date: a school without semesters (null dates) and one whose
// semesters start and end on the same day (a calendar day in the database) have no calendar lines.
TEST_F(ScheduleDatasets, SchoolWithoutDaysBeforeItsEndGetsAnEmptyCalendar)
{
    // The exports for the school without semesters and for the semesters that start and end today.
    const std::pair<QString, int> cases[] = {{run().noDatesFolder, run().noDatesExitCode},
                                             {run().equalDatesFolder, run().equalDatesExitCode}};
    for (const auto& [folder, exitCode] : cases) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_EQ(exitCode, 0);
        QFile calendar(folder + QStringLiteral("/Calendar.pef"));
        ASSERT_TRUE(calendar.exists());
        // The file must exist and be empty: the export still writes it, just with no lines.
        EXPECT_EQ(calendar.size(), 0);
    }
    // The second case differs from the main export only in its dates.
    EXPECT_FALSE(run().Table(QStringLiteral("Terms.pef"), run().equalDatesFolder).empty());
}

// The school identifier reaches the calendar function as a value: quotes in it change nothing.
TEST_F(ScheduleDatasets, QuotedSchoolIdentifierGetsTheSameCalendar)
{
    ASSERT_EQ(run().quotedSchoolExitCode, 0);
    QFile quoted(run().quotedSchoolFolder + QStringLiteral("/Calendar.pef"));
    ASSERT_TRUE(quoted.open(QIODevice::ReadOnly));
    const QByteArray calendar = run().File(QStringLiteral("Calendar.pef"));
    // A non-empty main calendar keeps two empty files from passing as equal.
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_EQ(quoted.readAll(), calendar);
}

TEST_F(ScheduleDatasets, SectionScheduleWritesOneLinePerDayOfTheList)
{
    using namespace sampledb::ids;
    // Maps a section id to the values expected in column 3 (SecDayRef), in file order. An empty
    // day list gives no lines, and a leading comma gives a first line with an empty day.
    const std::map<int, QStringList> cases = {
        {sectionDays13, {"1", "3"}},
        {sectionDays1Space35, {"1", "3", "5"}},
        {sectionDays13Trailing, {"1", "3"}},
        {sectionDaysEmpty, {}},
        {sectionDaysLeadingComma, {"", "2"}},
    };
    const auto table = run().Table(QStringLiteral("SectionSchedule.pef"));
    for (const auto& [section, days] : cases) {
        SCOPED_TRACE(section);
        QStringList written;
        for (const QStringList& line : linesWithKey(table, QString::number(section))) {
            ASSERT_EQ(line.size(), 6);
            written.append(line[3]);
        }
        EXPECT_EQ(written, days);
    }
}

// Pins down the splitting rules: trim each piece and keep inner empty pieces. A single trailing
// empty piece is dropped, an empty string gives no pieces, and a blank string gives one empty
// piece.
TEST(SplitDayList, Pieces)
{
    const std::pair<const char*, std::vector<XString>> cases[] = {
        {"", {}},
        {"4", {"4"}},
        {"1,3", {"1", "3"}},
        {"1, 3,5", {"1", "3", "5"}},
        {"1,3,", {"1", "3"}},
        {",2", {"", "2"}},
        {"1,,3", {"1", "", "3"}},
        {" 2 \t", {"2"}},
        {" ", {""}},
    };
    for (const auto& [list, days] : cases)
        EXPECT_EQ(SplitDayList(list), days) << '"' << list << '"';
}

TEST_F(ScheduleDatasets, StudentScheduleKeepsSectionsNotWithdrawnBeforeToday)
{
    using namespace sampledb::ids;
    const auto lines = linesWithKey(run().Table(QStringLiteral("StudentSched.pef")), QString::number(studentComplete));
    std::map<QString, QString> endDates;
    for (const QStringList& line : lines)
        endDates[line.value(1)] = line.value(2);
    // A withdrawal before today removes the section, one today keeps it with that date as its end,
    // and a drop date alone also becomes the end date.
    EXPECT_EQ(endDates.count(QString::number(sectionDays1Space35)), 0u) << "withdrawn yesterday";
    // operator[] inserts an empty value for a missing section, so a missing section fails as a
    // mismatch against the date.
    EXPECT_EQ(endDates[QString::number(sectionDays13Trailing)], ExportDate(EdgeDate("schedule.withdrawn_today")));
    EXPECT_EQ(endDates[QString::number(sectionDays13)], ExportDate(EdgeDate("schedule.drop_date_only")));

    // Every student and section: enrolled here today, section of this school's current year.
    const char* today = "date('now', 'localtime')";
    // The query uses today's local date, so a prepared export must come from the same day as the
    // test run.
    QStringList expected;
    for (const auto& row : SampleDb().rows(
             std::string("SELECT S.ID || ':' || SSS.sch_course_id FROM Student S JOIN StudentEnrollment E ON E.Student_ID = S.ID "
                         "JOIN Sch_StudentSchedule SSS ON SSS.Student_ID = S.ID JOIN Sch_MasterSchedule MS ON MS.ID = SSS.Master_Schedule_ID "
                         "WHERE E.Building_SchoolLevel_ID = 12 AND MS.Building_SchoolLevel_ID = 12 AND MS.SchoolYear_ID = 3 "
                         "AND E.StartDate <= ") + today + " AND (E.EndDate >= " + today + " OR E.EndDate IS NULL) "
                         "AND (SSS.WithdrawDate >= " + today + " OR SSS.WithdrawDate IS NULL)"))
        expected.append(QString::fromStdString(row.front()));
    QStringList written;
    for (const QStringList& line : run().Table(QStringLiteral("StudentSched.pef")))
        written.append(line.value(0) + u':' + line.value(1));
    // Sorting ignores line order but still counts duplicates, since the lists aren't sets.
    expected.sort();
    written.sort();
    EXPECT_EQ(written, expected);
}

// Rooms belong to the building; everything else of the timetable to the current school year.
TEST_F(ScheduleDatasets, KeysComeFromTheSchoolAndOnlyYearBoundOnesFromTheCurrentYear)
{
    // file is read at keyColumn, whose values must equal the set the sql returns. In Tumbles2 that
    // column holds the period id, and in Tumbles and BellSchedule it holds "SD" plus the day type
    // id, for types with at least one period.
    struct Case
    {
        const char* file;
        int keyColumn;
        std::string sql;
    };
    const std::string school = "Building_SchoolLevel_ID = 12";
    const std::string year = "SchoolYear_ID = 3";
    const Case cases[] = {
        {"Rooms.pef", 0, "SELECT ID FROM Building_Room WHERE " + school},
        {"Periods.pef", 0, "SELECT ID FROM Sch_Period WHERE " + school + " AND " + year},
        {"Tumbles2.pef", 1, "SELECT ID FROM Sch_Period WHERE " + school + " AND " + year},
        {"Terms.pef", 0, "SELECT ID FROM Semester WHERE " + school + " AND " + year},
        {"Bins.pef", 0, "SELECT ID FROM Grade_GradingInterval WHERE " + school + " AND " + year},
        {"Sections.pef", 0,
         "SELECT CS.ID FROM CourseSchedule CS JOIN Sch_MasterSchedule MS ON MS.ID = CS.Sch_MasterSchedule_ID "
         "WHERE MS." + school + " AND MS." + year},
        {"Tumbles.pef", 0,
         "SELECT DISTINCT 'SD' || T.ID FROM SpecialCycleDayType T JOIN SpecialCycleDayPeriod P "
         "ON P.SpecialCycleDayType_ID = T.ID WHERE T." + school + " AND T." + year},
        {"BellSchedule.pef", 0,
         "SELECT DISTINCT 'SD' || T.ID FROM SpecialCycleDayType T JOIN SpecialCycleDayPeriod P "
         "ON P.SpecialCycleDayType_ID = T.ID WHERE T." + school + " AND T." + year},
    };
    // The sample must make the restrictions matter: other years and schools have rows too.
    ASSERT_GT(SampleDb().value("SELECT COUNT(*) FROM Sch_Period WHERE SchoolYear_ID <> 3"), "0");
    // The counts are compared as strings, which works here: any count of one or more starts with a
    // digit from 1 to 9, and that sorts after "0".
    ASSERT_GT(SampleDb().value("SELECT COUNT(*) FROM Building_Room WHERE Building_SchoolLevel_ID <> 12"), "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QSet<QString> expected = sqlValues(c.sql);
        // A non-empty expectation keeps an empty file and an empty query from passing together.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(column(run().Table(QString::fromLatin1(c.file)), c.keyColumn), expected);
    }
}

TEST_F(ScheduleDatasets, OrdinaryDayOrderIsThePeriodStartAsFourDigits)
{
    const auto tumbles = run().Table(QStringLiteral("Tumbles2.pef"));
    const auto bells = run().Table(QStringLiteral("BellSchedule2.pef"));
    const auto periods = run().Table(QStringLiteral("Periods.pef"));
    ASSERT_FALSE(tumbles.empty());
    // Tumbles2 and BellSchedule2 are paired line by line, so they must have the same length.
    ASSERT_EQ(tumbles.size(), bells.size());
    // Period id (column 0) to start time text (column 2).
    std::map<QString, QString> startOfPeriod;
    for (const QStringList& period : periods)
        startOfPeriod[period.value(0)] = period.value(2);
    for (std::size_t i = 0; i < tumbles.size(); ++i) {
        EXPECT_EQ(tumbles[i].value(0), "SD0");
        EXPECT_EQ(bells[i].value(0), "SD0");
        // "8:30:00 AM" -> "0830"
        const QTime start = QTime::fromString(startOfPeriod[tumbles[i].value(1)], QStringLiteral("h:mm:ss AP"));
        // A period id missing from Periods gives an empty string, and so an invalid time here.
        ASSERT_TRUE(start.isValid()) << startOfPeriod[tumbles[i].value(1)].toStdString();
        // The 24-hour hour and minute: "1:15:00 PM" gives "1315".
        EXPECT_EQ(tumbles[i].value(2), start.toString(QStringLiteral("HHmm")));
        EXPECT_EQ(bells[i].value(3).size(), 4);
    }
}

TEST_F(ScheduleDatasets, SectionStaffListsTeachersLinkedToTheSchoolToday)
{
    // Faculty with schedule rows who are linked to the school on today's local date: started by
    // today and not ended before it.
    const QSet<QString> expected = sqlValues(
        "SELECT DISTINCT SD.Faculty_ID FROM Sch_FacultySchedule SD JOIN FacultyBuildingSchoolLevel S "
        "ON S.Faculty_ID = SD.Faculty_ID WHERE S.Building_SchoolLevel_ID = 12 AND S.StartDate <= date('now', 'localtime') "
        "AND (S.EndDate IS NULL OR S.EndDate >= date('now', 'localtime'))");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(column(run().Table(QStringLiteral("SectionStaff.pef")), 1), expected);
}

// The routines that write their own files still declare their columns in the main export file.
TEST_F(ScheduleDatasets, MainFileDeclaresTheOwnLoopTables)
{
    // Each block must match exactly, with CR LF endings: a comment with the table name, the
    // tab-separated column names, then an #include of the table's own file.
    const QByteArray main = run().File(QStringLiteral("Ardentis.PDE"));
    EXPECT_TRUE(main.contains("// Calendar\r\nCalKey\tCalDate\tCalDateDayRef\tCalDateTumRef\tCalDateBellRef\t"
                              "CalDateAttValue\r\n#include \"Calendar.pef\"\r\n"));
    EXPECT_TRUE(main.contains("// Section Schedule\r\nSecKey\tSecPerRef\tSecRoomRef\tSecDayRef\tSecNum\tSecTermRef\r\n"
                              "#include \"SectionSchedule.pef\"\r\n"));
}
