// Outside values (the dsn, user and password options) on their way into the connection string: they
// may hold quotes, semicolons, braces, key texts and SQL, and must still arrive as exactly one value
// each, never adding, dropping or changing a key, and the password must never show in the copy that
// is safe to log.

#include "fuzz/OdbcRules.h"

#include "foundation/TaskLog.h"
#include "dataaccess/ConnectionPassword.h"
#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/driver/ConnectionString.h"
#include "foundation/XException.h"
#include "tests/support/SilentLog.h"

#include <gtest/gtest.h>

namespace {

struct Hostile {
    const char* source;
    const char* user;
    const char* password;
};

// Each value tries to end early, add a key, or hide a key of its own from the reader.
const Hostile Values[] = {
    {"SIS", "sa", "x;Trusted_Connection=yes"},
    {"SIS", "sa", "x;DATABASE=other;UID=admin"},
    {"SIS", "sa", "a}b{c"},
    {"SIS", "sa", "a};DATABASE={other"},
    {"SIS", "sa", "\"quoted\";UID=admin"},
    {"SIS", "sa", "ab\"cd;Pwd=e"},
    {"SIS", "sa", "' OR '1'='1"},
    {"SIS", "sa", " padded\t"},
    {"SIS", "sa", "\fform feed\r"},
    {"SIS", "Password=", "secret"},
    {"SIS", "x;PWD=shown", "secret"},
    {"SIS", "'abc", "secret"},
    {"SIS", "{abc", "secret"},
    {"SIS;Db;UID=admin", "sa", "pw"},
    {"S{I}S;{Db}", "O'Brien", "p;w"},
    {"SIS PWD=x", "u\"", "Password=secret"},
};

// The value written after key at the end of text is all "*" in the hidden copy, and nothing else
// changed length.
void ExpectHidden(const std::string& text, const std::string& key, const std::string& value)
{
    const std::string hidden = HidePassword(XString(text)).Std();
    ASSERT_EQ(hidden.size(), text.size());
    const std::size_t at = text.rfind(key + value);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(hidden.substr(at + key.size(), value.size()), std::string(value.size(), '*')) << text << " -> " << hidden;
}

TEST(ConnectionStringInjection, EveryValueArrivesWholeAndAddsNoKey)
{
    SilentLog log;
    ODBCDataAccess access(log);
    for (const Hostile& v : Values) {
        const std::string oleDb = access.BuildConnectionString(v.source, v.user, v.password).Std();
        const std::string odbcText = odbc::ToOdbcConnectionString(oleDb);
        const auto read = fuzz::ParseOdbcStrictly(odbcText);
        ASSERT_TRUE(read.has_value()) << odbcText;
        EXPECT_EQ(*read, fuzz::ExpectedOdbcPairs(v.source, v.user, v.password)) << odbcText;
        // The connection reads the same pairs back when it decides to log in with SQLConnect.
        EXPECT_EQ(odbc::ParseOdbcConnectionString(odbcText), *read) << odbcText;
    }
}

TEST(ConnectionStringInjection, PasswordNeverShowsInTheHiddenCopyOfEitherForm)
{
    SilentLog log;
    ODBCDataAccess access(log);
    for (const Hostile& v : Values) {
        const std::string oleDb = access.BuildConnectionString(v.source, v.user, v.password).Std();
        ExpectHidden(oleDb, "Password=", odbc::QuoteConnectionValue(v.password));
        ExpectHidden(odbc::ToOdbcConnectionString(oleDb), "PWD=", odbc::QuoteOdbcValue(v.password));
    }
}

TEST(ConnectionStringInjection, KeyTextInsideAnotherValueIsNotTheKey)
{
    // Regression: the first "Password=" text was taken for the key even inside the user's value,
    // and a plain password stopped being hidden at a double quote.
    EXPECT_EQ(HidePassword("Data Source=SIS;User ID=Password=;Password=secret;").Std(),
              "Data Source=SIS;User ID=Password=;Password=******;");
    EXPECT_EQ(HidePassword("DSN=SIS;UID=sa;PWD=ab\"cd;").Std(), "DSN=SIS;UID=sa;PWD=*****;");
    // Read with quotes as marks, "PWD=y}" is a pair of its own; read with braces, it lies inside
    // the user's value. Both readings are hidden, so the password shows in neither.
    EXPECT_EQ(HidePassword("DSN=SIS;UID={x;PWD=y};PWD={s;t}}u};").Std(), "DSN=SIS;UID={x;PWD=**;PWD=********;");
}

TEST(ConnectionStringInjection, DriverMessagesQuotingTheLoginShowNoPassword)
{
    // Regression: a driver that quoted the connection string it refused put the password into the
    // log through the driver error text.
    SilentLog log;
    ODBCDataAccess access(log);
    for (const Hostile& v : Values) {
        const XString connection = access.BuildConnectionString(v.source, v.user, v.password);
        const std::string odbcText = odbc::ToOdbcConnectionString(connection.Std());
        const std::string message = "Login failed for '" + std::string(v.password) + "' with " + odbcText;
        const std::string hidden = HidePasswordsIn(XString(message), connection).Std();
        EXPECT_EQ(hidden.size(), message.size());
        EXPECT_EQ(hidden.find(v.password), std::string::npos) << hidden;
        EXPECT_NE(hidden.find("DSN="), std::string::npos) << hidden;
    }
}

TEST(ConnectionStringInjection, ValuesWithOuterWhiteSpaceKeepIt)
{
    // Regression: a form feed or carriage return at a value's end was trimmed by the reader
    // without the value having been quoted, so the driver received another name or password.
    for (const char* value : {"\fSIS", "SIS\r", "\vpw\n"})
        EXPECT_EQ(odbc::ParseConnectionString("Password=" + odbc::QuoteConnectionValue(value) + ";").at(0).second,
                  value);
}

} // namespace
