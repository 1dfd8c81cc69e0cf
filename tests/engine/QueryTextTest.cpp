// The SQL Server text of the engine's queries, built without a connection: the order of tables,
// columns and conditions of a definition, and identifiers that stay one quoted literal.
#include "engine/ExpEngine.h"
#include "engine/StudentDatasets.h"
#include "foundation/Clock.h"

#include <gtest/gtest.h>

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
                     "e.\"Building_SchoolLevel_ID\" = '12' AND e.\"StartDate\" <= '2009-01-15' AND ( "
                     "e.\"EndDate\" >= '2009-01-15' OR e.\"EndDate\" IS NULL ) ORDER BY e.\"Student_ID\"");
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
              "E.\"StartDate\" <= '2009-01-15' AND ( E.\"EndDate\" >= '2009-01-15' OR E.\"EndDate\" IS NULL ) "
              "ORDER BY E.\"Student_ID\"");
    // Only the named columns reach the header; hidden fields are selected, not written.
    EXPECT_EQ(engine_.Writer().CurrentHeader().HeaderLine(), "StdKey\tStdLocker\tStdCombo");
    EXPECT_EQ(engine_.Writer().Columns().size(), 3u);
}
