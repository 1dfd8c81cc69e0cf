// Fuzzes what the access layer makes of outside text on its way to the driver: the connection
// string of the source system's type (data source, user and password from the command line), its
// translation to ODBC keywords, the copy with the password hidden, and SQL string literals.
//
// Input: data source, user and password on three lines; the whole input is also read as a raw
// connection string and as a literal's value.
//
// Checks: no value can add, drop or change a key of the ODBC string (read by ODBC's rules); the
// hidden copy keeps its length and shows no character of the password, and neither does a driver
// message that quotes the connection string; a literal reads back as exactly its value.

#include "FuzzSupport.h"
#include "OdbcRules.h"

#include "foundation/TaskLog.h"
#include "dataaccess/ConnectionPassword.h"
#include "dataaccess/ODBCDataAccess.h"
#include "dataaccess/SqlLiteral.h"
#include "dataaccess/driver/ConnectionString.h"
#include "foundation/XException.h"
#include "tests/support/SilentLog.h"

#include <cctype>
#include <memory>

namespace {

std::string Describe(const fuzz::OdbcPairs& pairs)
{
    std::string text;
    for (const auto& [key, value] : pairs)
        text += "[" + fuzz::Printable(key) + "]=[" + fuzz::Printable(value) + "] ";
    return text;
}

// Every character of the password's value (as written after key, at the end of the string) is "*"
// in the hidden copy.
void CheckHidden(const std::string& original, const std::string& key, const std::string& value,
                 const std::string& form)
{
    const std::string hidden = HidePassword(XString(original)).Std();
    FUZZ_CHECK(hidden.size() == original.size(), form + ": " + fuzz::Printable(original));
    const std::size_t at = original.rfind(key + value + ";");
    FUZZ_CHECK(at != std::string::npos, form);
    for (std::size_t i = at + key.size(); i < at + key.size() + value.size(); ++i)
        FUZZ_CHECK(hidden[i] == '*', form + ": " + fuzz::Printable(original) + " shown as " + fuzz::Printable(hidden));
}

void CheckConnectionString(ODBCDataAccess& access, const std::string& source, const std::string& user,
                           const std::string& password)
{
    const std::string oleDb = access.BuildConnectionString(XString(source), XString(user), XString(password)).Std();
    const std::string odbcText = odbc::ToOdbcConnectionString(oleDb);
    const auto read = fuzz::ParseOdbcStrictly(odbcText);
    FUZZ_CHECK(read.has_value(), "not a well-formed ODBC string: " + fuzz::Printable(odbcText));
    const fuzz::OdbcPairs expected = fuzz::ExpectedOdbcPairs(source, user, password);
    FUZZ_CHECK(*read == expected, "ODBC string " + fuzz::Printable(odbcText) + " reads as " + Describe(*read) +
                                      " instead of " + Describe(expected));

    if (!user.empty() && !password.empty()) {
        CheckHidden(oleDb, "Password=", odbc::QuoteConnectionValue(password), "connection string");
        CheckHidden(odbcText, "PWD=", odbc::QuoteOdbcValue(password), "ODBC string");
        // A driver's message that quotes the login it refused.
        const std::string message = "Login failed for " + user + "/" + password + " with " + odbcText;
        const std::string shown = HidePasswordsIn(XString(message), XString(oleDb)).Std();
        FUZZ_CHECK(shown.size() == message.size(), "driver message changed length");
        // A password of "*" alone cannot be told from its hidden form.
        if (password.find_first_not_of('*') != std::string::npos)
            FUZZ_CHECK(shown.find(password) == std::string::npos,
                       "driver message shows the password: " + fuzz::Printable(shown));
    }
}

void CheckLiteral(const std::string& value)
{
    const std::string literal = SQLLiteral(XString(value)).Std();
    FUZZ_CHECK(literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'', fuzz::Printable(literal));
    std::string read;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\'') {
            // Inside the literal a quote only ever comes doubled; a single one would end it early.
            FUZZ_CHECK(i + 2 < literal.size() && literal[i + 1] == '\'', fuzz::Printable(literal));
            ++i;
        }
        read += literal[i];
    }
    FUZZ_CHECK(read == value, fuzz::Printable(literal));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentLog log;
    static auto access = std::make_unique<ODBCDataAccess>(log);
    const std::string_view text = fuzz::AsText(data, size);

    const auto lines = fuzz::Split(text, '\n');
    const std::string source = lines[0];
    const std::string user = lines.size() > 1 ? lines[1] : std::string();
    const std::string password = lines.size() > 2 ? lines[2] : std::string();
    access->SetDatabaseType(DatabaseType::MSSQL);
    CheckConnectionString(*access, source, user, password);

    // Any other database type must at least build without harm.
    for (int type = 0; type <= 23; ++type) {
        access->SetDatabaseType(type);
        try {
            odbc::ToOdbcConnectionString(access->BuildConnectionString(XString(source), XString(user),
                                                                       XString(password)).Std());
        } catch (const XException&) {
        }
    }

    const std::string raw(text);
    const std::string hidden = HidePassword(XString(raw)).Std();
    FUZZ_CHECK(hidden.size() == raw.size(), "hidden copy changed length");
    odbc::ToOdbcConnectionString(raw);
    CheckLiteral(raw);
    return 0;
}
