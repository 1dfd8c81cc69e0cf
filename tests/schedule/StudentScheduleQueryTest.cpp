// The SQL Server text of Student Schedule, built without a connection: its two date groups come
// from condition levels, so their parentheses are pinned here.
#include "engine/ExpEngine.h"
#include "engine/ScheduleDatasets.h"
#include "foundation/Clock.h"

#include <gtest/gtest.h>

// Fixing the clock at 15 January 2009 makes every date test in the expected text compare with
// '20090115'. Without it, the expected string would be wrong on any other day.
TEST(StudentScheduleQuery, EnrolmentAndWithdrawalAreGroupedWithTheirNullTests)
{
    Clock::ScopedFixed today(LocalClockReading{2009, 1, 15, 0});
    ExpEngine engine;
    engine.Db().SetSchemaCheck(false);
    engine.Db().SetDatabaseType(DatabaseType::MSSQL);
    // School "12" and year "3" come back as the quoted Building_SchoolLevel_ID and SchoolYear_ID
    // filters in the expected text.
    engine.SetSchoolContext("12", "3");
    engine.DescribeDataset(schedule::StudentSchedule);
    // The parentheses around each EndDate and WithdrawDate pair are what this test pins. In SQL,
    // AND binds tighter than OR, so without them each IS NULL test would escape every other filter
    // in the WHERE clause.
    EXPECT_EQ(engine.Db().BuildQuery().Std(),
              "SELECT S.\"id\", SSS.\"sch_course_id\", SSS.\"WithdrawDate\", SSS.\"DropDate\" FROM \"Student\" S WITH "
              "(NOLOCK) , \"StudentEnrollment\" E WITH (NOLOCK) , \"Sch_StudentSchedule\" SSS WITH (NOLOCK) , "
              "\"Sch_MasterSchedule\" MS WITH (NOLOCK)   WHERE S.\"ID\" = E.\"Student_ID\" AND S.\"ID\" = "
              "SSS.\"Student_ID\" AND SSS.\"Master_Schedule_ID\" = MS.\"ID\" AND E.\"Building_SchoolLevel_ID\" = '12' "
              "AND MS.\"Building_SchoolLevel_ID\" = '12' AND MS.\"SchoolYear_ID\" = '3' AND E.\"StartDate\" <= "
              "'20090115' AND (E.\"EndDate\" >= '20090115' OR E.\"EndDate\" IS NULL) AND (SSS.\"WithdrawDate\" >= "
              "'20090115' OR SSS.\"WithdrawDate\" IS NULL) ORDER BY S.\"id\"");
    // DescribeDataset prepares the writer's header as well as the query. The header's column names
    // are joined by TAB.
    EXPECT_EQ(engine.Writer().CurrentHeader().HeaderLine(), "StdKey\tStdSecRef\tStdSecEndDate");
}
