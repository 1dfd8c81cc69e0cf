// The SQL Server text of the engine's queries, built without a connection: the order of tables,
// columns and conditions of a definition, identifiers that stay one quoted literal, and the whole
// text of every query against tests/engine/mssql-queries.sql.
#include "engine/AttendanceDatasets.h"
#include "engine/CalendarQueryMode.h"
#include "engine/ExpEngine.h"
#include "engine/ExportOrder.h"
#include "engine/PhotoDatasets.h"
#include "engine/ScheduleDatasets.h"
#include "engine/StudentDatasets.h"
#include "foundation/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

class QueryText : public ::testing::Test
{
protected:
    QueryText() : today_(LocalClockReading{2009, 1, 15, 0})
    {
        engine_.Db().SetSchemaCheck(false);
        engine_.Db().SetDatabaseType(DatabaseType::MSSQL);
    }
    std::string sql() { return engine_.Db().BuildQuery().Std(); }

    Clock::ScopedFixed today_;
    ExpEngine engine_;
};

const dataset::Lookup& lookup(Lut id)
{
    for (const dataset::Lookup& l : ExpEngine::LookupDefinitions())
        if (l.id == id)
            return l;
    throw std::out_of_range("no such lookup");
}

} // namespace

TEST_F(QueryText, IncludedStudentsAreTodaysEnrolmentsOfTheSchool)
{
    engine_.SetSchoolContext("12", "3");
    engine_.DescribeLookup(lookup(Lut::IncludedStudents));
    EXPECT_EQ(sql(), "SELECT e.\"Student_ID\" FROM \"StudentEnrollment\" e WITH (NOLOCK)   WHERE "
                     "e.\"Building_SchoolLevel_ID\" = '12' AND e.\"StartDate\" <= '20090115' AND ( "
                     "e.\"EndDate\" >= '20090115' OR e.\"EndDate\" IS NULL ) ORDER BY e.\"Student_ID\"");
}

TEST_F(QueryText, SchoolIdentifierStaysOneLiteral)
{
    engine_.SetSchoolContext("12' OR '1'='1", "3");
    engine_.DescribeLookup(lookup(Lut::RoomNumbers));
    EXPECT_EQ(sql(), "SELECT R.\"ID\", R.\"Room\" FROM \"Building_Room\" R WITH (NOLOCK)   WHERE "
                     "R.\"Building_SchoolLevel_ID\" = '12'' OR ''1''=''1'");
}

TEST_F(QueryText, BuildingLockersKeepTheirConditionOrder)
{
    engine_.SetSchoolContext("12", "3");
    engine_.DescribeDataset(students::Lockers2);
    EXPECT_EQ(sql(),
              "SELECT E.\"Student_ID\", BL.\"Name\", BL.\"CycleNumber\", BL.\"Combination1\", BL.\"Combination2\", "
              "BL.\"Combination3\", BL.\"Combination4\", BL.\"Combination5\" FROM \"BuildingLocker\" BL WITH "
              "(NOLOCK) , \"StudentLockerPadlock\" PAD WITH (NOLOCK) , \"StudentEnrollment\" E WITH (NOLOCK)   "
              "WHERE BL.\"ID\" = PAD.\"BuildingLocker_ID\" AND PAD.\"Student_ID\" = E.\"Student_ID\" AND "
              "E.\"Building_SchoolLevel_ID\" = '12' AND PAD.\"IsPrimary\" = 1 AND BL.\"Building_ID\" = '12' AND "
              "E.\"StartDate\" <= '20090115' AND ( E.\"EndDate\" >= '20090115' OR E.\"EndDate\" IS NULL ) "
              "ORDER BY E.\"Student_ID\"");
    // Only the named columns reach the header; hidden fields are selected, not written.
    EXPECT_EQ(engine_.Writer().CurrentHeader().HeaderLine(), "StdKey\tStdLocker\tStdCombo");
    EXPECT_EQ(engine_.Writer().Columns().size(), 3u);
}

namespace {

// The queries of a full export and of an attendance update, in the order they run, each as a label
// and its text: the lookups, the datasets (one calendar day for the calendar), and the source queries
// of the update with the window 1 to 14 January 2009.
std::vector<std::pair<std::string, std::string>> everyQuery(ExpEngine& engine)
{
    ODBCDataAccess& db = engine.Db();
    std::vector<std::pair<std::string, std::string>> queries;
    const auto add = [&](const std::string& label) {
        queries.emplace_back(label, db.BuildQuery().Std());
        engine.EndDataset();
    };
    const auto describe = [&](const dataset::Dataset& definition) {
        engine.DescribeDataset(definition);
        add(definition.title);
    };
    for (const dataset::Lookup& lookup : ExpEngine::LookupDefinitions()) {
        engine.DescribeLookup(lookup);
        add(lookup.title);
    }
    for (const ExportStep& step : FullExportOrder()) {
        if (!step.routine) {
            describe(*step.dataset);
        } else if (step.routine == &ExpEngine::Calendar) {
            CalendarQueryMode mode(db);
            engine.DescribeCalendarDay(XDate::FromYMD(2009, 1, 15), DatabaseType::MSSQL);
            queries.emplace_back("Calendar (one day)", db.BuildQuery().Std());
        } else if (step.routine == &ExpEngine::SectionSchedule) {
            describe(schedule::SectionScheduleQuery);
        } else if (step.routine == &ExpEngine::StudentPhotos) {
            describe(photos::Students);
        } else if (step.routine == &ExpEngine::StaffPhotos) {
            describe(photos::Staff);
        } else {
            ADD_FAILURE() << "a routine of the full export without its query text here";
        }
    }
    const std::pair<void (ExpEngine::*)(), const dataset::Dataset*> sources[] = {
        {&ExpEngine::StudentAbsense, &attendance::Absences},
        {&ExpEngine::StudentLateArrival, &attendance::LateArrivals},
        {&ExpEngine::StudentEarlyDismissal, &attendance::EarlyDismissals},
        {&ExpEngine::StudentPeriodAbsense, &attendance::PeriodAbsences},
        // The update's exports read the attendance cache (SQLite), not the source database.
        {&ExpEngine::CreateStudentDailyAttendanceFromDB, nullptr},
        {&ExpEngine::CreateStudentPeriodAttendanceFromDB, nullptr},
    };
    for (const ExportStep& step : AttendanceUpdateOrder()) {
        const auto source = std::find_if(std::begin(sources), std::end(sources),
                                         [&step](const auto& s) { return s.first == step.routine; });
        if (source == std::end(sources)) {
            ADD_FAILURE() << "a routine of the attendance update without its query text here";
        } else if (source->second) {
            const std::vector<const ODBCField*> fields = engine.DescribeDataset(*source->second);
            db.SetChangeDateField(fields.at(1)); // AttDate
            db.FilterAttendance(XDate::FromYMD(2009, 1, 1), XDate::FromYMD(2009, 1, 14));
            add(std::string(source->second->title) + " from " + source->second->tables.front().name);
            db.SetChangeDateField(nullptr);
        }
    }
    return queries;
}

// The expected texts: a "-- query: <label>" line, then the statement on one line, ended by ";" (so
// that its trailing blanks are kept); other "--" lines are comments.
std::vector<std::pair<std::string, std::string>> expectedQueries()
{
    std::ifstream file(ARDENTIS_SOURCE_DIR "/tests/engine/mssql-queries.sql");
    std::vector<std::pair<std::string, std::string>> queries;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("-- query: ", 0) == 0)
            queries.emplace_back(line.substr(10), std::string());
        else if (!line.empty() && line.rfind("--", 0) != 0 && !queries.empty())
            queries.back().second = line.substr(0, line.size() - (line.back() == ';' ? 1 : 0));
    }
    return queries;
}

} // namespace

// SQL Server cannot run here, so its text is pinned whole, query by query: every date is an
// unseparated 'YYYYMMDD' literal, which SQL Server reads alike under every login language.
TEST_F(QueryText, EveryQueryOfAnExportAndAnUpdate)
{
    engine_.SetSchoolContext("12", "3");
    const auto actual = everyQuery(engine_);
    const auto expected = expectedQueries();
    ASSERT_FALSE(expected.empty()) << "no tests/engine/mssql-queries.sql";
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string label = i < actual.size() ? actual[i].first : "(none)";
        const std::string sql = i < actual.size() ? actual[i].second : std::string();
        ASSERT_LT(i, expected.size()) << "no expected text for:\n-- query: " << label << "\n" << sql << ";";
        EXPECT_EQ(label, expected[i].first);
        EXPECT_EQ(sql, expected[i].second) << "-- query: " << label << "\n" << sql << ";";
        EXPECT_EQ(sql.find("-01-"), std::string::npos) << label;
    }
}
