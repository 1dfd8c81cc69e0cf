/*
 * Checks the SQL text that ODBCDataAccess assembles from tables, selected fields, conditions and
 * orders, and also its date literals, its attendance range filter and SQLLiteral's quoting, all
 * without a database. The fixture turns the schema check off so that tables and fields can be
 * added without a connection. Each test then calls the Add methods in order and compares
 * BuildQuery's exact output, including the doubled spaces after WITH (NOLOCK). Null handles are
 * checked by what is thrown and by the last entry the RecordingLog captured.
 */
#include "tests/support/RecordingLog.h"

#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/SqlLiteral.h"

#include <gtest/gtest.h>

namespace {

// Builds SQL without a database: the schema check is off, so no existence query runs.
class QueryBuildTest : public ::testing::Test
{
protected:
    // Set in the constructor so that it already holds when each TEST_F body starts adding tables
    // with required set to true.
    QueryBuildTest() { access.SetSchemaCheck(false); }

    // Declared before access: members are built in declaration order, so the log exists when
    // access is constructed with a reference to it.
    RecordingLog log;
    ODBCDataAccess access{log};
};

TEST_F(QueryBuildTest, StudentEnrollmentSentence)
{
    // The alias "e" qualifies every column in the expected text, as in e."Student_ID".
    ODBCTable* e = access.AddTable("StudentEnrollment", "e", true);
    ODBCField* id = access.AddQueryField(e, "Student_ID", true);
    // The condition columns are not selected in this sentence.
    const ODBCField school(e, "Building_SchoolLevel_ID", -1), start(e, "StartDate", -1), end(e, "EndDate", -1);
    const XDate today = XDate::FromYMD(2009, 1, 15);
    // SQLLiteral wraps the value in single quotes; a bare XString value is written unquoted, as
    // the "value text" case below shows.
    access.AddCondition("AND", &school, "=", SQLLiteral(XString("12")));
    access.AddCondition("AND", &start, "<=", access.SQLDate(today));
    // The prefix "AND (" opens a parenthesis that the value text "NULL )" of the next condition
    // closes, giving "AND ( e."EndDate" >= ... OR e."EndDate" IS NULL )".
    access.AddCondition("AND (", &end, ">=", access.SQLDate(today));
    access.AddCondition("OR", &end, "IS", XString("NULL )"));
    // false gives an ascending order: no DESC follows the column, while true in the Calendar case
    // below adds DESC.
    access.AddOrder(id, false);
    EXPECT_EQ(access.BuildQuery().Std(),
              "SELECT e.\"Student_ID\" FROM \"StudentEnrollment\" e WITH (NOLOCK)   WHERE e.\"Building_SchoolLevel_ID\" = '12' "
              "AND e.\"StartDate\" <= '20090115' AND ( e.\"EndDate\" >= '20090115' OR e.\"EndDate\" IS NULL ) "
              "ORDER BY e.\"Student_ID\"");
    // BuildQuery records its completion at level 9.
    EXPECT_EQ(log.find("BuildQuery Finished:")->level, 9);
}

TEST_F(QueryBuildTest, TableAndFieldForms)
{
    struct Case
    {
        const char* name;
        std::function<void(ODBCDataAccess&)> describe;
        const char* sql;
    };
    // Each case gets its own access object and log in the loop, so switches such as
    // SetQualification(false) cannot reach the later cases.
    const std::vector<Case> cases = {
        {"no conditions, no orders",
         [](ODBCDataAccess& a) { a.AddQueryField(a.AddTable("A", "a", true), "X", true); },
         "SELECT a.\"X\" FROM \"A\" a WITH (NOLOCK)  "},
        {"two tables",
         [](ODBCDataAccess& a) {
             a.AddQueryField(a.AddTable("A", "a", true), "X", true);
             a.AddQueryField(a.AddTable("B", "b", true), "Y", true);
         },
         "SELECT a.\"X\", b.\"Y\" FROM \"A\" a WITH (NOLOCK) , \"B\" b WITH (NOLOCK)  "},
        {"alias equal to name, and an empty alias",
         [](ODBCDataAccess& a) {
             // When the alias equals the table name, or is empty, FROM names the table alone and
             // the columns are qualified with the table name.
             a.AddQueryField(a.AddTable("Person", "Person", true), "ID", true);
             a.AddQueryField(a.AddTable("Room", "", true), "ID", true);
         },
         "SELECT Person.\"ID\", Room.\"ID\" FROM \"Person\" WITH (NOLOCK) , \"Room\" WITH (NOLOCK)  "},
        {"qualification and quoting off: conditions and orders stay qualified",
         [](ODBCDataAccess& a) {
             // With these switches the select list reads a bare CycleDay and FROM has no WITH
             // (NOLOCK), yet WHERE and ORDER BY still write c.CycleDay.
             a.SetQualification(false);
             a.SetFieldQuoting(false);
             a.SetTableQuoting(false);
             a.SetDatabaseType(DatabaseType::Calendar);
             ODBCField* day = a.AddQueryField(a.AddTable("DetermineCycleDay(1)", "c", true), "CycleDay", true);
             a.AddCondition("AND", day, ">", XString("0"));
             a.AddOrder(day, true);
         },
         "SELECT CycleDay FROM DetermineCycleDay(1) c  WHERE c.CycleDay > 0 ORDER BY c.CycleDay DESC"},
        {"a value text is written unquoted, distinct",
         [](ODBCDataAccess& a) {
             a.SetDistinct(true);
             ODBCField* f = a.AddQueryField(a.AddTable("A", "a", true), "X", true);
             a.AddCondition("AND", f, "=", XString("12"));
         },
         "SELECT DISTINCT a.\"X\" FROM \"A\" a WITH (NOLOCK)   WHERE a.\"X\" = 12"},
        {"levels open and close parentheses, join of two fields",
         [](ODBCDataAccess& a) {
             ODBCField* x = a.AddQueryField(a.AddTable("A", "a", true), "X", true);
             ODBCField* y = a.AddQueryField(a.AddTable("B", "b", true), "Y", true);
             // A field passed as the value writes the second column, qualified, after the
             // operator: a join condition.
             a.AddCondition("AND", x, "=", y);
             // The last argument is a level. Level 1 opens a parenthesis before this condition,
             // and the next condition at level 0 closes it after itself. The final level-1
             // condition is still closed at the end: "(b."Y" = 3)".
             a.AddCondition("AND", x, "=", XString("1"), 1);
             a.AddCondition("OR", x, "=", XString("2"), 0);
             a.AddCondition("AND", y, "=", XString("3"), 1);
         },
         "SELECT a.\"X\", b.\"Y\" FROM \"A\" a WITH (NOLOCK) , \"B\" b WITH (NOLOCK)   WHERE a.\"X\" = b.\"Y\" "
         "AND (a.\"X\" = 1 OR a.\"X\" = 2) AND (b.\"Y\" = 3)"},
    };
    for (const Case& c : cases) {
        RecordingLog caseLog;
        ODBCDataAccess a(caseLog);
        // Needed here as in the fixture, because this access object is built in the loop and not
        // by the fixture.
        a.SetSchemaCheck(false);
        c.describe(a);
        EXPECT_EQ(a.BuildQuery().Std(), c.sql) << c.name;
    }
}

TEST_F(QueryBuildTest, NullHandlesInConditionsAndOrders)
{
    ODBCField* x = access.AddQueryField(access.AddTable("A", "a", true), "X", true);
    // A null primary field throws, and the log names both the text and the method.
    EXPECT_THROW(access.AddCondition("AND", nullptr, "=", XString("1")), XException);
    EXPECT_EQ(log.entries.back().text, "Primary field NULL in XODBC::AddCondition.");
    EXPECT_EQ(log.entries.back().method, "ODBCDataAccess::AddCondition");
    // The cast selects the overload whose value is a second field.
    EXPECT_THROW(access.AddCondition("AND", x, "=", static_cast<const ODBCField*>(nullptr)), XException);
    EXPECT_EQ(log.entries.back().text, "Second field with Xis NULL in XODBC::AddCondition.");
    // A null order is refused without throwing: the call returns null and logs at level 4.
    EXPECT_EQ(access.AddOrder(nullptr), nullptr);
    EXPECT_EQ(log.entries.back().level, 4);
    // None of the refused calls changed the query.
    EXPECT_EQ(access.BuildQuery().Std(), "SELECT a.\"X\" FROM \"A\" a WITH (NOLOCK)  ");
    // With required false, a null table returns null and logs the field name; with required true
    // the same call throws.
    EXPECT_EQ(access.AddQueryField(nullptr, "Y", false), nullptr);
    EXPECT_EQ(log.entries.back().text, "Table was NULL when searching for: Y");
    EXPECT_THROW(access.AddQueryField(nullptr, "Y", true), XException);
}

TEST_F(QueryBuildTest, SQLDateLiterals)
{
    const XDate date = XDate::FromYMD(2009, 1, 15);
    // With no format argument the date is written as a quoted yyyymmdd text, and a null date as
    // two quotes.
    EXPECT_EQ(access.SQLDate(date).Std(), "'20090115'");
    EXPECT_EQ(access.SQLDate(XDate()).Std(), "''");
    EXPECT_EQ(access.SQLDate(date, 1).Std(), "#15-Jan-2009#");
    EXPECT_EQ(access.SQLDate(date, 3).Std(), "{^2009/01/15}");
    EXPECT_EQ(access.SQLDate(date, 10).Std(), "'01/15/2009'");
    EXPECT_EQ(access.SQLDate(date, 11).Std(), "TO_DATE( '20090115', 'YYYYMMDD' )");
    // Format 11 writes nothing at all for a null date, not even quotes.
    EXPECT_EQ(access.SQLDate(XDate(), 11).Std(), "");
    EXPECT_EQ(access.SQLDate(date, 18).Std(), "TO_DATE(\"01/15/2009\",\"%m/%d/%Y\")");
    // Format 19 writes a bare number computed from DayNumber rather than a quoted text.
    EXPECT_EQ(access.SQLDate(date, 19).Std(), std::to_string(date.DayNumber() - 73410));
    EXPECT_EQ(access.SQLDate(date, 21).Std(), "'20090115'");
    EXPECT_EQ(access.SQLDate(date, 7).Std(), "'2009-01-15'");
    EXPECT_EQ(access.SQLDate(date, 14).Std(), "'2009-01-15'");
    // A format number with no known form throws.
    EXPECT_THROW(access.SQLDate(date, 23), XException);
}

TEST_F(QueryBuildTest, FilterAttendanceReplacesItsRange)
{
    ODBCTable* t = access.AddTable("Attendance", "a", true);
    ODBCField* changed = access.AddQueryField(t, "ChangeDate", true);
    // Called before any change-date field is set, the filter throws and logs at level 5.
    EXPECT_THROW(access.FilterAttendance(XDate::FromYMD(2009, 1, 1), XDate()), XException);
    EXPECT_EQ(log.entries.back().level, 5);
    access.AddCondition("AND", changed, "IS NOT", XString("NULL"));
    access.SetChangeDateField(changed);
    access.FilterAttendance(XDate::FromYMD(2009, 1, 1), XDate::FromYMD(2009, 1, 31));
    // Each call replaces the range of the previous one, so only the February bound remains. A null
    // start writes the <= bound alone, and the earlier IS NOT NULL condition stays in place.
    access.FilterAttendance(XDate(), XDate::FromYMD(2009, 2, 28));
    EXPECT_EQ(access.BuildQuery().Std(), "SELECT a.\"ChangeDate\" FROM \"Attendance\" a WITH (NOLOCK)   WHERE a.\"ChangeDate\" IS NOT NULL "
                                         "AND a.\"ChangeDate\" <= '20090228'");
    // With XDate(0) as the end, only the >= bound is written.
    access.FilterAttendance(XDate::FromYMD(2009, 3, 1), XDate(0));
    EXPECT_EQ(access.BuildQuery().Std(), "SELECT a.\"ChangeDate\" FROM \"Attendance\" a WITH (NOLOCK)   WHERE a.\"ChangeDate\" IS NOT NULL "
                                         "AND a.\"ChangeDate\" >= '20090301'");
}

TEST(SqlLiteral, DoublesSingleQuotes)
{
    EXPECT_EQ(SQLLiteral(XString("12")).Std(), "'12'");
    // Every single quote in the value is doubled, so the whole text stays one literal.
    EXPECT_EQ(SQLLiteral(XString("1' OR '1'='1")).Std(), "'1'' OR ''1''=''1'");
    // The QString overload quotes in the same way.
    EXPECT_EQ(SQLLiteral(QString("O'Neil")).Std(), "'O''Neil'");
}

} // namespace
