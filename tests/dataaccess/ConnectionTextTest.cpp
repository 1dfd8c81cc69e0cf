/*
 * Tests that check, through ODBCDataAccess and free helper functions, how connection strings,
 * masked passwords and driver error texts are built. Each test constructs its inputs directly and
 * compares the exact strings returned, so any change in key order, separators or quoting fails
 * here. Logging goes to a RecordingLog, which the type tests read back to see which message the
 * last call wrote.
 */
#include "tests/support/RecordingLog.h"

#include "dataaccess/ConnectionPassword.h"
#include "dataaccess/DriverErrorText.h"
#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/driver/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

// Builds with a fresh log and access object whose database type is never set, so every call yields
// the MSDASQL form checked below.
XString mssql(const char* source, const char* user, const char* password)
{
    RecordingLog log;
    ODBCDataAccess access(log);
    return access.BuildConnectionString(source, user, password);
}

// A source with a semicolon splits into Data Source and Database, with the spaces trimmed. With no
// user the string asks for a trusted connection, and a password given without a user is dropped.
TEST(ConnectionString, MSSQLForms)
{
    EXPECT_EQ(mssql("SIS;SchoolDB", "", "").Std(),
              "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;Database=SchoolDB;Trusted_Connection=yes;");
    EXPECT_EQ(mssql("SIS; SchoolDB ", "", "").Std(),
              "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;Database=SchoolDB;Trusted_Connection=yes;");
    EXPECT_EQ(mssql("SIS", "sa", "").Std(), "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;User ID=sa;");
    EXPECT_EQ(mssql("SIS", "sa", "pw").Std(), "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;User ID=sa;Password=pw;");
    EXPECT_EQ(mssql("SIS", "", "pw").Std(), "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;Trusted_Connection=yes;");
}

// A password holding a semicolon is quoted, so it stays one value and cannot add
// Trusted_Connection. The ODBC form puts it in braces and doubles a closing brace, so a}b becomes
// {a}}b}.
TEST(ConnectionString, ValueCannotAddAKey)
{
    const XString text = mssql("SIS", "sa", "x;Trusted_Connection=yes");
    EXPECT_EQ(text.Std(), "Provider=MSDASQL;Persist Security Info=False;Data Source=SIS;User ID=sa;Password=\"x;Trusted_Connection=yes\";");
    EXPECT_EQ(odbc::ToOdbcConnectionString(text.Std()), "DSN=SIS;UID=sa;PWD={x;Trusted_Connection=yes};");
    EXPECT_EQ(odbc::ToOdbcConnectionString("Data Source=A;Password=\"a}b\";"), "DSN=A;PWD={a}}b};");
    EXPECT_EQ(odbc::ToOdbcConnectionString("Provider=MSDASQL;Data Source=SIS;Database=Db;Trusted_Connection=yes;"),
              "DSN=SIS;DATABASE=Db;Trusted_Connection=yes;");
}

// Types 0 and 17 both throw but leave different log lines. Type 7 is logged as SQLite and yields
// only the Database key.
TEST(ConnectionString, OtherTypesAndUndefinedTypes)
{
    RecordingLog log;
    ODBCDataAccess access(log);
    access.SetDatabaseType(18);
    EXPECT_EQ(access.BuildConnectionString("db", "", "p").Std(), "DSN=db;PWD=p;ISOLATIONLEVEL=1;");
    access.SetDatabaseType(7);
    EXPECT_EQ(access.BuildConnectionString("file.db", "u", "p").Std(), "Database=file.db");
    EXPECT_EQ(log.entries.back().text, "Build Connection String for: SQLite");
    access.SetDatabaseType(0);
    EXPECT_THROW(access.BuildConnectionString("a", "b", "c"), XException);
    EXPECT_EQ(log.entries.back().text, "Can't build connection string for unknown database type.");
    access.SetDatabaseType(17);
    EXPECT_THROW(access.BuildConnectionString("a", "b", "c"), XException);
    EXPECT_EQ(log.entries.back().text, "Database type not yet defined for BuildConnectionString, please define.");
}

// Every masked string keeps the input's length: secret becomes six asterisks, and the quoted "a;b"
// becomes five. When PWD and Password both appear, only the Password value is masked.
TEST(HidePassword, HidesTheFirstKeyFoundOnly)
{
    const struct
    {
        const char* text;
        const char* hidden;
    } cases[] = {
        {"Data Source=SIS;Password=abc;", "Data Source=SIS;Password=***;"},
        {"DSN=SIS;PWD=secret", "DSN=SIS;PWD=******"},
        {"PWD=one;Password=two;", "PWD=one;Password=***;"},
        {"Password=\"a;b\";User ID=u;", "Password=*****;User ID=u;"},
        {"Data Source=SIS;Trusted_Connection=yes;", "Data Source=SIS;Trusted_Connection=yes;"},
    };
    for (const auto& c : cases) {
        const XString hidden = HidePassword(c.text);
        EXPECT_EQ(hidden.Std(), c.hidden) << c.text;
        EXPECT_EQ(hidden.Length(), std::strlen(c.text));
    }
}

// Native codes are printed in hex, so 208 shows as d0 and the return code -1 as ffffffff. Both
// ORA-03113 and ORA-03135 map to 1629, and SQLSTATE 08S01 maps to 1. Field status 14 has no entry
// and gets the fallback text.
TEST(DriverErrorText, RecordsThenSummaryAndLostConnectionCodes)
{
    const odbc::DriverError error("SQLExecDirect", -1, {{"42S02", 208, "Invalid object name 'X'."}, {"01000", 0, "Statement(s) could not be prepared."}});
    EXPECT_EQ(DriverErrorText(error).Std(),
              "Error number: d0\t[42S02] Invalid object name 'X'.\r\nError number: 0\t[01000] Statement(s) could not be prepared.\r\n"
              "COM Error Code = ffffffff, Code Meaning = SQL_ERROR\r\nSource = SQLExecDirect, Description = Invalid object name 'X'.");
    EXPECT_EQ(LostConnectionCode("ORA-03113: end-of-file"), 1629);
    EXPECT_EQ(LostConnectionCode("x ORA-03135 y"), 1629);
    EXPECT_EQ(LostConnectionCode("ORA-12170: TNS"), 12170);
    EXPECT_EQ(LostConnectionCode("[08S01] Communication link failure"), 1);
    EXPECT_STREQ(FieldStatusText(6), "adFieldDataOverflow - The data returned from the provider overflowed the data type of the field.");
    EXPECT_STREQ(FieldStatusText(26), "adFieldAlreadyExists - The specified field already exists.");
    EXPECT_STREQ(FieldStatusText(14), "Undefined field status.");
}

} // namespace
