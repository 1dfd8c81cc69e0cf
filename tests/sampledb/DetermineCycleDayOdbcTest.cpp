// DetermineCycleDay as the extractor calls it: through the unixODBC driver manager, the SQLite ODBC
// driver and the DSN "ArdentisSample" of the sampledb fixture (ODBCINI points at its odbc.ini).
#include "SampleIds.h"
#include "SqliteReader.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::optional<std::string>>;

// Collects every diagnostic record of the handle, numbered from 1, as one 'SQLSTATE: message' line
// each, until SQLGetDiagRec stops returning SQL_SUCCESS. The result is empty when there is none.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string text;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i)
        text += std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(message) + "\n";
    return text;
}

// Owns one ODBC handle for its lifetime. The constructor throws when allocation fails, so the
// destructor only runs for an allocated handle. Copying is deleted, so the handle is freed exactly
// once.
class OdbcHandle {
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_)))
            throw std::runtime_error("SQLAllocHandle failed");
    }
    ~OdbcHandle() { SQLFreeHandle(type_, handle_); }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return handle_; }
    // SQL_SUCCESS_WITH_INFO passes; any other failure throws with the diagnostics of this handle.
    void check(SQLRETURN rc, const std::string& what) const
    {
        if (!SQL_SUCCEEDED(rc))
            throw std::runtime_error(what + " failed: " + diagnostics(type_, handle_));
    }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

class OdbcConnection {
public:
    // Members are initialised in declaration order, so environment_ exists first. The comma
    // expression sets ODBC 3 on it and then yields SQL_HANDLE_DBC. This order matters because the
    // driver manager refuses a connection handle on an environment without a version.
    explicit OdbcConnection(const std::string& dsn) : environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
        connection_((SQLSetEnvAttr(environment_.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                     SQL_HANDLE_DBC), environment_.get())
    {
        const std::string text = "DSN=" + dsn + ";";
        // 'DSN=ArdentisSample;' is resolved from the odbc.ini named by ODBCINI. With no window and
        // SQL_DRIVER_NOPROMPT, a missing or incomplete DSN fails instead of prompting.
        connection_.check(SQLDriverConnect(connection_.get(), nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT),
                          "connecting to " + dsn);
    }
    // The body disconnects before the members are destroyed: connection_ first, environment_ last,
    // the reverse of their declaration.
    ~OdbcConnection() { SQLDisconnect(connection_.get()); }

    // Runs one statement on a fresh statement handle, which is freed on return, and reads every
    // row.
    std::vector<Row> rows(const std::string& sql) const
    {
        OdbcHandle statement(SQL_HANDLE_STMT, connection_.get());
        statement.check(SQLExecDirect(statement.get(), (SQLCHAR*)sql.c_str(), SQL_NTS), sql);
        SQLSMALLINT columns = 0;
        statement.check(SQLNumResultCols(statement.get(), &columns), "SQLNumResultCols");
        std::vector<Row> result;
        SQLRETURN rc;
        // SQL_NO_DATA ends the rows; an error throws through check.
        while ((rc = SQLFetch(statement.get())) != SQL_NO_DATA) {
            statement.check(rc, "SQLFetch");
            Row row;
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                char buffer[256] = {};
                SQLLEN indicator = 0;
                // Each column is fetched as text. SQL_NULL_DATA becomes nullopt, so an empty
                // string stays distinct from NULL, as the holiday and weekend cases need.
                statement.check(SQLGetData(statement.get(), c, SQL_C_CHAR, buffer, sizeof buffer, &indicator), "SQLGetData");
                row.push_back(indicator == SQL_NULL_DATA ? std::nullopt : std::optional<std::string>(buffer));
            }
            result.push_back(std::move(row));
        }
        return result;
    }

private:
    OdbcHandle environment_;
    OdbcHandle connection_;
};

class DetermineCycleDayOdbcTest : public ::testing::Test {
protected:
    // Reads the edge case's date straight from sample.db with SqliteReader, not through ODBC.
    static std::string caseDate(const std::string& name)
    {
        SqliteReader sample(std::string(SAMPLEDB_FIXTURE_DIR) + "/sample.db");
        return sample.value("SELECT CaseDate FROM SampleEdgeCase WHERE Name = '" + name + "'");
    }
    // The call as the extractor builds it, with the identifiers passed as quoted literals.
    static std::string call(const std::string& date, const std::string& quotedYear, const std::string& quotedSchool)
    {
        // Year and school are pasted in as given, so callers pass them already quoted; only the
        // date is quoted here.
        return "SELECT CycleDay, SpecialCycleDayType_ID FROM DetermineCycleDay('" + date + "', " + quotedYear + ", "
               + quotedSchool + ")";
    }
    // Each test builds a new fixture and so opens its own connection. Construction throws if the
    // DSN cannot be reached.
    OdbcConnection odbc{"ArdentisSample"};
};

TEST_F(DetermineCycleDayOdbcTest, ReturnsTheCalendarRowOfASchoolDaySpecialDayAndDayWithoutSchool)
{
    struct Case {
        const char* edgeCase;
        Row expected;
    };
    // A school day has cycle day 1 and no special type. A special day has cycle day 0 and its type
    // id. A holiday and a weekend have an empty cycle day and a NULL type, yet still return one
    // row.
    const std::vector<Case> cases{
        {"calendar.school_day", {"1", std::nullopt}},
        {"calendar.special_day", {"0", std::to_string(sampledb::ids::specialDayWithRotation)}},
        {"calendar.special_day_no_rotation", {"0", std::to_string(sampledb::ids::specialDayNoRotation)}},
        {"calendar.holiday", {"", std::nullopt}},
        {"calendar.weekend", {"", std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto rows = odbc.rows(call(caseDate(c.edgeCase), "'3'", "'12'"));
        ASSERT_EQ(rows.size(), 1u) << c.edgeCase;
        EXPECT_EQ(rows.front(), c.expected) << c.edgeCase;
    }
}

// The SQL Server dialect writes dates unseparated ('YYYYMMDD'); the function reads both forms alike.
TEST_F(DetermineCycleDayOdbcTest, UnseparatedDatesReadAlike)
{
    for (const char* edgeCase : {"calendar.school_day", "calendar.special_day", "calendar.holiday"}) {
        std::string date = caseDate(edgeCase);
        const auto dashed = odbc.rows(call(date, "'3'", "'12'"));
        // Erasing index 7 before index 4 keeps the first position valid: '2024-03-14' becomes
        // '2024-0314' and then '20240314'.
        date.erase(7, 1).erase(4, 1);
        EXPECT_EQ(odbc.rows(call(date, "'3'", "'12'")), dashed) << date;
        EXPECT_EQ(dashed.size(), 1u) << edgeCase;
    }
}

TEST_F(DetermineCycleDayOdbcTest, EachSchoolAndYearHasItsOwnCalendar)
{
    const std::string special = caseDate("calendar.special_day");
    // School 14 on the same date still has a special day, but with a type id of its own.
    const auto otherSchool = odbc.rows(call(special, "'3'", "'14'"));
    ASSERT_EQ(otherSchool.size(), 1u);
    EXPECT_EQ(otherSchool.front()[0], "0");
    EXPECT_NE(otherSchool.front()[1], std::to_string(sampledb::ids::specialDayWithRotation));
    // A different year or a date with no calendar row returns no row at all, not a row with NULLs.
    EXPECT_TRUE(odbc.rows(call(special, "'2'", "'12'")).empty()) << "a date of another school year";
    EXPECT_TRUE(odbc.rows(call("1999-01-04", "'3'", "'12'")).empty()) << "a date outside the calendar";
}

TEST_F(DetermineCycleDayOdbcTest, QuotesInTheIdentifiersAreDataNotSql)
{
    const std::string day = caseDate("calendar.school_day");
    // Doubled quotes keep each value a single SQL literal, so 'O''Neil' is the text O'Neil. None
    // of them is school 12, so no row comes back, and the DELETE text never runs as a statement.
    for (const char* school : {"'O''Neil'", "'12'' OR ''1''=''1'", "'12''); DELETE FROM Sch_CalendarDay; --'"})
        EXPECT_TRUE(odbc.rows(call(day, "'3'", school)).empty()) << school;
    // Had the DELETE run, this school-day row would be gone.
    EXPECT_EQ(odbc.rows(call(day, "'3'", "'12'")).size(), 1u) << "the calendar is untouched";
}

} // namespace
