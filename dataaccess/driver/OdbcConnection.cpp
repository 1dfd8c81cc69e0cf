#include "dataaccess/driver/OdbcConnection.h"

#include "dataaccess/driver/ConnectionString.h"
#include "dataaccess/driver/OdbcConnectionImpl.h"
#include "dataaccess/driver/OdbcRecordSet.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace odbc {

namespace {

// The keys SQLConnect hands over as arguments of their own, and the database a connection selects.
struct Login
{
    std::optional<std::string> dsn, uid, pwd, database;
    std::vector<std::pair<std::string, std::string>> others;
};

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

Login ReadLogin(const std::string& odbcConnectionString)
{
    Login login;
    for (const auto& [key, value] : ParseOdbcConnectionString(odbcConnectionString)) {
        const std::string name = Upper(key);
        std::optional<std::string>* slot = name == "DSN"      ? &login.dsn
                                         : name == "UID"      ? &login.uid
                                         : name == "PWD"      ? &login.pwd
                                         : name == "DATABASE" ? &login.database
                                                              : nullptr;
        if (slot && !slot->has_value())
            *slot = value;
        else
            login.others.emplace_back(key, value);
    }
    return login;
}

// UTF-16 for the wide functions: the connection string's texts are UTF-8.
std::u16string Wide(const std::string& utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

SQLWCHAR* WideArgument(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

SQLSMALLINT WideLength(const std::u16string& text)
{
    return static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), 32767));
}

} // namespace

void Connection::Impl::closeRecordSets() noexcept
{
    for (RecordSet* recordSet : std::vector<RecordSet*>(recordSets))
        recordSet->releaseStatement();
    recordSets.clear();
}

Connection::Connection() : impl_(std::make_unique<Impl>())
{
    impl_->environment = detail::Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    SQLHANDLE env = impl_->environment.get();
    detail::Check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  "SQLSetEnvAttr", SQL_HANDLE_ENV, env);
}

Connection::~Connection()
{
    Close();
    for (RecordSet* recordSet : std::vector<RecordSet*>(impl_->recordSets))
        recordSet->detach();
}

void Connection::Open(const std::string& odbcConnectionString, const ConnectOptions& options)
{
    Close();
    impl_->connection = detail::Handle(SQL_HANDLE_DBC, impl_->environment.get());
    SQLHANDLE dbc = impl_->connection.get();
    impl_->options = options;

    // Options a driver does not support must not keep it from connecting.
    if (options.readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(options.loginTimeoutSeconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(options.queryTimeoutSeconds)), 0);

    // The data source, user and password go to SQLConnectW as arguments of their own, which no driver
    // parses: in a connection string a password holding ";Database=..." could redirect a driver that
    // does not honour ODBC's braces (the SQLite ODBC driver), and FreeTDS ends a braced value at its
    // first "}". The wide form hands every character over as it is, whatever character set the driver
    // converts to. Only a login without a password (a trusted connection) may carry further keys, and
    // goes to SQLDriverConnectW.
    Login login = ReadLogin(odbcConnectionString);
    if (login.dsn && login.others.empty()) {
        std::u16string dsn = Wide(*login.dsn), uid = Wide(login.uid.value_or("")), pwd = Wide(login.pwd.value_or(""));
        // Lengths rather than SQL_NTS: unixODBC reads a fixed number of characters of an SQL_NTS text
        // when it converts it for a driver without wide functions.
        const SQLRETURN rc = SQLConnectW(dbc, WideArgument(dsn), WideLength(dsn), WideArgument(uid), WideLength(uid),
                                         WideArgument(pwd), WideLength(pwd));
        detail::Check(rc, "SQLConnectW", SQL_HANDLE_DBC, dbc);
    } else if (!login.pwd) {
        std::string text;
        if (login.dsn)
            text += "DSN=" + QuoteOdbcValue(*login.dsn) + ";";
        if (login.uid)
            text += "UID=" + QuoteOdbcValue(*login.uid) + ";";
        for (const auto& [key, value] : login.others)
            text += key + "=" + QuoteOdbcValue(value) + ";";
        std::u16string wide = Wide(text);
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, WideArgument(wide), WideLength(wide), nullptr, 0,
                                               &outLength, SQL_DRIVER_NOPROMPT);
        detail::Check(rc, "SQLDriverConnectW", SQL_HANDLE_DBC, dbc);
    } else {
        impl_->connection.reset();
        std::string keys;
        for (const auto& [key, value] : login.others)
            keys += (keys.empty() ? "" : ", ") + key;
        throw DriverError("SQLConnectW", SQL_ERROR,
                          {{"HY000", 0,
                            "A password goes to the driver only with a data source name, a user and a database; "
                            "the connection string also holds: " + (keys.empty() ? std::string("no data source") : keys)}});
    }
    impl_->open = true;
    if (login.database && !login.database->empty())
        SelectDatabase(*login.database);
}

void Connection::SelectDatabase(const std::string& database)
{
    SQLHANDLE dbc = impl_->connection.get();
    std::u16string name = Wide(database);
    // SQL_NTS rather than the length in bytes, which unixODBC takes for characters when it converts the
    // name for a driver without wide functions.
    const SQLRETURN rc = SQLSetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, WideArgument(name), SQL_NTS);
    std::vector<DiagRecord> records;
    if (rc != SQL_SUCCESS)
        records = detail::Diagnostics(SQL_HANDLE_DBC, dbc);
    // "Option value changed" (01S02) is a driver that kept another database than the one asked for.
    const bool substituted = std::any_of(records.begin(), records.end(),
                                         [](const DiagRecord& record) { return record.sqlState == "01S02"; });
    if (SQL_SUCCEEDED(rc) && !substituted)
        return;
    if (substituted)
        records.insert(records.begin(), DiagRecord{"01S02", 0, "The driver did not select the database " + database});
    try {
        Close();
    } catch (const DriverError&) {
        // The reason to report is the database that could not be selected.
    }
    throw DriverError("SQLSetConnectAttrW", SQL_SUCCEEDED(rc) ? SQL_ERROR : rc, std::move(records));
}

bool Connection::IsOpen() const noexcept
{
    return impl_->open;
}

void Connection::Close()
{
    if (!impl_->open)
        return;
    impl_->closeRecordSets();
    impl_->open = false;
    SQLHANDLE dbc = impl_->connection.get();
    const SQLRETURN rc = SQLDisconnect(dbc);
    std::vector<DiagRecord> records;
    if (!SQL_SUCCEEDED(rc))
        records = detail::Diagnostics(SQL_HANDLE_DBC, dbc);
    impl_->connection.reset();
    if (!SQL_SUCCEEDED(rc))
        throw DriverError("SQLDisconnect", rc, std::move(records));
}

std::string Connection::DbmsName() const
{
    if (!impl_->open)
        return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    SQLHANDLE dbc = impl_->connection.get();
    detail::Check(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length), "SQLGetInfo", SQL_HANDLE_DBC, dbc);
    return reinterpret_cast<const char*>(name);
}

int Connection::QueryTimeoutSeconds() const noexcept
{
    return impl_->options.queryTimeoutSeconds;
}

} // namespace odbc
